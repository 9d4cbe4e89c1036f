/*
 * Tests the error log writer GrabaErrorEnLog against a temporary application folder and fake
 * network and identity services. Each record is a fixed list of CRLF-ended lines closed by two
 * blank lines, appended as UTF-8 to the log in the database folder. The internet line comes from
 * one reachability check per written record. Descriptions naming a network failure are dropped, a
 * missing folder is not created, and a folder or file spelt in another letter case is reused. A
 * write failure, or an object planted in the log's place, ends the call quietly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "LogFixture.h"
#include "PlantedKinds.h"
#include "core/ErrorLog.h"
#include "platform/Settings.h"

namespace vx::test {
namespace {

class ErrorLogTest : public LogFixture {
protected:
    void logDefault(const QString& description = QStringLiteral("No se encontró el archivo")) {
        GrabaErrorEnLog(QStringLiteral("ProcesosComunes"), QStringLiteral("ConnLocalBD"), QStringLiteral("000123ABCD"),
                        QStringLiteral("E00001"), 130, 53, description, QString());
    }

    // Rebuilds one expected record: the computer and user names come from the fixture's fake
    // identity, the panel name is fixed, and the record ends with CRLF plus two blank lines so the
    // next one starts after a gap.
    QString record(const QString& id, const QString& user, int line, int number, const QString& description,
                   const QString& internet) const {
        return QStringLiteral("Fecha y hora: ") + expectedMoment() + QStringLiteral("\r\n") +
               QStringLiteral("ID VX: ") + id + QStringLiteral("\r\n") +
               QStringLiteral("Usuario VX: ") + user + QStringLiteral("\r\n") +
               QStringLiteral("Nombre del equipo: AULA-PC07\r\n") +
               QStringLiteral("Usuario en sesión: profesora\r\n") +
               QStringLiteral("Panel: ORVXLogIn\r\n") +
               QStringLiteral("Módulo: ProcesosComunes\r\n") +
               QStringLiteral("Procedimiento: ConnLocalBD\r\n") +
               QStringLiteral("Número de línea: ") + QString::number(line) + QStringLiteral("\r\n") +
               QStringLiteral("Número del error: ") + QString::number(number) + QStringLiteral("\r\n") +
               QStringLiteral("Descripción del error: ") + description + QStringLiteral("\r\n") +
               QStringLiteral("Observaciones: \r\n") +
               QStringLiteral("Conexión as internet: ") + internet + QStringLiteral("\r\n\r\n\r\n");
    }
};

TEST_F(ErrorLogTest, CreatesMissingFileWithOneRecordByteForByte) {
    ASSERT_FALSE(QFileInfo::exists(logPath()));
    logDefault();

    const QByteArray expected =
        record("000123ABCD", "E00001", 130, 53, QStringLiteral("No se encontró el archivo"), QStringLiteral("Sí"))
            .toUtf8();
    EXPECT_EQ(logBytes(), expected);
    // The long date of the Spanish locale, one blank, then the long time.
    EXPECT_TRUE(logText().startsWith(QStringLiteral("Fecha y hora: martes, 5 de marzo de 2024 9:07:03")))
        << logText().toStdString();
    // One reachability check per written record, made with the address from the settings and a
    // 5000 ms limit.
    EXPECT_EQ(fakes.network->checkCalls, 1);
    EXPECT_EQ(fakes.network->lastCheckedUrl, QStringLiteral("https://plataforma.veltrano.example"));
    EXPECT_EQ(fakes.network->lastTimeoutMs, 5000);
}

TEST_F(ErrorLogTest, AppendsAfterExistingTextAndPreviousRecord) {
    // Text already in the file stays in front; records are appended and the file is never
    // rewritten.
    ASSERT_TRUE(app.writeFile(QStringLiteral("Base de datos/LogVX.txt"), "previo\r\n"));
    logDefault(QStringLiteral("Primero"));
    fakes.network->reachable = false;
    // Empty ID and user leave nothing after their labels, and the negative error number is written
    // as a signed decimal.
    GrabaErrorEnLog(QStringLiteral("ProcesosComunes"), QStringLiteral("ConnLocalBD"), QString(), QString(), 0,
                    -2147467259, QStringLiteral("Segundo"), QString());

    const QString expected = QStringLiteral("previo\r\n") +
                             record("000123ABCD", "E00001", 130, 53, QStringLiteral("Primero"), QStringLiteral("Sí")) +
                             record("", "", 0, -2147467259, QStringLiteral("Segundo"), QStringLiteral("No"));
    EXPECT_EQ(logBytes(), expected.toUtf8());
    EXPECT_TRUE(logText().contains(QStringLiteral("Sí\r\n\r\n\r\nFecha y hora: ")));
    EXPECT_TRUE(logText().contains(QStringLiteral("\r\nID VX: \r\nUsuario VX: \r\n")));
    EXPECT_TRUE(logText().contains(QStringLiteral("\r\nNúmero del error: -2147467259\r\n")));
}

TEST_F(ErrorLogTest, NetworkFailuresAreLeftOutCaseInsensitively) {
    struct Case {
        const char* description;
        bool logged;
    };
    // Matching is a case-insensitive search inside the description, so blanks and driver prefixes
    // around the text do not matter, but the unaccented spelling and an inserted word are
    // different texts and get logged.
    const Case cases[] = {
        {"Error general de red", false},
        {"  [DBNETLIB][ConnectionOpen (Connect()).]ERROR GENERAL DE RED.  ", false},
        {"Se produjo un error en la conexión con el servidor", false},
        {"ERROR EN LA CONEXIÓN", false},
        {"eRrOr En La CoNeXióN", false},
        {"Error en la conexion", true},  // without the accent it is another text
        {"Error general de la red", true},
        {"", true},
    };
    for (const Case& c : cases) {
        const QString description = QString::fromUtf8(c.description);
        QFile::remove(logPath());
        // The counter accumulates across iterations, so it is reset before each case; a dropped
        // record must make no reachability check at all.
        fakes.network->checkCalls = 0;
        logDefault(description);
        EXPECT_EQ(QFileInfo::exists(logPath()), c.logged) << c.description;
        EXPECT_EQ(fakes.network->checkCalls, c.logged ? 1 : 0) << c.description;
        if (c.logged) {
            EXPECT_TRUE(logText().contains(QStringLiteral("Descripción del error: ") + description + "\r\n"));
        }
    }
}

TEST_F(ErrorLogTest, InternetLineAndNamesFollowTheServices) {
    struct Case {
        const char* name;
        bool installNetwork;
        bool reachable;
        bool installIdentity;
        const char* internet;
    };
    const Case cases[] = {
        {"reachable", true, true, true, "Sí"},
        {"unreachable", true, false, true, "No"},
        {"no network service", false, true, true, "No"},
        {"no identity service", true, true, false, "Sí"},
    };
    for (const Case& c : cases) {
        QFile::remove(logPath());
        // Each case swaps the services directly: without a network service the line reads No with
        // no check, and without an identity service the computer and user lines are left empty.
        services().network = c.installNetwork ? fakes.network : nullptr;
        services().identity = c.installIdentity ? fakes.identity : nullptr;
        fakes.network->reachable = c.reachable;
        logDefault();
        const QString text = logText();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nConexión as internet: ") + QString::fromUtf8(c.internet) +
                                  "\r\n\r\n\r\n"))
            << c.name;
        const QString names = c.installIdentity
                                  ? QStringLiteral("\r\nNombre del equipo: AULA-PC07\r\nUsuario en sesión: profesora\r\n")
                                  : QStringLiteral("\r\nNombre del equipo: \r\nUsuario en sesión: \r\n");
        EXPECT_TRUE(text.contains(names)) << c.name;
    }
}

TEST_F(ErrorLogTest, MissingNetworkAddressSettingLogsNoInternet) {
    // With the settings cleared there is no address to check, so the line reads No and the network
    // is never called.
    Settings::instance().clear();
    logDefault();
    EXPECT_TRUE(logText().endsWith(QStringLiteral("Conexión as internet: No\r\n\r\n\r\n")));
    EXPECT_EQ(fakes.network->checkCalls, 0);
}

TEST_F(ErrorLogTest, MultiLineDescriptionIsWrittenAsItComes) {
    // The description is neither escaped nor joined: its CRLF appears inside the record as given.
    logDefault(QStringLiteral("línea uno\r\nlínea dos"));
    EXPECT_TRUE(logText().contains(QStringLiteral("\r\nDescripción del error: línea uno\r\nlínea dos\r\nObservaciones: ")));
}

TEST(ErrorLogFolderTest, MissingDatabaseFolderIsNotCreatedAndNothingIsChecked) {
    ScopedFakeServices fakes;
    // false leaves out the database folder, so the writer must give up before creating it or
    // checking the network.
    TempAppFolder app(false);
    TestSettings settings;
    GrabaErrorEnLog("GenCode", "Main", "", "", 100, 76, "No se encontró la ruta de acceso", "");
    EXPECT_FALSE(QFileInfo::exists(app.databaseFolder()));
    EXPECT_EQ(QDir(app.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(fakes.network->checkCalls, 0);
}

TEST(ErrorLogFolderTest, FolderAndFileSpeltInOtherCaseAreUsed) {
    ScopedFakeServices fakes;
    TempAppFolder app(false);
    TestSettings settings;
    // The folder and file exist only in another letter case; the record is appended to them and no
    // correctly spelt folder appears.
    ASSERT_TRUE(app.writeFile(QStringLiteral("BASE DE DATOS/logvx.TXT"), "antes\r\n"));
    GrabaErrorEnLog("GenCode", "Main", "", "", 100, 76, "Ruta", "");
    EXPECT_FALSE(QFileInfo::exists(app.databaseFolder()));
    const QByteArray bytes = app.readFile(QStringLiteral("BASE DE DATOS/logvx.TXT"));
    EXPECT_TRUE(bytes.startsWith("antes\r\nFecha y hora: ")) << bytes.toStdString();
    EXPECT_EQ(QDir(app.path() + "/BASE DE DATOS").entryList(QDir::Files), QStringList{"logvx.TXT"});
}

// Tests run as root, so permission bits would not stop the write: the log path is
// made a folder, or a device that refuses every write, instead.
TEST_F(ErrorLogTest, UnwritableLogReturnsQuietly) {
    // A folder at the log's path makes the open fail even for root; the call must neither throw
    // nor put anything inside it.
    ASSERT_TRUE(QDir().mkpath(logPath()));
    EXPECT_NO_THROW(logDefault());
    EXPECT_TRUE(QFileInfo(logPath()).isDir());
    EXPECT_EQ(QDir(logPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The log's folder is shared by the group: whatever another member plants in the
// log's place, the record goes nowhere else.
TEST_F(ErrorLogTest, APlantedLogIsNeverWrittenThrough) {
    // For every planted kind the outside target must stay unchanged and the planted object stays
    // in place, so a link is still a link afterwards; it is then removed before the next kind.
    for (const PlantedKind& k : kPlantedKinds) {
        SCOPED_TRACE(k.name);
        Elsewhere other;
        other.plant(k, logPath());
        EXPECT_NO_THROW(logDefault());
        other.expectUntouched();
        EXPECT_EQ(QFileInfo(logPath()).isSymLink(), !k.isFolder && QString(k.name) != "FIFO");
        if (k.isFolder) QDir(logPath()).removeRecursively();
        else QFile::remove(logPath());
    }
    // Once the path is clear again the log is written normally, so a planted object blocks only
    // the calls that find it.
    logDefault();
    EXPECT_TRUE(logText().startsWith("Fecha y hora: "));
}

TEST_F(ErrorLogTest, FullDiskReturnsQuietly) {
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    // The log path is a link to a device that refuses every write; the call returns quietly and
    // leaves the link as it was.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), logPath()));
    EXPECT_NO_THROW(logDefault());
    EXPECT_TRUE(QFileInfo(logPath()).isSymLink());
}

}  // namespace
}  // namespace vx::test

// The long time text must carry the clock digits, no parenthesized zone name and no surrounding
// blanks.
TEST(LongTimeText, CarriesNoTimeZoneName) {
    const QLocale spanish(QLocale::Spanish, QLocale::Mexico);
    const QDateTime moment(QDate(2026, 3, 9), QTime(9, 7, 3));
    const QString text = vx::horaLarga(moment, spanish);
    EXPECT_TRUE(text.contains(QLatin1String("9:07:03"))) << text.toStdString();
    EXPECT_FALSE(text.contains('(')) << text.toStdString();
    EXPECT_EQ(text, text.trimmed());
}
