/*
 * Copies into the component folder and the font folder the files of the application's
 * "Utilerías/DLLs" folder that are missing there, and installs each font it copies. The pass runs
 * inside one Procedure. Files of no known kind are copied first, then libraries and controls, then
 * fonts. A file already present is left alone. The first failure ends the pass, and its error
 * number chooses the message shown afterwards.
 */
#include "workstation/InstalaLibrerias.h"

#include <QStringList>
#include <optional>

#include "core/Dialogs.h"
#include "core/Procedure.h"
#include "platform/AppPaths.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/ProgramEnd.h"
#include "workstation/WorkstationFolders.h"
#include "workstation/zedoInstallFont.h"

namespace vx {
namespace {

// The kind comes only from the last four characters of the name, in any letter case.
enum class Kind { Other, Library, Control, Font };

Kind kindOf(const QString& name) {
    // Example: "Grid.ocx" gives ".OCX", so Control; "readme" gives "ADME", so Other.
    const QString ext = name.right(4).toUpper();
    if (ext == QLatin1String(".DLL")) return Kind::Library;
    if (ext == QLatin1String(".OCX")) return Kind::Control;
    if (ext == QLatin1String(".TTF")) return Kind::Font;
    return Kind::Other;
}

// A Flash control already in Macromed/Flash of the component folder, or in
// SysWOW64/Macromed/Flash when the first folder does not exist.
bool flashControlPresent(const QString& components) {
    QString folder = components + QStringLiteral("/Macromed/Flash");
    // The second folder is tried only when the first one does not exist, not when it holds no
    // Flash control.
    if (!files::folderExists(folder)) folder = components + QStringLiteral("/SysWOW64/Macromed/Flash");
    if (!files::folderExists(folder)) return false;
    for (const QString& name : files::listFiles(folder)) {
        const QString upper = name.toUpper();
        if (upper.startsWith(QLatin1String("FLASH")) && upper.endsWith(QLatin1String(".OCX"))) return true;
    }
    return false;
}

// Only the name is checked: a present file is kept, whatever its contents or version.
bool missing(const QString& folder, const QString& name) { return !files::exists(folder + "/" + name); }

void copyInto(const QString& folder, const QString& sourceFolder, const QString& name) {
    if (folder.isEmpty())  // never the current directory
        throw Error(err::PathNotFound, QStringLiteral("No se encontró la ruta de acceso (") + name + ')',
                    ErrorClass::InvalidPath);
    // The target folder is created first, so a missing folder does not fail the copy.
    files::createFolder(folder);
    try {
        // The last argument is false and the catch below expects FileAlreadyExists, so an existing
        // target is never replaced.
        files::copyFile(sourceFolder + "/" + name, folder + "/" + name, false);
    } catch (const Error& e) {
        // Another launcher installed the same file meanwhile: it is there, complete.
        if (e.number() != err::FileAlreadyExists) throw;
    }
}

}  // namespace

bool InstalaLibrerias() {
    bool result = false;
    Procedure p(QStringLiteral("GenCode"), QStringLiteral("InstalaLibrerias"));
    p.run([&] {
        p.step(100);
        const QString source = files::resolve(applicationFolder() + QStringLiteral("/Utilerías/DLLs"));
        if (!files::folderExists(source)) {
            MsgBox(QStringLiteral("No se encontraron las librerías necesarias para ingresar el sistema."), vbInformation);
            // End() ends the program here, so the steps below always have a source folder.
            End();
        }

        p.step(110);
        const QString components = componentFolder();
        const QString fonts = fontFolder();
        // Listed once; both passes below walk the same names.
        const QStringList names = files::listFiles(source);  // an unreadable folder fails here

        // Libraries and controls need no registration step here: the programs that use
        // them load them from the component folder.
        p.step(120);
        // Files of no known kind go first, before any library, control or font.
        for (const QString& name : names)
            if (kindOf(name) == Kind::Other && missing(components, name)) copyInto(components, source, name);

        p.step(130);
        // Filled on first need, so the Flash folders are searched at most once, and only when
        // Flash9o.ocx is in the list.
        std::optional<bool> flashPresent;
        for (const QString& name : names) {
            switch (kindOf(name)) {
                case Kind::Library:
                case Kind::Control:
                    // Exact and case-sensitive, unlike the extension test in kindOf.
                    if (name == QLatin1String("Flash9o.ocx")) {
                        p.step(140);
                        if (!flashPresent) flashPresent = flashControlPresent(components);
                        // This break leaves the switch, so the copy below is skipped when a Flash
                        // control is already installed.
                        if (*flashPresent) break;
                    }
                    p.step(150);
                    if (missing(components, name)) copyInto(components, source, name);
                    break;
                case Kind::Font:
                    p.step(160);
                    // A font already in the font folder is neither copied nor installed again.
                    if (missing(fonts, name)) {
                        copyInto(fonts, source, name);
                        zedoInstallFont font;
                        font.setArchivoTTF(name);
                        font.setPathTTF(fonts + "/");
                        font.Instalar();
                    }
                    break;
                case Kind::Other: break;
            }
        }
        // Reached only when no step threw, so any failure leaves result false.
        result = true;
    });

    if (const auto& failure = p.failure()) {
        QString text = QStringLiteral("No fue posible instalar las librerías necesarias para ingresar al sistema.");
        // Only a permission error adds the advice to run as Administrator; every other failure
        // shows the general text.
        if (failure->number() == err::PermissionDenied)
            text += QStringLiteral(
                "\r\n\r\nInicia Veltrano desde un perfil de Administrador de Windows o ejecuta la aplicación como "
                "Administrador.");
        MsgBox(text, vbInformation);
    }
    return result;
}

}  // namespace vx
