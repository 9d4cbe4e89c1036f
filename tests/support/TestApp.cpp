#include "TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace vx::test {
namespace {

QApplication*& ownedApp() {
    static QApplication* app = nullptr;
    return app;
}

// The application must go before the process's static objects do: Qt's own
// globals may already be gone by then. The end of the test run is the place.
class GuiApplicationCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        delete ownedApp();
        ownedApp() = nullptr;
    }
};

[[maybe_unused]] ::testing::Environment* const cleanup =
    ::testing::AddGlobalTestEnvironment(new GuiApplicationCleanup);

}  // namespace

QApplication* ensureGuiApplication() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ORVXLogIn";
    static char* argv[] = {name, nullptr};
    ownedApp() = new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ORVXLogIn"));
    return ownedApp();
}

}  // namespace vx::test
