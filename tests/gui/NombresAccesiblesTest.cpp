// Every control of every form carries the name a screen reader reads: the caption or
// the label a sighted user reads for it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "TestApp.h"
#include "gui/FlatButton.h"
#include "gui/FrmAbout.h"
#include "gui/FrmAutentificar.h"
#include "gui/FrmLogIn.h"
#include "gui/FrmSeleccionarRuta.h"
#include "gui/NombresAccesibles.h"
#include "core/PlatformContext.h"
#include "core/Palette.h"

namespace vx::test {
namespace {

// Shared set-up for the accessible-name tests. Each test builds its forms only after SetUp has set
// the context, colours, title and platform version.
class NombresAccesibles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }
    void SetUp() override {
        resetContext();
        CargaColoresOficiales();
        ctx().sTituloFormulario = QStringLiteral("Veltrano (Local)");
        ctx().iVersionPlataforma = 1;
    }

    // Every control a user can reach, named; the names of the listed ones as given.
    static void expectNamed(QWidget* form, const QList<std::pair<const char*, const char*>>& names) {
        // Names are assigned first, then every reachable control is checked for a non-empty name.
        gui::nombraLosControles(form);
        for (QWidget* w : form->findChildren<QWidget*>()) {
            // Line edits, combo boxes, buttons and FlatButtons count as controls. Labels and plain
            // widgets are not checked.
            const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QAbstractButton*>(w) || qobject_cast<gui::FlatButton*>(w);
            // Controls hidden on purpose (the never-shown language list) are out of reach.
            if (!control || w->isHidden() || qobject_cast<QComboBox*>(w->parentWidget())) continue;
            EXPECT_FALSE(w->accessibleName().isEmpty())
                << form->metaObject()->className() << ": " << w->metaObject()->className() << " "
                << w->objectName().toStdString();
        }
        // Each listed object must exist; a missing one aborts the test through ASSERT_NE. Its name
        // must then match exactly.
        for (const auto& [object, name] : names) {
            auto* w = form->findChild<QWidget*>(QString::fromLatin1(object));
            ASSERT_NE(w, nullptr) << object;
            EXPECT_EQ(w->accessibleName(), QString::fromUtf8(name)) << object;
        }
    }
};

TEST_F(NombresAccesibles, TheLoginWindowReadsItsLabelsAndCaptions) {
    gui::FrmLogIn login;
    expectNamed(&login, {{"txtID", "ID Veltrano"},
                         {"TxtUser", "Nombre de Usuario"},
                         {"TxtPass", "Contraseña"},
                         {"chkRecordarID", "Recordar ID"},
                         {"chkRecordarUsuarioyContrasena", "Recordar Usuario y Contraseña"},
                         {"picAceptar", "Entrar"},
                         {"picCancelar", "Cerrar"}});
}

TEST_F(NombresAccesibles, TheOtherFormsToo) {
    gui::FrmLogIn login;
    // The forms are parented to the login window but owned by unique_ptr. They are destroyed
    // before `login`, which was declared earlier, so none is deleted twice.
    std::unique_ptr<QWidget> forms[] = {std::make_unique<FrmAutentificar>(&login),
                                        std::make_unique<gui::FrmSeleccionarRuta>(&login),
                                        std::make_unique<gui::FrmAbout>(&login)};
    for (auto& f : forms) expectNamed(f.get(), {});
}

TEST_F(NombresAccesibles, AFieldIsNamedByItsBuddyItsRowOrTheLabelAbove) {
    QWidget form;
    form.resize(400, 300);
    auto label = [&](const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), &form);
        l->setGeometry(x, y, 100, 20);
        return l;
    };
    auto field = [&](const char* name, int x, int y) {
        auto* e = new QLineEdit(&form);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(x, y, 150, 24);
        return e;
    };
    // The label spans x 10 to 110 on the field's row, and the expected name "Correo" drops the
    // trailing colon.
    label("Correo:", 10, 12);                       // left of "fila"
    field("fila", 150, 10);
    label("Lejos", 10, 52);                          // farther left on the same row
    // "Cerca" ends at x 220, nearer the field at 230 than "Lejos", which ends at 110, so "Cerca"
    // is expected.
    label("Cerca", 120, 52);
    field("cercana", 230, 50);
    label("Encima", 150, 100);                       // above "debajo"
    field("debajo", 150, 122);
    // The label sits at y 200 while its buddy is at y 250, yet "Apodo" is expected without the
    // ampersand. The buddy link beats geometry.
    label("&Apodo", 10, 200)->setBuddy(field("amigo", 150, 250));  // buddy wins over position
    field("sola", 150, 290);                         // nothing names it
    gui::nombraLosControles(&form);
    const std::pair<const char*, const char*> casos[] = {
        {"fila", "Correo"}, {"cercana", "Cerca"}, {"debajo", "Encima"}, {"amigo", "Apodo"}, {"sola", ""}};
    for (const auto& [name, expected] : casos)
        EXPECT_EQ(form.findChild<QLineEdit*>(name)->accessibleName(), QString::fromUtf8(expected)) << name;
}

}  // namespace
}  // namespace vx::test
