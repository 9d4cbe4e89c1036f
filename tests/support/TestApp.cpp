#include "TestApp.h"

#include <QApplication>

namespace vx::test {

QApplication* ensureGuiApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ORVXLogIn";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ORVXLogIn"));
    return &app;
}

}  // namespace vx::test
