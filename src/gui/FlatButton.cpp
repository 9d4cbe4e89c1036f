/*
 * Implements FlatButton as a frame whose palette colours the face, with a caption label and a
 * bottom strip laid over it. The strip's visibility is the hover state, so showHover and showRest
 * switch all three parts together. Mouse entry, mouse movement and keyboard focus light the
 * button. Focus loss and HoverReset darken it; leaving the button does not. A left press and
 * release inside the frame, or Space, Return or Enter, emits clicked. HoverReset filters its
 * containers' mouse moves and returns every registered button to rest.
 */
#include "gui/FlatButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "core/Palette.h"
#include "gui/Apariencia.h"

namespace vx::gui {

FlatButton::FlatButton(const QString& name, const QString& captionName, const QString& caption,
                       const QColor& accent, QWidget* parent)
    : QFrame(parent),
      caption_(new QLabel(caption, this)),
      strip_(new QFrame(this)),
      restFace_(qColor(colores().ColorBotonClaro)),
      restText_(Qt::black),
      hoverFace_(Qt::white),
      accent_(accent) {
    setObjectName(QStringLiteral("pic") + name);
    caption_->setObjectName(captionName);
    strip_->setObjectName(QStringLiteral("picInferior") + name);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFont(fuente(10));
    // The face takes every mouse event, so face, caption and strip act as one button.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    strip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    strip_->hide();
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab and pressed with Space or Enter, like a push button; a click does
    // not take the focus from the field being typed in.
    setFocusPolicy(Qt::TabFocus);
    showRest();
}

void FlatButton::focusInEvent(QFocusEvent* e) {
    QFrame::focusInEvent(e);
    showHover();
}

void FlatButton::focusOutEvent(QFocusEvent* e) {
    QFrame::focusOutEvent(e);
    showRest();
}

void FlatButton::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A disabled button still consumes the key but emits nothing.
            if (isEnabled()) emit clicked();
            e->accept();
            return;
        default:
            QFrame::keyPressEvent(e);
    }
}

void FlatButton::setRestColors(const QColor& face, const QColor& text) {
    restFace_ = face;
    restText_ = text;
    // Only the state in view is repainted. The hover colours are kept and applied at the next
    // switch.
    if (!isHovered()) showRest();
}

void FlatButton::setHoverColors(const QColor& face, const QColor& accent) {
    hoverFace_ = face;
    accent_ = accent;
    if (isHovered()) showHover();
}

// isHidden rather than isVisible, so the state reads correctly even while the window is not shown.
bool FlatButton::isHovered() const { return !strip_->isHidden(); }

void FlatButton::showHover() {
    fondo(this, hoverFace_);
    colorDeTexto(caption_, accent_);
    fondo(strip_, accent_);
    strip_->show();
}

void FlatButton::showRest() {
    fondo(this, restFace_);
    colorDeTexto(caption_, restText_);
    strip_->hide();
}

void FlatButton::enterEvent(QEnterEvent* e) {
    // A disabled button is not lit on entry.
    if (isEnabled() && !isHovered()) showHover();
    QFrame::enterEvent(e);
}

void FlatButton::changeEvent(QEvent* e) {
    // A button that goes disabled under the mouse stays lit otherwise.
    if (e->type() == QEvent::EnabledChange && !isEnabled() && isHovered()) showRest();
    QFrame::changeEvent(e);
}

void FlatButton::mouseMoveEvent(QMouseEvent* e) {
    // Mouse tracking delivers moves without a pressed button. This re-lights a button that
    // HoverReset darkened while the pointer was still on it.
    if (!isHovered()) showHover();
    e->accept();
}

void FlatButton::mousePressEvent(QMouseEvent* e) {
    // Only a left press arms the click; any other press disarms it.
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void FlatButton::mouseReleaseEvent(QMouseEvent* e) {
    // A press inside followed by a release outside, or a release with no press on this button,
    // emits nothing.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    e->accept();
    if (click) emit clicked();
}

void FlatButton::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    layoutParts();
}

void FlatButton::layoutParts() {
    // Caption 90 twips from the top and 300 high; the strip 60 high along the bottom.
    caption_->setGeometry(0, tw(90), width(), tw(300));
    // tw(90) is 6 px and tw(300) is 20 px for the caption; tw(60) is 4 px for the strip, which is
    // pinned to the bottom edge.
    strip_->setGeometry(0, height() - tw(60), width(), tw(60));
}

HoverReset::HoverReset(QList<FlatButton*> buttons, QList<QWidget*> containers, QObject* parent) : QObject(parent) {
    // QPointer makes a deleted button read null, so the filter skips it.
    for (FlatButton* b : buttons) buttons_ << b;
    for (QWidget* c : containers) {
        // With tracking on, moves with no mouse button pressed also reach the filter.
        c->setMouseTracking(true);
        c->installEventFilter(this);
    }
}

bool HoverReset::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        bool alguno = false;
        for (const auto& b : buttons_)
            if (b && b->isHovered()) alguno = true;
        // Buttons are reset only when one is lit, which avoids repainting on every move.
        if (alguno)
            for (const auto& b : buttons_)
                if (b) b->showRest();
    }
    // The filter never consumes the event, so the container still receives its moves.
    return QObject::eventFilter(watched, event);
}

}  // namespace vx::gui
