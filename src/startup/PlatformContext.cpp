/*
 * Holds the single shared PlatformContext. resetContext replaces it with a default-constructed
 * one.
 */
#include "startup/PlatformContext.h"

namespace vx {
namespace {
PlatformContext& instance() {
    static PlatformContext c;
    return c;
}
}  // namespace

PlatformContext& ctx() { return instance(); }

void resetContext() { instance() = PlatformContext{}; }

}  // namespace vx
