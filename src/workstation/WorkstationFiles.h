#pragma once
// File operations of the workstation preparation: names found the way Windows finds
// them (letter case and accent composition do not matter), and copies that report
// the platform's error numbers (70 for lack of rights) as vx::Error.
#include <QString>

#include "platform/Error.h"

namespace vx {

// The entry `name` of `folder` (the exact spelling first, else one that differs only in
// letter case or Unicode composition); "" when there is none.
QString findEntry(const QString& folder, const QString& name);

// Resolves a relative path ("Utilerías/DLLs") below base, one name at a time; "" when
// some part is missing.
QString findPath(const QString& base, const QString& relative);

// Creates folder with every missing parent.
void ensureFolder(const QString& folder);

// Copies source to target, never replacing it. The data go to a temporary file in the
// target's folder first, so a target that exists is always complete.
void copyNewFile(const QString& source, const QString& target);

// The error for a failed system call on path (errno value).
Error fileError(int errnoValue, const QString& path, bool isFile = false);

}  // namespace vx
