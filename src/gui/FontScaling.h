#pragma once
#include <QSize>
#include <QString>

class QWidget;

namespace vx::gui {

// Enlarges the fonts of the window's text boxes, labels, picture boxes, check boxes,
// option buttons, combo boxes and text areas on large screens, except the controls
// named in Lista (comma-separated). Nivel: 1 unchanged, 2 one point more, 3 two.
void AjustarTamanoDeFuenteDeFormulario(QWidget* Formulario, qint16& Nivel, const QString& Lista);

// The same for a screen of the given size in pixels.
void AjustarTamanoDeFuenteDeFormulario(QWidget* Formulario, qint16& Nivel, const QString& Lista,
                                       const QSize& pantallaPx);

}  // namespace vx::gui
