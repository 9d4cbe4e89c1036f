#pragma once
// The panel programs started after a login, and the command line they receive.
#include <QString>

namespace vx {

struct ProgramaDelPanel {
    QString archivoRevisado;  // name checked in the program folder ("" : no panel for the level)
    QString archivoIniciado;  // name started
    QString mensajeSiFalta;   // shown when the checked file is missing
};

// By level (text equality) and, for students, by institution ("MEMBER01KR").
ProgramaDelPanel PanelDelNivel(const QString& sNivel, const QString& sIdInstitucion);

// institution;user;database;scrambled password;language;distribution;colour
QString LineaDeComandoDelPanel(const QString& sIdInstitucion, const QString& sIdUsuario, const QString& sBaseDeDatos,
                               const QString& sContrasenaCifrada, const QString& sIdioma,
                               const QString& sDistribucion, qint32 lCRojo);

// "1" Español, "2" English, "3" Português; any other text keeps sIdiomaActual.
QString IdiomaDelCombo(const QString& texto, const QString& sIdiomaActual);

}  // namespace vx
