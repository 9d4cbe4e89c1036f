#pragma once
#include "platform/Screen.h"

namespace vx::gui {

// The primary screen of the window system.
class QtScreen : public IScreen {
public:
    int widthPx() const override;
    int heightPx() const override;
};

}  // namespace vx::gui
