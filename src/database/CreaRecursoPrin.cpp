#include "database/CreaRecursoPrin.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Error.h"
#include "ui/Procedure.h"

namespace vx {

namespace {

// The platform's "resource not found" error.
constexpr int kResourceNotFound = 326;

Error writeError(const QFileDevice& f, const QString& path) {
    const QString text = QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, f.errorString());
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir()) return Error(err::PathNotFound, text, ErrorClass::InvalidPath);
    if (f.error() == QFileDevice::ResourceError) return Error(err::DiskFull, text, ErrorClass::InvalidPath);
    if (!folder.isWritable() || f.error() == QFileDevice::PermissionsError)
        return Error(err::PermissionDenied, text, ErrorClass::ReadOnlyFolder);
    return Error(err::PathFileAccess, text, ErrorClass::Other);
}

}  // namespace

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
        if (target.exists()) {
            if (!target.isFile())
                throw Error(err::PathFileAccess, QStringLiteral("%1 no es un archivo").arg(Ruta), ErrorClass::Other);
            result = true;
            return;
        }

        p.step(110);
        const QString resource = rutaDelRecurso(Numero);
        QFile source(resource);
        if (resource.isEmpty() || !source.open(QIODevice::ReadOnly))
            throw Error(kResourceNotFound,
                        QStringLiteral("No se encontró el recurso con el identificador '%1'").arg(Numero));
        const QByteArray data = source.readAll();

        // Written beside the target and renamed at the end: an interrupted write must
        // not leave a file that the next attempt would take as complete.
        p.step(120);
        QSaveFile out(Ruta);
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly)) throw writeError(out, Ruta);
        if (out.write(data) != data.size()) {
            const Error e = writeError(out, Ruta);
            out.cancelWriting();
            throw e;
        }
        p.step(130);
        if (!out.commit()) throw writeError(out, Ruta);
        result = true;
    });
    return result;
}

}  // namespace vx
