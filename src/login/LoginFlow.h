#pragma once
// The "Entrar" click of the login window: validation in the platform mode of this
// installation, the version and parameter-update rules, the remembered values and
// the start of the user's panel, after which the program ends. Every other outcome
// returns the window to the login panel. Talks to the window through loginView().
namespace vx {

void cmdAceptar_Click();

}  // namespace vx
