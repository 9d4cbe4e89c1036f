/*
 * Starts fontconfig's initialisation on a worker thread at construction and joins it at
 * destruction.
 */
#include "gui/FuentesEnSegundoPlano.h"

#include <fontconfig/fontconfig.h>

namespace vx::gui {

FuentesEnSegundoPlano::FuentesEnSegundoPlano() : worker_([] { FcInit(); }) {}

FuentesEnSegundoPlano::~FuentesEnSegundoPlano() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace vx::gui
