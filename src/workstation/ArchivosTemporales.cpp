#include "platform/Files.h"
#include "workstation/EntornoComun.h"
#include "workstation/EntornoVeltrano.h"

namespace vx {

// The exercises leave "*.tmp" files in the subfolders of the program folder.
void EliminaLosArchivosTemporales(const QString& sRuta) {
    QStringList subcarpetas;
    if (!entorno::ignoraFallas([&] { subcarpetas = files::listFolders(sRuta); })) return;
    const QString real = files::resolve(sRuta);
    for (const QString& sub : subcarpetas) entorno::vaciaCarpeta(real + "/" + sub, QStringLiteral("*.tmp"));
}

}  // namespace vx
