/*
 * Paints the logo into a transparent pixmap in logical coordinates: first the tile with its
 * two-stroke V, then the name as a filled path, then a short rule under it.
 */
#include "gui/Logo.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "core/Palette.h"
#include "gui/Apariencia.h"

namespace vx::gui {

QPixmap logoVeltrano(qreal devicePixelRatio) {
    // The backing store has the physical size, e.g. 528x128 at ratio 2, while the painter keeps
    // working in the 264x64 logical pixels.
    QPixmap pm(QSize(kAnchoLogo, kAltoLogo) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);

    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The mark: a rounded tile holding a "V" whose right stroke carries the accent.
    const QRectF tile(2, 6, 52, 52);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 38));
    p.drawRoundedRect(tile, 12, 12);
    QPen trazo(Qt::white, 7.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(trazo);
    p.drawLine(QPointF(15, 19), QPointF(28, 45));
    trazo.setColor(QColor(150, 230, 40));
    p.setPen(trazo);
    p.drawLine(QPointF(28, 45), QPointF(41, 19));

    // The wordmark, scaled to the space beside the mark.
    QFont f = fuente(26, true);
    f.setLetterSpacing(QFont::PercentageSpacing, 102);
    const QString nombre = QStringLiteral("Veltrano");
    const QRectF area(66, 0, kAnchoLogo - 68, kAltoLogo);
    QFontMetricsF fm(f);
    // The name is only ever shrunk: if the 26-point text were 250 wide in the 196-wide area, the
    // size would become 26*196/250, about 20.4 points; a text that fits keeps its size.
    const qreal escala = std::min(1.0, area.width() / fm.horizontalAdvance(nombre));
    f.setPointSizeF(f.pointSizeF() * escala);
    fm = QFontMetricsF(f);
    QPainterPath texto;
    const qreal base = area.center().y() + (fm.ascent() - fm.descent()) / 2;
    texto.addText(QPointF(area.left(), base), f, nombre);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(texto);

    // A thin accent rule under the word.
    p.setBrush(QColor(150, 230, 40));
    p.drawRoundedRect(QRectF(area.left() + 1, base + 7, 34, 3), 1.5, 1.5);
    return pm;
}

}  // namespace vx::gui
