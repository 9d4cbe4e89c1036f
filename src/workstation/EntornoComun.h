#pragma once
// Pieces shared by the steps that prepare the workstation: clean-up statements whose
// failures do not matter, the one-second pause, and the folders they work on.
#include <QString>
#include <QStringList>
#include <exception>

#include "platform/Error.h"
#include "platform/ProgramEnd.h"

namespace vx::entorno {

// Runs f; a failure is ignored (the end of the program still passes). False when f failed.
template <class F>
bool ignoraFallas(F&& f) {
    try {
        f();
        return true;
    } catch (const ProgramEnd&) {
        throw;
    } catch (const Error&) {
    } catch (const std::exception&) {
    }
    return false;
}

// Lets pending window events run, then waits one second with the event loop running.
void pausa();

// Deletes every file directly in carpeta, one by one, ignoring each failure.
void vaciaCarpeta(const QString& carpeta, const QString& patron = QString());

// "Recursos" below the user data folder, in the spelling found on disk.
QString carpetaDeRecursos();

// Creates "Recursos" when missing (with a pause after it when pausaAlCrear) or empties
// it. When it still does not exist the user data folder cannot be written: the user
// is told and the program ends.
void preparaRecursos(bool pausaAlCrear);

// The user's desktop folders that exist: the desktop of the session, then "Desktop"
// and "Escritorio" in the home folder; each one once.
QStringList escritoriosDelUsuario();

}  // namespace vx::entorno
