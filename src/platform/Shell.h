#pragma once
// Starting another program and leaving it to run on its own.
#include "platform/Services.h"

namespace vx {

class LinuxShell : public IShell {
public:
    // program: a path (found in any letter case) or a bare name looked up in PATH.
    // The started program gets its own session and is never waited for.
    bool execute(const QString& program, const QString& parameters, const QString& workingFolder) override;
    // Through /proc/self/fd: the descriptor stays open across the start, so a script's
    // interpreter reads the same file too.
    bool executeOpenFile(int fd, const QString& program, const QString& parameters) override;
};

}  // namespace vx
