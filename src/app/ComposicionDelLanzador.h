#pragma once
// Everything the launcher runs with is linked here and nowhere else: the Qt services,
// the window the start-up shows, and the links between the login and the profile,
// maintenance and workstation flows. main() and the tests of the whole start-up call it.

namespace vx::app {

void ComponeElLanzador();

}  // namespace vx::app
