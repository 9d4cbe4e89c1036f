#pragma once
// The size of the screen the launcher shows on. The logic is Qt Core only, so the
// window system is asked through this seam: the GUI installs an implementation over
// QScreen, tests install a fake. Until one is installed the size is unknown (0 x 0).
#include <memory>

namespace vx {

class IScreen {
public:
    virtual ~IScreen() = default;
    virtual int widthPx() const = 0;   // 0 when unknown
    virtual int heightPx() const = 0;  // 0 when unknown
};

// The installed screen; never null.
IScreen& screen();

// Installs s (null: back to the unknown screen) and returns the one it replaces.
std::shared_ptr<IScreen> setScreen(std::shared_ptr<IScreen> s);

}  // namespace vx
