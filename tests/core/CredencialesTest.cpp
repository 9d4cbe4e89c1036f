// The holder of the run's secrets.
#include <gtest/gtest.h>

#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "db/Connection.h"

using namespace vx;

namespace {

class CredencialesTest : public ::testing::Test {
protected:
    // credenciales() returns one object shared by every test, so each test wipes it afterwards;
    // otherwise a secret set here would be seen by the next test.
    void TearDown() override { credenciales().olvidaTodo(); }
};

TEST_F(CredencialesTest, WipingNeverChangesTheTextACallerHandedIn) {
    const QString tecleada = QStringLiteral("Sol") + QStringLiteral("2024");
    QString compartida = tecleada;  // shares tecleada's characters
    // Both setters receive a text that shares its characters with tecleada; forgetting must drop
    // the stored copies without overwriting those shared characters, which the four checks after
    // olvidaTodo prove.
    credenciales().setContrasena(compartida);
    credenciales().setPasswordBD(compartida);
    credenciales().olvidaTodo();
    EXPECT_EQ(tecleada, "Sol2024");
    EXPECT_EQ(compartida, "Sol2024");
    EXPECT_TRUE(credenciales().contrasena().isEmpty());
    EXPECT_TRUE(credenciales().passwordBD().isEmpty());

    // copia shares the same characters, so borraSecreto can only drop compartida's reference:
    // compartida becomes empty while copia still reads the full text.
    QString copia = compartida;
    borraSecreto(compartida);  // shared: only released
    EXPECT_TRUE(compartida.isEmpty());
    EXPECT_EQ(copia, "Sol2024");
}

TEST_F(CredencialesTest, ARefusedAttemptForgetsOnlyTheUsersPassword) {
    credenciales().setPasswordBD("jet");
    credenciales().setContrasena("tecleada");
    credenciales().setCadenaDeConexionCloud(db::serverConnectionString("db.example", "esc0001", "s3creto"));
    credenciales().setCadenaDeConexionDistribuidor(db::serverConnectionString("db.example", "dist01", "otra"));

    // olvidaElIntento clears the typed password alone; the database password, the cloud string
    // with its derived password and the distributor string all survive.
    credenciales().olvidaElIntento();
    EXPECT_TRUE(credenciales().contrasena().isEmpty());
    EXPECT_EQ(credenciales().passwordBD(), "jet");
    EXPECT_EQ(credenciales().contrasenaCloud(), "s3creto");
    EXPECT_FALSE(credenciales().cadenaDeConexionDistribuidor().isEmpty());

    resetContext();  // a new run of the start-up starts without secrets
    EXPECT_TRUE(credenciales().passwordBD().isEmpty());
    EXPECT_TRUE(credenciales().cadenaDeConexionCloud().isEmpty());
    EXPECT_TRUE(credenciales().contrasenaCloud().isEmpty());
}

// The cloud password comes from the connection-string parser: a quoted value may hold
// ";" and the key's spelling does not matter.
TEST_F(CredencialesTest, TheCloudPasswordIsWhatTheConnectionStringParserReads) {
    // The cases pin the parser: a quoted value keeps its ';' and a doubled quote becomes one
    // quote, the key matches in any case and with blanks around '=', and a missing key or an empty
    // string gives an empty password.
    const struct {
        const char* cadena;
        const char* contrasena;
    } casos[] = {
        {"Provider=sqloledb; Data Source=h; Initial Catalog=e; User ID=e; Password=abc;", "abc"},
        {"Provider=sqloledb; Data Source=h; Initial Catalog=e; User ID=e; Password=@abc;", "@abc"},
        {"Provider=sqloledb; Data Source=h; Initial Catalog=e; User ID=e; password = \"a;b\"\"c\";", "a;b\"c"},
        {"Provider=sqloledb; Data Source=h; Initial Catalog=e; User ID=e;", ""},
        {"", ""},
    };
    for (const auto& c : casos) {
        credenciales().setCadenaDeConexionCloud(QString::fromUtf8(c.cadena));
        EXPECT_EQ(credenciales().contrasenaCloud(), QString::fromUtf8(c.contrasena)) << c.cadena;
    }
}

}  // namespace
