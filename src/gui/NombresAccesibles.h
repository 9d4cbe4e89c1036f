#pragma once
#include <QWidget>

namespace vx::gui {

// Gives every control of a window that has no accessible name the text a sighted user
// reads for it: a button's or check box's caption, a picture button's caption, a group's
// title, and for a field the label that names it (its buddy, else the label on its row to
// its left, else the label right above it). Screen readers then read the forms. Names
// already set are kept.
void nombraLosControles(QWidget* ventana);

// The name nombraLosControles gives one control ("" when it finds none).
QString nombreAccesibleDe(const QWidget* control);

}  // namespace vx::gui
