#pragma once
// Small pieces the repair and the upgrade share.
#include <QString>

#include "core/Dialogs.h"
#include "platform/ProgramEnd.h"

namespace vx {

// The Jet database password of the run (the holder of the credentials), else the installed one.
QString ContrasenaJet();

// Closes cnVXDataBase and cnLocalBD when open.
void CierraLasConexiones();
// Closes them and lets them go (the program is about to end).
void CierraYLiberaLasConexiones();

// Starts a new instance of the launcher (its own executable in the application
// folder, no parameters, detached) and ends this one.
[[noreturn]] void ReiniciaElLanzador();

// Runs a clean-up statement whose failure does not matter; true when it worked.
// Only the end of the program passes.
template <class F>
bool SinImportarFallas(F&& f) {
    try {
        f();
        return true;
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
        return false;
    }
}

}  // namespace vx
