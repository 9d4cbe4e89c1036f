/*
 * Reports the primary screen's size in pixels, or 0 for both sides when the application has no
 * primary screen.
 */
#include "gui/QtScreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace vx::gui {

int QtScreen::widthPx() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->size().width() : 0;
}

int QtScreen::heightPx() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->size().height() : 0;
}

}  // namespace vx::gui
