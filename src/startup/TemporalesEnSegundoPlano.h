#pragma once
// The start-up's clean-up of leftovers in the platform database's folder and its
// advertising folder. That folder may be a network share whose listing takes long, or
// hangs while the server is away: the window never waits for it. The work runs on a
// worker, started from the event loop, so after the window has shown.
#include <QStringList>
#include <functional>

namespace vx {

// BorraTemporalesHuerfanos(carpetas) off the window's thread. Called on the window's
// thread; a clean-up still running when the program ends is simply abandoned.
void BorraTemporalesEnSegundoPlano(const QStringList& carpetas);

// Tests: what the worker runs in place of the clean-up (empty: the clean-up itself),
// and a wait for every clean-up started so far.
void setTrabajoDeLimpieza(std::function<void(const QStringList&)> trabajo);
void esperaLasLimpiezas();

}  // namespace vx
