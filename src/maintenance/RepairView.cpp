/*
 * Keeps the installed view in a function-local static, null until setRepairView installs one.
 */
#include "maintenance/RepairView.h"

namespace vx {
namespace {
IRepairView*& current() {
    static IRepairView* view = nullptr;
    return view;
}
}  // namespace

IRepairView* repairView() { return current(); }
void setRepairView(IRepairView* view) { current() = view; }

}  // namespace vx
