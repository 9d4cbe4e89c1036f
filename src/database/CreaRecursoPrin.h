#pragma once
#include <QString>

namespace vx {

// Number of the program resource that holds the empty platform database of this
// version (written out by the upgrade as "VXDBMSLocalNueva.vxx").
inline constexpr int RecursoPlantillaBD = 501;

// Where the program carries resource Numero; empty when there is no such resource.
QString rutaDelRecurso(int Numero);

// Writes resource Numero to the file Ruta byte for byte. An existing file is left
// untouched. A failure is logged ("ProcesosComunes"/"CreaRecursoPrin") and leaves no
// partial file behind. True when Ruta holds a file afterwards.
bool CreaRecursoPrin(int Numero, const QString& Ruta);

}  // namespace vx
