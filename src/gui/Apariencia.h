#pragma once
// Shared look of the launcher's windows: twips to pixels, palette colours as QColor,
// the windows' fonts.
#include <QColor>
#include <QFont>

class QWidget;

namespace vx::gui {

// The windows were laid out in twips; 15 twips make one pixel.
constexpr int tw(int twips) { return (twips + 7) / 15; }

QColor qColor(qint32 color);  // a palette value (red in the low byte)

// "Segoe UI" where installed, else the closest sans-serif face.
QFont fuente(qreal puntos, bool negrita = false, bool cursiva = false);

void fondo(QWidget* w, const QColor& color);      // solid background
void colorDeTexto(QWidget* w, const QColor& color);  // text of enabled controls

}  // namespace vx::gui
