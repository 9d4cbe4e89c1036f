/*
 * Reads the name QCoreApplication holds and falls back to a fixed title when it is empty.
 */
#include "core/ApplicationTitle.h"

#include <QCoreApplication>

namespace vx {

QString applicationTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("ORVXLogIn") : name;
}

}  // namespace vx
