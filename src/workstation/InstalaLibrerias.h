#pragma once

namespace vx {

// Copies the components and fonts of "Utilerías/DLLs" (below the application folder)
// that the workstation lacks. True when the pass ran to its end; False after a failure,
// whose message has been shown. Without the source folder it shows its message and
// ends the program.
bool InstalaLibrerias();

}  // namespace vx
