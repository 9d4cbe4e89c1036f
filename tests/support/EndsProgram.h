#pragma once
// Whether a call ends the program (the launcher's End() throws ProgramEnd).
#include <functional>

#include "platform/ProgramEnd.h"

namespace vx::test {

inline bool endsProgram(const std::function<void()>& f) {
    try {
        f();
    } catch (const ProgramEnd&) {
        return true;
    }
    return false;
}

}  // namespace vx::test
