/*
 * Owns the single PlatformContext as a function-local static, built on first use.
 */
#include "core/PlatformContext.h"

#include "core/Credenciales.h"

namespace vx {
namespace {
PlatformContext& instance() {
    static PlatformContext c;
    return c;
}
}  // namespace

PlatformContext& ctx() { return instance(); }

void resetContext() {
    // Assigning a default-built value drops the shared connections and restores every field; the
    // credentials are forgotten separately.
    instance() = PlatformContext{};
    credenciales().olvidaTodo();
}

}  // namespace vx
