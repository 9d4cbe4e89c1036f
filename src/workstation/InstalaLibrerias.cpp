#include "workstation/InstalaLibrerias.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include <cerrno>
#include <dirent.h>

#include "platform/AppPaths.h"
#include "platform/ProgramEnd.h"
#include "ui/Dialogs.h"
#include "ui/Procedure.h"
#include "workstation/WorkstationFiles.h"
#include "workstation/WorkstationFolders.h"
#include "workstation/zedoInstallFont.h"

namespace vx {
namespace {

enum class Kind { Other, Library, Control, Font };

Kind kindOf(const QString& name) {
    const QString ext = name.right(4).toUpper();
    if (ext == QLatin1String(".DLL")) return Kind::Library;
    if (ext == QLatin1String(".OCX")) return Kind::Control;
    if (ext == QLatin1String(".TTF")) return Kind::Font;
    return Kind::Other;
}

QFileInfoList sourceFiles(const QString& folder) {
    // QDir reads an unreadable folder as empty; say why instead of installing nothing.
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d) throw fileError(errno, folder);
    ::closedir(d);
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
}

// A Flash control already in Macromed/Flash of the component folder, or in
// SysWOW64/Macromed/Flash when the first folder does not exist.
bool flashControlPresent(const QString& components) {
    QString folder = findPath(components, QStringLiteral("Macromed/Flash"));
    if (folder.isEmpty()) folder = findPath(components, QStringLiteral("SysWOW64/Macromed/Flash"));
    if (folder.isEmpty()) return false;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString upper = name.toUpper();
        if (upper.startsWith(QLatin1String("FLASH")) && upper.endsWith(QLatin1String(".OCX"))) return true;
    }
    return false;
}

bool missing(const QString& folder, const QString& name) { return findEntry(folder, name).isEmpty(); }

void copyInto(const QString& folder, const QFileInfo& file) {
    if (folder.isEmpty()) throw fileError(ENOENT, file.fileName());  // never the current directory
    ensureFolder(folder);
    copyNewFile(file.filePath(), folder + "/" + file.fileName());
}

}  // namespace

bool InstalaLibrerias() {
    bool result = false;
    Procedure p(QStringLiteral("GenCode"), QStringLiteral("InstalaLibrerias"));
    p.run([&] {
        p.step(100);
        const QString source = findPath(applicationFolder(), QStringLiteral("Utilerías/DLLs"));
        if (source.isEmpty() || !QFileInfo(source).isDir()) {
            MsgBox(QStringLiteral("No se encontraron las librerías necesarias para ingresar el sistema."), 64);
            End();
        }

        p.step(110);
        const QString components = componentFolder();
        const QString fonts = fontFolder();
        const QFileInfoList files = sourceFiles(source);

        // Libraries and controls need no registration step here: the programs that use
        // them load them from the component folder.
        p.step(120);
        for (const QFileInfo& f : files)
            if (kindOf(f.fileName()) == Kind::Other && missing(components, f.fileName())) copyInto(components, f);

        p.step(130);
        std::optional<bool> flashPresent;
        for (const QFileInfo& f : files) {
            const QString name = f.fileName();
            switch (kindOf(name)) {
                case Kind::Library:
                case Kind::Control:
                    if (name == QLatin1String("Flash9o.ocx")) {
                        p.step(140);
                        if (!flashPresent) flashPresent = flashControlPresent(components);
                        if (*flashPresent) break;
                    }
                    p.step(150);
                    if (missing(components, name)) copyInto(components, f);
                    break;
                case Kind::Font:
                    p.step(160);
                    if (missing(fonts, name)) {
                        copyInto(fonts, f);
                        zedoInstallFont font;
                        font.setArchivoTTF(name);
                        font.setPathTTF(fonts + "/");
                        font.Instalar();
                    }
                    break;
                case Kind::Other: break;
            }
        }
        result = true;
    });

    if (const auto& failure = p.failure()) {
        QString text = QStringLiteral("No fue posible instalar las librerías necesarias para ingresar al sistema.");
        if (failure->number() == err::PermissionDenied)
            text += QStringLiteral(
                "\n\nInicia Veltrano desde un perfil de Administrador de Windows o ejecuta la aplicación como "
                "Administrador.");
        MsgBox(text, 64);
    }
    return result;
}

}  // namespace vx
