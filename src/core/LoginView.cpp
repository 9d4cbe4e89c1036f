/*
 * Keeps the installed login view in a function-local static pointer that starts null; setLoginView
 * overwrites it without deleting the previous view.
 */
#include "core/LoginView.h"

namespace vx {
namespace {
ILoginView*& current() {
    static ILoginView* view = nullptr;
    return view;
}
}  // namespace

ILoginView* loginView() { return current(); }
void setLoginView(ILoginView* view) { current() = view; }

}  // namespace vx
