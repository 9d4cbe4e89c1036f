// Remembered ID, user name and password: the station database keeps the names, the
// keyring the password.
#include <gtest/gtest.h>

#include "LoginFixture.h"
#include "login/Recordar.h"

#include <sys/stat.h>

#include <QFile>
#include <QThread>

using namespace vx;
using namespace vx::test;

namespace {

class RecordarTest : public LoginFixture {
protected:
    // Reads one column of the station's parameter table as text, so a test can see exactly what a
    // save wrote, including an empty string after a value is forgotten.
    QString station(const char* column) {
        return db.stationValue(QString("SELECT %1 FROM TBL_PARAMETROS").arg(column)).text();
    }
    // Returns the read's result, 1 when a user and password came back and 0 otherwise, and fills
    // the two fields below. The fields start as junk so every case can show the read overwrites
    // them, even with empty strings.
    int lee() { return LeeUsuarioyContrasenaAnteriores(usuario, contrasena); }

    QString usuario = "basura";
    QString contrasena = "basura";
};

TEST_F(RecordarTest, IdIsStoredInUpperCaseAndTicksTheBox) {
    EXPECT_EQ(LeeIDParaREcordar(), "");
    EXPECT_EQ(view.recordarId, 0);

    // The quote and the lower case together check that the value is bound safely into the SQL and
    // upper-cased before it is stored.
    GrabaIDParaRecordar("abc'de01xy", 1);
    EXPECT_EQ(station("Testo2"), "ABC'DE01XY");
    EXPECT_EQ(LeeIDParaREcordar(), "ABC'DE01XY");
    EXPECT_EQ(view.recordarId, 1);

    GrabaIDParaRecordar("abc'de01xy", 0);
    EXPECT_EQ(LeeIDParaREcordar(), "");
    EXPECT_EQ(view.recordarId, 0);
    // Neither the save nor the forget may write to the error log.
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(RecordarTest, PasswordGoesToTheKeyringAndOnlyAMarkerToTheStation) {
    GrabaUsuarioyContrasenaAnteriores("o'neil", "cla've", 1);
    EXPECT_EQ(station("UsuarioAnterior"), "o'neil");
    // The station column holds only the marker, never the password itself.
    EXPECT_EQ(station("ContrasenaAnterior"), kContrasenaEnLlavero);
    // The whole hash is compared, so exactly one keyring entry exists, under the key derived from
    // the user name.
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
    // The hash must end with only beto's entry, so saving a second user also removes the entry
    // keyed by ana's name.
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
    // Each case resets both station columns and the keyring. The keyring is filled only under
    // ana's key, and only when the case gives it a value.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        db.setStationParameter("UsuarioAnterior", k.usuarioGuardado);
        db.setStationParameter("ContrasenaAnterior", k.contrasenaGuardada);
        fakes.secrets->values.clear();
        // In the last two cases the keyring stays empty, so a marker or a clear-text password
        // finds nothing, and only the user name is read back.
        if (!k.enLlavero.isEmpty()) fakes.secrets->values.insert(LlaveDeLaContrasenaRecordada("ana"), k.enLlavero);
        EXPECT_EQ(lee(), 0);
        EXPECT_EQ(usuario, k.usuarioLeido);
        EXPECT_EQ(contrasena, "");
    }
}

TEST_F(RecordarTest, KeyringThatRefusesMeansNotRememberedAndIsLogged) {
    fakes.secrets->failWrites = true;
    // With writes refused, the user name is still saved but the marker is cleared, so a later read
    // reports nothing remembered.
    GrabaUsuarioyContrasenaAnteriores("ana", "clave1", 1);
    EXPECT_EQ(station("UsuarioAnterior"), "ana");
    EXPECT_EQ(station("ContrasenaAnterior"), "");
    EXPECT_EQ(lee(), 0);
    EXPECT_EQ(loggedProcedures(), QStringList{"GrabaUsuarioyContrasenaAnteriores"});
    // The log records the failure by procedure name and must not contain the password text.
    EXPECT_FALSE(QString::fromUtf8(db.app().readFile("Base de datos/LogVX.txt")).contains("clave1"));
}

TEST_F(RecordarTest, ProfileChangeReplacesOnlyARememberedPassword) {
    // With nothing remembered, a profile change adds no keyring entry.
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
    // A refused write clears the marker instead of leaving the keyring's old password in use.
    EXPECT_EQ(station("ContrasenaAnterior"), "");
}

}  // namespace

namespace {

// Nanoseconds of the station file's last change.
qint64 cambioDeLaEstacion(const QString& path) {
    struct stat st {};
    // Returns -1 when stat fails. Otherwise it joins seconds and nanoseconds into one count, so 2
    // s and 5 ns give 2000000005.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

// Logins that remember what is already remembered leave the station file untouched;
// a Null column still gets its value written.
TEST_F(RecordarTest, UnchangedValuesAreNotRewritten) {
    // Starting from Null columns checks the other branch: a Null value counts as different from
    // any value, so it is written even by an unticked save.
    db.setStationParameter("Testo2", QVariant());
    db.setStationParameter("UsuarioAnterior", QVariant());
    db.setStationParameter("ContrasenaAnterior", QVariant());
    db.closeConnections();
    GrabaIDParaRecordar("abcdef01xy", 0);
    GrabaUsuarioyContrasenaAnteriores("ana", "uno", 0);
    EXPECT_FALSE(db.stationValue("SELECT Testo2 FROM TBL_PARAMETROS").isNull());
    EXPECT_FALSE(db.stationValue("SELECT UsuarioAnterior FROM TBL_PARAMETROS").isNull());
    db.closeConnections();

    GrabaIDParaRecordar("abcdef01xy", 1);
    GrabaUsuarioyContrasenaAnteriores("ana", "uno", 1);
    // The modification time is taken after values matching what the loop saves are stored. The
    // sleep gives any later rewrite a visibly later timestamp.
    const qint64 antes = cambioDeLaEstacion(db.stationPath());
    QThread::msleep(20);
    for (int i = 0; i < 2; ++i) {
        // The upper-case ID equals the stored one, so two identical rounds must leave the file's
        // timestamp unchanged.
        GrabaIDParaRecordar("ABCDEF01XY", 1);
        GrabaUsuarioyContrasenaAnteriores("ana", "uno", 1);
    }
    EXPECT_EQ(cambioDeLaEstacion(db.stationPath()), antes);
    EXPECT_EQ(LeeIDParaREcordar(), "ABCDEF01XY");
    EXPECT_EQ(lee(), 1);
    EXPECT_EQ(contrasena, "uno");

    GrabaUsuarioyContrasenaAnteriores("ana", "dos", 1);  // the keyring changes, the station need not
    EXPECT_EQ(lee(), 1);
    EXPECT_EQ(contrasena, "dos");
    // A different ID has to reach the file, so the timestamp moves.
    GrabaIDParaRecordar("otro01xy", 1);
    EXPECT_NE(cambioDeLaEstacion(db.stationPath()), antes);
    EXPECT_EQ(station("Testo2"), "OTRO01XY");
    EXPECT_TRUE(loggedProcedures().isEmpty());
}
