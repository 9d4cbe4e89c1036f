/*
 * Copies a resource carried inside the program out to a file on disk, once. rutaDelRecurso maps a
 * resource number to the program's own path for it. CreaRecursoPrin checks the target, reads the
 * whole resource into memory and writes it through an AtomicFile, which it commits only after the
 * full write. writeError turns the errno of a failed open, write or commit into a platform Error.
 * The work runs inside Procedure::run under "ProcesosComunes"/"CreaRecursoPrin", in numbered
 * stages 100 to 130.
 */
#include "database/CreaRecursoPrin.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "core/Procedure.h"
#include "platform/AtomicWrite.h"
#include "platform/Error.h"

namespace vx {

namespace {

// The platform's "resource not found" error.
constexpr int kResourceNotFound = 326;

// The checks run in a fixed order. A folder that is not a directory reports PathNotFound whatever
// errno says. Disk-space errnos (ENOSPC, EDQUOT, EFBIG) come next. Permission comes after that,
// and it also fires when the folder is not writable even if errno is something else. Any remaining
// errno becomes PathFileAccess. The text always carries the path and the strerror message.
Error writeError(int errnum, const QString& path) {
    const QString text =
        QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errnum)));
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir()) return Error(err::PathNotFound, text, ErrorClass::InvalidPath);
    if (errnum == ENOSPC || errnum == EDQUOT || errnum == EFBIG) return Error(err::DiskFull, text, ErrorClass::InvalidPath);
    if (!folder.isWritable() || errnum == EACCES || errnum == EPERM || errnum == EROFS)
        return Error(err::PermissionDenied, text, ErrorClass::ReadOnlyFolder);
    return Error(err::PathFileAccess, text, ErrorClass::Other);
}

}  // namespace

// Only RecursoPlantillaBD has a path. Any other number gives an empty string, which
// CreaRecursoPrin turns into error 326 without trying to open anything.
QString rutaDelRecurso(int Numero) {
    if (Numero == RecursoPlantillaBD) return QStringLiteral(":/templates/VXDBMSLocal.vxx");
    return {};
}

bool CreaRecursoPrin(int Numero, const QString& Ruta) {
    bool result = false;
    Procedure p(QStringLiteral("ProcesosComunes"), QStringLiteral("CreaRecursoPrin"));
    p.run([&] {
        p.step(100);
        const QFileInfo target(Ruta);
        // An existing file counts as success without its contents being compared, so a different
        // file already at Ruta is kept. A directory or other non-file at that path throws instead.
        if (target.exists()) {
            if (!target.isFile())
                throw Error(err::PathFileAccess, QStringLiteral("%1 no es un archivo").arg(Ruta), ErrorClass::Other);
            result = true;
            return;
        }

        p.step(110);
        const QString resource = rutaDelRecurso(Numero);
        QFile source(resource);
        // The empty test comes first, so an unknown number never reaches QFile::open with an empty
        // name.
        if (resource.isEmpty() || !source.open(QIODevice::ReadOnly))
            throw Error(kResourceNotFound,
                        QStringLiteral("No se encontró el recurso con el identificador '%1'").arg(Numero));
        const QByteArray data = source.readAll();

        // Written beside the target and renamed at the end: an interrupted write must
        // not leave a file that the next attempt would take as complete.
        p.step(120);
        atomic::AtomicFile out(Ruta);
        // A shared folder's file: the group's, readable and writable by it.
        if (!out.open(atomic::kSharedMode) || !out.write(data.constData(), data.size()))
            throw writeError(out.error(), Ruta);
        p.step(130);
        // Only commit puts the file at Ruta. If it fails, the error is built from the AtomicFile's
        // errno, the same way as for a failed open or write.
        if (!out.commit()) throw writeError(out.error(), Ruta);
        result = true;
    });
    // result is set only on the two success paths inside the lambda, so any throw leaves it false.
    return result;
}

}  // namespace vx
