#pragma once
// Whether a path lies in a folder, decided on whole path components: "/srv/demo-servidor"
// is not in "/srv/demo", though its text begins with it. Lexical only: "." and ".." are
// folded and repeated separators ignored, links are not followed, letter case counts.
#include <QString>

namespace vx::files {

// True when path is folder itself or lies anywhere below it. An empty path or folder is
// in nothing; a relative path is never in an absolute folder, nor the other way round.
bool isWithin(const QString& path, const QString& folder);

}  // namespace vx::files
