#pragma once
// What the login window's start-up timers do once they have stopped themselves.

namespace vx {

class ILoginView;

// tmrInicio: the splash gives way to the login panel; in Local mode without a usable
// database folder Timer2 is armed (the folder window), otherwise Timer3.
void AlTerminarElSplash(ILoginView& v);

// Timer3: focus, and in Local mode the damaged-database panel or notice.
void AlIniciarElPanel(ILoginView& v);

}  // namespace vx
