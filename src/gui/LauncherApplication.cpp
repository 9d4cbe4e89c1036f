#include "gui/LauncherApplication.h"

#include "core/Credenciales.h"

#include <cstdio>
#include <unistd.h>

#include "gui/NombresAccesibles.h"
#include "platform/ProgramEnd.h"

namespace vx::gui {

LauncherApplication::LauncherApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool LauncherApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // Each window, message boxes included, names its controls when it first appears.
        if (event->type() == QEvent::Show && receiver->isWidgetType()) {
            auto* w = static_cast<QWidget*>(receiver);
            if (w->isWindow()) nombraLosControles(w);
        }
        return QApplication::notify(receiver, event);
    } catch (const ProgramEnd& end) {
        terminaElProceso(end.exitCode);
    }
}

void LauncherApplication::terminaElProceso(int exitCode) {
    // _exit skips every destructor: the secrets are wiped here or not at all.
    credenciales().olvidaTodo();
    std::fflush(nullptr);
    ::_exit(exitCode);
}

}  // namespace vx::gui
