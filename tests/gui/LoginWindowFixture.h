#pragma once
// A launcher installation in a temporary application folder: station database, the
// component folder, fake services, the shipped settings, and the start-up wired to
// the real login window. Tests choose the mode and where the platform database lies.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "FakeServices.h"
#include "TestApp.h"
#include "Waits.h"
#include "gui/FrmLogIn.h"

namespace vx::test {

class LoginWindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }
    void SetUp() override;
    void TearDown() override;

    // Station database with the platform mode and the stored database folder.
    void creaEstacion(int versionPlataforma, const QString& rutaAlServidorLocal);
    // A platform database folder ("VXDBMSLocal.vxx" from the template, and the companion
    // file unless told otherwise); returns the folder.
    QString creaCarpetaDeBD(const QString& nombre, bool conCompanero = true);
    QString leeRutaGuardada() const;  // sRutaAlServidorLocal of the station database

    // Runs Main as the program does; the window appears through the start-up.
    void arranca();
    gui::FrmLogIn* frm() const { return gui::FrmLogIn::instance(); }

    template <class T = QWidget>
    T* control(const char* nombre) const {
        T* w = frm() ? frm()->findChild<T*>(QString::fromLatin1(nombre)) : nullptr;
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    QTimer* timer(const char* nombre) const { return control<QTimer>(nombre); }

    // Waits until the splash has given way to the login panel.
    bool esperaElPanel(int ms = vx::test::kEventWaitMs);

    ScopedFakeServices fakes;
    TempAppFolder app;
    QTemporaryDir componentes;
    std::optional<TestSettings> settings;
};

// Runs action on the first modal window that comes up (from a timer, while the code
// under test blocks in the window's own loop).
void cuandoHayaVentanaModal(std::function<void(QWidget*)> action);

// Sends a key press to a widget as the keyboard would.
void pulsa(QWidget* w, Qt::Key key);

}  // namespace vx::test
