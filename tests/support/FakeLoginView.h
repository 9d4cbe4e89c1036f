/*
 * Stands in for the login window: the text and checkbox getters return public fields a test fills,
 * and every setter leaves its value in a field or appends to a list the test inspects afterwards.
 * The constructor installs the object as loginView() and the destructor removes it again, so it
 * has to outlive every call the logic makes to the view. Copying is deleted, since a copy would
 * not be the installed view.
 */
#pragma once
// The login window as the logic sees it: fields a test fills, and a record of what the
// logic did to the window. Installs itself as loginView() while it lives.
#include <QList>
#include <QString>
#include <QStringList>

#include "core/LoginView.h"

namespace vx::test {

class FakeLoginView : public ILoginView {
public:
    FakeLoginView();
    ~FakeLoginView() override;
    FakeLoginView(const FakeLoginView&) = delete;
    FakeLoginView& operator=(const FakeLoginView&) = delete;

    // The getters return whatever a test or an earlier setter put in the field.
    QString idText() const override { return id; }
    QString userText() const override { return user; }
    QString passText() const override { return pass; }
    void setIdText(const QString& text) override { id = text; }
    void setUserText(const QString& text) override { user = text; }
    void setPassText(const QString& text) override { pass = text; }
    void clearUserAndPassForTeacher() override;
    void setFieldsLocked(bool value) override;
    int recordarIdValue() const override { return recordarId; }
    void setRecordarIdValue(int value) override { recordarId = value; }
    int recordarUsuarioValue() const override { return recordarUsuario; }
    void setRecordarUsuarioValue(int value) override { recordarUsuario = value; }
    void setRecordarUsuarioVisible(bool visible) override { recordarUsuarioShown = visible; }
    bool recordarUsuarioVisible() const override { return recordarUsuarioShown; }
    void setIdFieldsVisible(bool visible) override { idFieldsShown = visible; }
    QString idiomaText() const override { return idioma; }
    void focusField(Field field) override;

    void setLoginPanelVisible(bool visible) override;
    void MuestraIniciandoSesion() override;
    void setAnimationEnabled(bool enabled) override;
    // Unlike MuestraIniciandoSesion, this sets iniciandoShown in either direction and adds no
    // event.
    void setIniciandoVisible(bool visible) override { iniciandoShown = visible; }
    void setLogoTop(int twips) override { logoTop = twips; }
    void setEntrarVisible(bool visible) override;
    void setEntrarEnabled(bool enabled) override;
    void showRepairPanel() override;
    void setStatusText(const QString& text) override { statusText = text; }
    // There is nothing to redraw, so calls leave no trace.
    void refresh() override {}

    void setProgressVisible(bool visible) override { progressShown = visible; }
    // Appends, so every value drawn stays in order, not just the last.
    void setProgress(int percent) override { progress << percent; }
    void clearDivision() override { events << QStringLiteral("clearDivision"); }
    void setDivisionProgress(int percent) override { division << percent; }

    // The timers are only recorded as events; nothing fires.
    void enableTimer2() override { events << QStringLiteral("Timer2"); }
    void enableTmr1() override { events << QStringLiteral("Tmr1"); }

    // Fields.
    QString id;
    QString user;
    QString pass;
    // idiomaText() answers this until a test changes it.
    QString idioma = QStringLiteral("Español");
    int recordarId = 0;
    int recordarUsuario = 0;

    // State the logic left.
    bool locked = false;
    // Defaults for a window just shown: login panel, Entrar and progress visible, and Entrar
    // enabled.
    bool loginPanelShown = true;
    bool iniciandoShown = false;
    bool animation = false;
    bool entrarShown = true;
    bool entrarEnabled = true;
    bool repairPanelShown = false;
    bool recordarUsuarioShown = false;
    bool idFieldsShown = false;
    bool progressShown = true;
    int logoTop = 0;
    QString statusText;
    QList<Field> focus;      // every focus request, in order
    QList<int> progress;     // values drawn on "Progreso"
    QList<int> division;     // values drawn on picDivision
    QStringList events;      // other calls, in order ("lock", "unlock", "Entrar off", ...)
};

}  // namespace vx::test
