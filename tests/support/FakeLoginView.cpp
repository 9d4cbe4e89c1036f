/*
 * Implements the recording calls of the fake login view: each stores the new value in a public
 * field and, apart from focusField (which only appends to focus) and setAnimationEnabled, appends
 * a name to events, so a test can check both the final state and the order of calls.
 */
#include "FakeLoginView.h"

namespace vx::test {

FakeLoginView::FakeLoginView() { setLoginView(this); }

FakeLoginView::~FakeLoginView() {
    // Clears the installed view only if it is still this one, leaving a view installed later in
    // place.
    if (loginView() == this) setLoginView(nullptr);
}

void FakeLoginView::clearUserAndPassForTeacher() {
    user.clear();
    pass.clear();
    events << QStringLiteral("clearUserAndPass");
}

void FakeLoginView::setFieldsLocked(bool value) {
    locked = value;
    events << (value ? QStringLiteral("lock") : QStringLiteral("unlock"));
}

void FakeLoginView::focusField(Field field) { focus << field; }

void FakeLoginView::setLoginPanelVisible(bool visible) {
    loginPanelShown = visible;
    events << (visible ? QStringLiteral("panel on") : QStringLiteral("panel off"));
}

void FakeLoginView::MuestraIniciandoSesion() {
    iniciandoShown = true;
    events << QStringLiteral("MuestraIniciandoSesion");
}

void FakeLoginView::setAnimationEnabled(bool enabled) { animation = enabled; }

void FakeLoginView::setEntrarVisible(bool visible) {
    entrarShown = visible;
    events << (visible ? QStringLiteral("Entrar shown") : QStringLiteral("Entrar hidden"));
}

void FakeLoginView::setEntrarEnabled(bool enabled) {
    entrarEnabled = enabled;
    events << (enabled ? QStringLiteral("Entrar on") : QStringLiteral("Entrar off"));
}

void FakeLoginView::showRepairPanel() {
    repairPanelShown = true;
    events << QStringLiteral("repair panel");
}

}  // namespace vx::test
