#pragma once

namespace vx {

// What closing the login window does (FrmLogIn's Form_QueryUnload): Cloud mode frees
// the user's cloud session; otherwise the files of "Recursos/Visor" and "Recursos"
// are deleted (read-only ones too, subfolders kept). Then the program ends.
[[noreturn]] void CierraElLanzador();

}  // namespace vx
