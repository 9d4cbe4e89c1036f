#pragma once
// The one QApplication of a test executable, made on first use. Test executables
// link gtest_main, so fixtures that show widgets call this from SetUpTestSuite.
class QApplication;

namespace vx::test {

// Creates the application (offscreen unless QT_QPA_PLATFORM says otherwise, named
// like the launcher) when none exists yet; it lives until the process ends.
QApplication* ensureGuiApplication();

}  // namespace vx::test
