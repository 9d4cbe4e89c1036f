// The platform profile read from the station database, the version check of the
// platform database and the parameter-update flags, on real database files.
#include <gtest/gtest.h>

#include <QFile>

#include "LauncherFixture.h"
#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "database/PlatformProfile.h"
#include "db/Connection.h"
#include "login/ConnLocalBD.h"
#include "login/ParametrosDeLaPlataforma.h"
#include "platform/ProgramEnd.h"

using namespace vx;
using vx::test::kTitulo;
using vx::test::LauncherFixture;

namespace {

// resetContext() gives these values, and cnLocalBD holds no connection until ConnLocalBD runs.
TEST(PlatformContext, StartValues) {
    resetContext();
    const PlatformContext& c = ctx();
    EXPECT_EQ(c.lCRojo, 16777215);  // the panels' colour until a login reads the user's
    EXPECT_EQ(c.iVersionPlataforma, 0);
    EXPECT_FALSE(c.bPrimeraVez);
    EXPECT_FALSE(c.bConexionInicial);
    EXPECT_TRUE(c.sNivel.isEmpty());
    EXPECT_FALSE(c.cnLocalBD);
}

class PlatformProfile : public LauncherFixture {
protected:
    // Each test starts with a station database, the connection instances made and the VX database
    // connected; a failed connection stops the test.
    void SetUp() override {
        station = createStation();
        CreaInstansciasDeConexionABasesDeDatos();
        ASSERT_TRUE(ConectaVXDataBase());
    }

    // Writes the same values into every row of TBL_PARAMETROS, since the update has no WHERE; a
    // null perfil is bound as an empty QVariant, so the column gets Null rather than a string.
    void setRow(const QString& perfil, const QVariant& version, const QVariant& plataforma, const QVariant& boolean2,
                const QVariant& esquema) {
        execOn(station,
               "UPDATE TBL_PARAMETROS SET PerfilPlataforma = ?, VersionPlataforma = ?, Plataforma = ?, Boolean2 = ?, "
               "EsquemaContratado = ?",
               {perfil.isNull() ? QVariant() : QVariant(perfil), version, plataforma, boolean2, esquema});
    }

    // Values a previous read left.
    void presetOld() {
        // Each old value differs from any value the tests write, so a field the read skipped still
        // shows its old value.
        PlatformContext& c = ctx();
        c.sPerfilPlataforma = "viejo";
        c.iVersionPlataforma = 9;
        c.sPlataforma = "1999";
        c.bBoolean2 = false;
        c.sEsquemaContratado = "esquema viejo";
    }

    QString station;
};

// The text "2" becomes the number 2 and the number 2049 becomes the text "2049"; a complete read
// logs no procedure.
TEST_F(PlatformProfile, ReadsTheFirstParameterRow) {
    setRow("A", "2", 2049, true, "Total");
    presetOld();
    LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
    const PlatformContext& c = ctx();
    EXPECT_EQ(c.sPerfilPlataforma, "A");
    EXPECT_EQ(c.iVersionPlataforma, 2);
    EXPECT_EQ(c.sPlataforma, "2049");
    EXPECT_TRUE(c.bBoolean2);
    EXPECT_EQ(c.sEsquemaContratado, "Total");
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(PlatformProfile, WithoutAConfigurationRowNothingChanges) {
    setRow("A", "2", 2049, true, "Total");
    // With idconf 0 the read finds no configuration row, so the context keeps its start values and
    // nothing is logged.
    execOn(station, "UPDATE TBL_PARAMETROS SET idconf = 0");
    LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
    EXPECT_EQ(ctx().iVersionPlataforma, 0);
    EXPECT_TRUE(ctx().sPerfilPlataforma.isEmpty());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

// Each case makes one column Null; with Plataforma Null, for example, perfil "A" and version 2 are
// taken, Plataforma stays "1999", Boolean2 stays false, and one record is logged under the
// procedure's name.
TEST_F(PlatformProfile, NullStopsTheReadingWhereItStands) {
    // Columns in reading order; a Null keeps the new values before it and the old after it.
    const QVariant null;
    const struct {
        const char* column;
        QString perfil;
        QVariant version, plataforma, boolean2;
        QString perfilAfter;
        int versionAfter;
        QString plataformaAfter;
        bool boolean2After;
    } cases[] = {
        {"PerfilPlataforma", QString(), "2", 2049, true, "viejo", 9, "1999", false},
        {"VersionPlataforma", "A", null, 2049, true, "A", 9, "1999", false},
        {"Plataforma", "A", "2", null, true, "A", 2, "1999", false},
        {"Boolean2", "A", "2", 2049, null, "A", 2, "2049", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // EsquemaContratado is written as "nuevo", yet stays "esquema viejo" in every case because
        // the reading stopped before it.
        setRow(c.perfil, c.version, c.plataforma, c.boolean2, "nuevo");
        presetOld();
        // The log accumulates over the loop, so only the records this call adds are compared.
        const int recordsBefore = loggedProcedures().size();
        LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
        const PlatformContext& x = ctx();
        EXPECT_EQ(x.sPerfilPlataforma, c.perfilAfter);
        EXPECT_EQ(x.iVersionPlataforma, c.versionAfter);
        EXPECT_EQ(x.sPlataforma, c.plataformaAfter);
        EXPECT_EQ(x.bBoolean2, c.boolean2After);
        EXPECT_EQ(x.sEsquemaContratado, "esquema viejo");
        EXPECT_EQ(loggedProcedures().mid(recordsBefore),
                  QStringList{"LeePerfilDeLaInstitucionYVersionDeLaPlataforma"});
    }

    // A Null EsquemaContratado is simply not taken.
    setRow("A", "1", 2049, false, QVariant());
    presetOld();
    const int recordsBefore = loggedProcedures().size();
    // Unlike a Null in the earlier columns, a Null EsquemaContratado adds no log record, and the
    // earlier columns are still taken.
    LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
    EXPECT_EQ(ctx().iVersionPlataforma, 1);
    EXPECT_EQ(ctx().sEsquemaContratado, "esquema viejo");
    EXPECT_EQ(loggedProcedures().size(), recordsBefore);
}

// The platform database in the program folder, open as cnLocalBD.
class PlatformVersion : public PlatformProfile {
protected:
    // Adds the platform database in the program folder and opens it as cnLocalBD, with version 1
    // set before ConnLocalBD runs.
    void SetUp() override {
        PlatformProfile::SetUp();
        platform = createPlatform(app.path());
        ctx().iVersionPlataforma = 1;
        ASSERT_TRUE(ConnLocalBD());
    }
    // Changes only the Plataforma column, which NumPlataforma reads and compares.
    void setVersion(int v) { execOn(platform, "UPDATE TBL_PARAMETROS SET Plataforma = ?", {v}); }

    QString platform;
};

TEST_F(PlatformVersion, ComparesWithTheProgramsVersionByLevel) {
    // By these cases, 2049 gives no difference, 2048 gives Mayor and 2050 Menor; level "3" with no
    // difference answers false, other levels answer true when the versions differ, and an empty or
    // non-numeric level is logged only when they differ.
    const struct {
        int version;
        const char* nivel;
        bool result;
        const char* comparison;
        bool logged;  // a level that is no number
    } cases[] = {
        {2049, "3", false, "", false}, {2048, "7", true, "Mayor", false}, {2050, "7", true, "Menor", false},
        {2048, "4", true, "Mayor", false}, {2050, "", true, "Menor", true}, {2048, "tres", true, "Mayor", true},
        {2049, "", false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " level '" << c.nivel << "'");
        setVersion(c.version);
        ctx().sNivel = QString::fromUtf8(c.nivel);
        ctx().sPlataforma = "0";
        // Preset so an untouched argument would show; the empty expected value proves
        // NumPlataforma clears it when the versions match.
        QString comparison = "sin leer";
        const int recordsBefore = loggedProcedures().size();
        EXPECT_EQ(NumPlataforma(comparison), c.result);
        EXPECT_EQ(comparison, QString::fromUtf8(c.comparison));
        // sPlataforma always takes the version read, as text, whatever the level.
        EXPECT_EQ(ctx().sPlataforma, QString::number(c.version));
        EXPECT_EQ(loggedProcedures().mid(recordsBefore),
                  c.logged ? QStringList{"NumPlataforma"} : QStringList{});
    }
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

TEST_F(PlatformVersion, StudentIsToldAndTheProgramEnds) {
    // Level "3" with either differing version shows exactly one box and ends the program through
    // ProgramEnd.
    for (const int version : {2048, 2050}) {
        SCOPED_TRACE(version);
        setVersion(version);
        ctx().sNivel = "3";
        // Clearing between versions keeps the box count and lastBox() to this version's call.
        fakes.dialogs->clear();
        QString comparison;
        EXPECT_THROW(NumPlataforma(comparison), ProgramEnd);
        ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
        EXPECT_EQ(fakes.dialogs->lastBox().text,
                  "Veltrano no está disponible en este momento.\r\n\r\n"
                  "Comenta a tu Profesor que es necesario que se actualicen los parámetros de funcionamiento del "
                  "sistema.");
        EXPECT_EQ(fakes.dialogs->lastBox().style, 64);
        EXPECT_EQ(fakes.dialogs->lastBox().title, kTitulo);
    }
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(PlatformVersion, NoParameterRowIsNoDifference) {
    // With no parameter row there is nothing to compare: false, an emptied comparison and
    // sPlataforma left as it was, with no box.
    execOn(platform, "DELETE FROM TBL_PARAMETROS");
    ctx().sNivel = "3";
    ctx().sPlataforma = "2049";
    QString comparison = "Mayor";
    EXPECT_FALSE(NumPlataforma(comparison));
    EXPECT_TRUE(comparison.isEmpty());
    EXPECT_EQ(ctx().sPlataforma, "2049");
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

TEST_F(PlatformVersion, SynchronisationFlagsAreWrittenAsTexts) {
    const struct {
        // A null QString and an empty one both end up as an empty text in the column.
        QString synchronized, firstTime;
    } cases[] = {{"0", ""}, {"1", QString()}, {"", "1"}};
    for (const auto& c : cases) {
        SetSincFirstTime(c.synchronized, c.firstTime);
        db::Value s = valueOn(platform, "SELECT Synchronized FROM TBL_PARAMETROS");
        db::Value f = valueOn(platform, "SELECT FirstTime FROM TBL_PARAMETROS");
        ASSERT_FALSE(s.isNull());
        ASSERT_FALSE(f.isNull());  // an empty text, never Null
        EXPECT_EQ(s.text(), c.synchronized.isNull() ? QString("") : c.synchronized);
        EXPECT_EQ(f.text(), c.firstTime.isNull() ? QString("") : c.firstTime);
    }
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(PlatformVersion, SynchronisationFlagsNeedTheConnection) {
    execOn(platform, "UPDATE TBL_PARAMETROS SET Synchronized = '1', FirstTime = '1'");
    // With cnLocalBD closed, the database file removed and sRutaBDLocal cleared, no database is
    // left to write to; SetSincFirstTime then sets bSinRutaBD and the stored flag stays "1".
    ctx().cnLocalBD->close();
    QFile::remove(app.path() + "/VXDBMSLocal.mdb");  // no database folder known any more
    ctx().sRutaBDLocal.clear();

    SetSincFirstTime("0", "0");
    EXPECT_TRUE(ctx().bSinRutaBD);
    EXPECT_EQ(valueOn(platform, "SELECT Synchronized FROM TBL_PARAMETROS").text(), "1");
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

}  // namespace
