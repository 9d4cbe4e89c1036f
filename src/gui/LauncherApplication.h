#pragma once
// The application object of the launcher. The end-of-program call (vx::End) unwinds
// to the top of the event dispatch; here it ends the process at once with its code,
// so no form gets another event.
#include <QApplication>

namespace vx::gui {

class LauncherApplication : public QApplication {
public:
    LauncherApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Flushes the standard streams and ends the process without running another event.
    [[noreturn]] static void terminaElProceso(int exitCode);
};

}  // namespace vx::gui
