/*
 * Keeps the installed screen in a function-local static that starts as a 0 x 0 screen; setScreen
 * swaps in a new one, null meaning that screen again, and returns the old one.
 */
#include "platform/Screen.h"

namespace vx {
namespace {

class UnknownScreen : public IScreen {
public:
    int widthPx() const override { return 0; }
    int heightPx() const override { return 0; }
};

std::shared_ptr<IScreen>& installed() {
    static std::shared_ptr<IScreen> s = std::make_shared<UnknownScreen>();
    return s;
}

}  // namespace

IScreen& screen() { return *installed(); }

std::shared_ptr<IScreen> setScreen(std::shared_ptr<IScreen> s) {
    if (!s) s = std::make_shared<UnknownScreen>();
    std::swap(installed(), s);
    return s;
}

}  // namespace vx
