#pragma once
#include <QString>

namespace vx {

// The launcher's own program in the application folder.
QString RutaDelLanzador();

// Starts a new instance of the launcher (detached, no parameters) and ends this one.
// A start that fails is logged; this instance ends either way.
[[noreturn]] void ReiniciaElLanzador(const QString& modulo, const QString& procedimiento);

}  // namespace vx
