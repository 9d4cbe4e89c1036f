/*
 * Cleans both paths, rejects a mix of absolute and relative, then requires the folder's components
 * to be a leading run of the path's components.
 */
#include "platform/PathWithin.h"

#include <QDir>
#include <QStringList>

namespace vx::files {
namespace {

QStringList componentsOf(const QString& cleaned) {
    // The folder "." has no components and so contains every relative path, for example "a/b".
    if (cleaned == QLatin1String(".")) return {};
    return cleaned.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

}  // namespace

bool isWithin(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(folder);
    if (p.startsWith(QLatin1Char('/')) != f.startsWith(QLatin1Char('/'))) return false;
    const QStringList inner = componentsOf(p);
    const QStringList outer = componentsOf(f);
    if (outer.size() > inner.size()) return false;
    for (qsizetype i = 0; i < outer.size(); ++i)
        if (inner.at(i) != outer.at(i)) return false;
    return true;
}

}  // namespace vx::files
