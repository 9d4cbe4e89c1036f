// Remembered ID, user name and password: the station database keeps the names, the
// keyring the password.
#include <gtest/gtest.h>

#include "LoginFixture.h"
#include "login/Recordar.h"

using namespace vx;
using namespace vx::test;

namespace {

class RecordarTest : public LoginFixture {
protected:
    QString station(const char* column) {
        return db.stationValue(QString("SELECT %1 FROM TBL_PARAMETROS").arg(column)).text();
    }
    int lee() { return LeeUsuarioyContrasenaAnteriores(usuario, contrasena); }

    QString usuario = "basura";
    QString contrasena = "basura";
};

TEST_F(RecordarTest, IdIsStoredInUpperCaseAndTicksTheBox) {
    EXPECT_EQ(LeeIDParaREcordar(), "");
    EXPECT_EQ(view.recordarId, 0);

    GrabaIDParaRecordar("abc'de01xy", 1);
    EXPECT_EQ(station("Testo2"), "ABC'DE01XY");
    EXPECT_EQ(LeeIDParaREcordar(), "ABC'DE01XY");
    EXPECT_EQ(view.recordarId, 1);

    GrabaIDParaRecordar("abc'de01xy", 0);
    EXPECT_EQ(LeeIDParaREcordar(), "");
    EXPECT_EQ(view.recordarId, 0);
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(RecordarTest, PasswordGoesToTheKeyringAndOnlyAMarkerToTheStation) {
    GrabaUsuarioyContrasenaAnteriores("o'neil", "cla've", 1);
    EXPECT_EQ(station("UsuarioAnterior"), "o'neil");
    EXPECT_EQ(station("ContrasenaAnterior"), kContrasenaEnLlavero);
    EXPECT_EQ(fakes.secrets->values, (QHash<QString, QString>{{LlaveDeLaContrasenaRecordada("o'neil"), "cla've"}}));
    EXPECT_EQ(lee(), 1);
    EXPECT_EQ(usuario, "o'neil");
    EXPECT_EQ(contrasena, "cla've");

    // Unticked: both are forgotten, the keyring entry too.
    GrabaUsuarioyContrasenaAnteriores("o'neil", "cla've", 0);
    EXPECT_EQ(station("UsuarioAnterior"), "");
    EXPECT_EQ(station("ContrasenaAnterior"), "");
    EXPECT_TRUE(fakes.secrets->values.isEmpty());
    EXPECT_EQ(lee(), 0);
    EXPECT_EQ(usuario, "");
    EXPECT_EQ(contrasena, "");
}

TEST_F(RecordarTest, AnotherRememberedUserReplacesThePreviousKeyringEntry) {
    GrabaUsuarioyContrasenaAnteriores("ana", "uno", 1);
    GrabaUsuarioyContrasenaAnteriores("beto", "dos", 1);
    EXPECT_EQ(fakes.secrets->values, (QHash<QString, QString>{{LlaveDeLaContrasenaRecordada("beto"), "dos"}}));
    EXPECT_EQ(lee(), 1);
    EXPECT_EQ(usuario + "/" + contrasena, "beto/dos");
}

TEST_F(RecordarTest, IncompleteRememberedValuesReadAsNothingRemembered) {
    struct Case {
        const char* name;
        QString usuarioGuardado, contrasenaGuardada, enLlavero;
        QString usuarioLeido;
    };
    const QList<Case> cases = {
        {"only the user", "ana", "", "", "ana"},
        {"only the password marker", "", kContrasenaEnLlavero, "x", ""},
        {"marker, keyring of another account", "ana", kContrasenaEnLlavero, "", "ana"},
        {"a password stored in clear is not used", "ana", "clave1", "", "ana"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        db.setStationParameter("UsuarioAnterior", k.usuarioGuardado);
        db.setStationParameter("ContrasenaAnterior", k.contrasenaGuardada);
        fakes.secrets->values.clear();
        if (!k.enLlavero.isEmpty()) fakes.secrets->values.insert(LlaveDeLaContrasenaRecordada("ana"), k.enLlavero);
        EXPECT_EQ(lee(), 0);
        EXPECT_EQ(usuario, k.usuarioLeido);
        EXPECT_EQ(contrasena, "");
    }
}

TEST_F(RecordarTest, KeyringThatRefusesMeansNotRememberedAndIsLogged) {
    fakes.secrets->failWrites = true;
    GrabaUsuarioyContrasenaAnteriores("ana", "clave1", 1);
    EXPECT_EQ(station("UsuarioAnterior"), "ana");
    EXPECT_EQ(station("ContrasenaAnterior"), "");
    EXPECT_EQ(lee(), 0);
    EXPECT_EQ(loggedProcedures(), QStringList{"GrabaUsuarioyContrasenaAnteriores"});
    EXPECT_FALSE(QString::fromUtf8(db.app().readFile("Base de datos/LogVX.txt")).contains("clave1"));
}

TEST_F(RecordarTest, ProfileChangeReplacesOnlyARememberedPassword) {
    ReemplazaLaContrasenaRecordada("nueva");
    EXPECT_TRUE(fakes.secrets->values.isEmpty());

    GrabaUsuarioyContrasenaAnteriores("ana", "vieja", 1);
    ReemplazaLaContrasenaRecordada("nueva");
    EXPECT_EQ(lee(), 1);
    EXPECT_EQ(contrasena, "nueva");
    EXPECT_EQ(station("ContrasenaAnterior"), kContrasenaEnLlavero);

    // When the keyring refuses the new one, the old one is never offered again.
    fakes.secrets->failWrites = true;
    ReemplazaLaContrasenaRecordada("otra");
    EXPECT_EQ(lee(), 0);
    EXPECT_EQ(station("ContrasenaAnterior"), "");
}

}  // namespace
