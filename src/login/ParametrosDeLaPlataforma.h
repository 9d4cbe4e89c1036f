#pragma once
// The platform parameters the login and the date synchronisation check and set.
#include <QString>

namespace vx {

// Compares the platform database's version with kVersionDeBaseDeDatos ("Mayor"/"Menor");
// a pupil meets the message and the program ends.
bool NumPlataforma(QString& sResultado);
void SetSincFirstTime(const QString& sSynchronized, const QString& sFirstTime);

}  // namespace vx
