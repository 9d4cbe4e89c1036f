/*
 * Turns palette values into QColor, builds the windows' font, and recolours a widget's background
 * or text. Each recolouring edits a copy of the widget's palette and sets it back.
 */
#include "gui/Apariencia.h"

#include <QPalette>
#include <QWidget>

#include "core/Palette.h"

namespace vx::gui {

QColor qColor(qint32 color) { return QColor(rojoDe(color), verdeDe(color), azulDe(color)); }

QFont fuente(qreal puntos, bool negrita, bool cursiva) {
    QFont f;
    // The families are tried in order, and the first installed one is used.
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    f.setItalic(cursiva);
    return f;
}

void fondo(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    // Without auto-fill, a child widget does not paint the Window colour set above.
    w->setAutoFillBackground(true);
}

void colorDeTexto(QWidget* w, const QColor& color) {
    // Disabled controls keep the style's grey.
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, color);
        p.setColor(g, QPalette::Text, color);
        p.setColor(g, QPalette::ButtonText, color);
    }
    w->setPalette(p);
}

}  // namespace vx::gui
