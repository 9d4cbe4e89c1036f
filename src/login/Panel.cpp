/*
 * Maps a user's level to the panel program to check and start, builds the semicolon-joined command
 * line that program receives, and turns the language combo's text into its code. The three
 * functions share no state and can be called in any order.
 */
#include "login/Panel.h"

#include <QStringList>

namespace vx {

ProgramaDelPanel PanelDelNivel(const QString& sNivel, const QString& sIdInstitucion) {
    // Level 3 picks one of two programs by institution, and both use the student message. Levels
    // are compared as exact text, so " 3" or "03" falls through to the empty result.
    if (sNivel == QLatin1String("3")) {
        if (sIdInstitucion == QLatin1String("MEMBER01KR"))
            return {"ORVXPanelMembresia.exe", "ORVXPanelMembresia.EXE",
                    "No está disponible el ingreso de un Alumno desde esta PC."};
        return {"ORVXPanelAlumno.exe", "ORVXPanelAlumno.EXE",
                "No está disponible el ingreso de un Alumno desde esta PC."};
    }
    // Levels 4 and 7 start the same program and differ only in the message shown when it is
    // missing.
    if (sNivel == QLatin1String("4"))
        return {"ORVXPanelMaestro.exe", "ORVXPanelMaestro.EXE",
                "No está disponible el ingreso de un Profesor desde esta PC."};
    if (sNivel == QLatin1String("7"))
        return {"ORVXPanelMaestro.exe", "ORVXPanelMaestro.EXE",
                "No está disponible el ingreso de un Administrador desde esta PC."};
    // Any other level gets empty names, which the header defines as no panel for that level.
    return {};
}

QString LineaDeComandoDelPanel(const QString& sIdInstitucion, const QString& sIdUsuario, const QString& sBaseDeDatos,
                               const QString& sContrasenaCifrada, const QString& sIdioma,
                               const QString& sDistribucion, qint32 lCRojo) {
    // Fields follow the parameter order and are not escaped, so a semicolon inside any value
    // shifts every later field. For example, lCRojo 255 ends the line with ";255".
    return QStringList{sIdInstitucion, sIdUsuario,    sBaseDeDatos,          sContrasenaCifrada,
                       sIdioma,        sDistribucion, QString::number(lCRojo)}
        .join(';');
}

QString IdiomaDelCombo(const QString& texto, const QString& sIdiomaActual) {
    if (texto == QStringLiteral("Español")) return QStringLiteral("1");
    if (texto == QLatin1String("English")) return QStringLiteral("2");
    if (texto == QStringLiteral("Português")) return QStringLiteral("3");
    // Matching is exact, so an item spelled or spaced differently leaves the current language
    // unchanged.
    return sIdiomaActual;
}

}  // namespace vx
