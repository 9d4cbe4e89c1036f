#pragma once
#include <QString>

namespace vx {

// The database version this program is built for.
inline constexpr int kVersionDeBaseDeDatos = 2049;

void LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
bool NumPlataforma(QString& sResultado);
void SetSincFirstTime(const QString& sSynchronized, const QString& sFirstTime);

}  // namespace vx
