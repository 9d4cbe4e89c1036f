/*
 * Turns a program end into an exception carrying the exit code.
 */
#include "platform/ProgramEnd.h"

namespace vx {

void End(int exitCode) { throw ProgramEnd{exitCode}; }

}  // namespace vx
