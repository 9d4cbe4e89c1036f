// What only the encrypted-file engine does: Jet date arithmetic and Now(), Yes/No
// storage, exclusive use, table properties, export and rekey, stale connections.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "QtPrinters.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "db/Connection.h"
#include "db/SqlCipherEngine.h"
#include "platform/Error.h"
#include "platform/Services.h"

using namespace vx::db;

namespace {

// Replaces the shared service clock so that Now() inside SQL yields a known instant; tickCount()
// is always 0, and doEvents() and pause() do nothing.
class FixedClock : public vx::IClock {
public:
    explicit FixedClock(QDateTime t) : t_(std::move(t)) {}
    QDateTime now() const override { return t_; }
    qint64 tickCount() const override { return 0; }
    void doEvents() override {}
    void pause(int) override {}

private:
    // The instant returned by every now() call, milliseconds included.
    QDateTime t_;
};

// Runs f and returns the class of the vx::Error it throws. If f returns normally, the test is
// marked failed and the Other returned afterwards carries no meaning.
vx::ErrorClass classOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vx::Error& e) {
        return e.errorClass();
    }
    ADD_FAILURE() << "no error";
    return vx::ErrorClass::Other;
}

// Each test gets its own temporary folder holding one database that SetUp creates, opens on cn and
// fills with a single row.
class JetFile : public testing::Test {
protected:
    QTemporaryDir dir;
    // Members are built in declaration order, so dir exists before its filePath() is taken here.
    QString path = dir.filePath("VXDataBase.mdb");
    // Declared after dir, so cn is destroyed before the temporary folder and its files are
    // removed.
    Connection cn;

    void SetUp() override {
        createJetDatabase(path, "clave'1");
        openAs(cn, "clave'1");
        // Both kinds of Yes/No column (YESNO and BIT) are created so the tests can read each back.
        cn.execute("CREATE TABLE TBL_ALUMNOS (usu_ide TEXT(6), usu_fec_alta DATETIME, "
                   "usu_FechaVigencia DATETIME, Sesion YESNO, usu_aut BIT)");
        // The single row has alta 2023-12-31 08:30, FechaVigencia NULL, Sesion true and usu_aut
        // false.
        cn.execute("INSERT INTO TBL_ALUMNOS VALUES (?, ?, NULL, ?, ?)",
                   {"E00001", QDateTime(QDate(2023, 12, 31), QTime(8, 30)), true, false});
    }

    // Every open in these tests goes through here with the same one-second timeout; the mode
    // defaults to shared, and only the exclusive test passes another.
    void openAs(Connection& c, const QString& password, int mode = adModeShareDenyNone) {
        c.setConnectionString(jetConnectionString(path, password));
        c.setMode(mode);
        c.setConnectionTimeout(1);
        c.open();
    }

    // Looked up again on each call, so it follows cn across close and reopen and reaches the calls
    // only this engine has: table properties, export and rekey.
    SqlCipherEngine& engine() { return *dynamic_cast<SqlCipherEngine*>(cn.engine()); }
};

TEST_F(JetFile, DatePlusNumberAddsDaysAndYesNoIsStoredAsMinusOne) {
    // Adding a number to a date adds days. For example, 2023-12-31 08:30 + 365 gives 2024-12-30
    // 08:30, not the 31st, because 2024 has 29 February; the time of day is kept.
    cn.execute("UPDATE TBL_ALUMNOS SET usu_FechaVigencia = [usu_fec_alta]+?, Sesion = ? WHERE "
               "usu_ide= ?;",
               {365, false, "E00001"});
    Recordset rs = cn.execute("SELECT usu_FechaVigencia, Sesion, usu_aut, Sesion + 0 AS raw "
                              "FROM TBL_ALUMNOS");
    EXPECT_EQ(rs["usu_FechaVigencia"].toDateTime(), QDateTime(QDate(2024, 12, 30), QTime(8, 30)));
    EXPECT_FALSE(rs["Sesion"].toBool());
    // A BIT column must come back typed as bool, not as a number.
    EXPECT_EQ(rs["usu_aut"].variant().typeId(), QMetaType::Bool);

    // The SQL literal True is stored like a bound true.
    cn.execute("UPDATE TBL_ALUMNOS SET Sesion = True");
    // Filtering with a bound true must match the row written with the literal. Adding 0 exposes
    // the stored number, which must be -1 rather than 1.
    rs = cn.execute("SELECT Sesion + 0 AS raw FROM TBL_ALUMNOS WHERE Sesion = ?", {true});
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs["raw"].toInt(), -1);
}

TEST_F(JetFile, NowIsTheClockOfThisComputerToTheSecond) {
    auto& clock = vx::services().clock;
    const auto saved = clock;
    // The fixed instant has 450 ms; Now() must drop them and store 07:08:09, as the check below
    // expects.
    clock = std::make_shared<FixedClock>(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 450)));
    cn.execute("CREATE TABLE TBL_GETDATE (id LONG, vGETDATE DATETIME)");
    // The insert leaves vGETDATE NULL, so the only value it can hold afterwards comes from the
    // update's Now().
    cn.execute("INSERT INTO TBL_GETDATE (id) VALUES (1)");
    cn.execute("UPDATE TBL_GETDATE SET vGETDATE = Now();");
    const QDateTime stored = cn.execute("SELECT * FROM TBL_GETDATE;")["vGETDATE"].toDateTime();
    // The previous clock is put back before the check, so a failed expectation does not leave the
    // fixed clock in place for later tests.
    clock = saved;
    EXPECT_EQ(stored, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
}

// The fixture's shared connection is closed first and reopened exclusive. A second open is then
// refused as Locked, and the same Connection object opens normally once the exclusive one is
// closed.
TEST_F(JetFile, ExclusiveModeKeepsOthersOut) {
    cn.close();
    openAs(cn, "clave'1", adModeShareExclusive);
    Connection other;
    EXPECT_EQ(classOf([&] { openAs(other, "clave'1"); }), vx::ErrorClass::Locked);
    cn.close();
    openAs(other, "clave'1");
    EXPECT_TRUE(other.isOpen());
}

TEST_F(JetFile, TablePropertiesPersistAndStayOutOfTheTableList) {
    // A property never set yields an empty result rather than an error.
    EXPECT_FALSE(engine().tableProperty("TBL_ALUMNOS", "Description"));
    engine().setTableProperty("TBL_ALUMNOS", "Description", "5");
    engine().setTableProperty("TBL_ALUMNOS", "Description", "Ordinal", "usu_ide");
    // Same table and property name in other letter case: the value is replaced, not added beside
    // the first.
    engine().setTableProperty("tbl_alumnos", "description", "6");  // replaces, any case
    cn.close();
    // Reopening proves the properties were written to the file, not only held by the connection.
    openAs(cn, "clave'1");
    EXPECT_EQ(engine().tableProperty("TBL_ALUMNOS", "Description"), "6");
    EXPECT_EQ(engine().tableProperty("TBL_ALUMNOS", "Description", "USU_IDE"), "Ordinal");
    EXPECT_FALSE(engine().tableProperty("TBL_OTRA", "Description"));
    // Whatever holds the properties inside the file is not reported as a table.
    EXPECT_EQ(engine().tables(), QStringList{"TBL_ALUMNOS"});
}

TEST_F(JetFile, ExportMakesAnIndependentCopyWithItsOwnPassword) {
    const QString copy = dir.filePath("copia.vxx");
    engine().setTableProperty("TBL_ALUMNOS", "Description", "3");
    engine().exportTo(copy, "otra");
    EXPECT_THROW(engine().exportTo(copy, "otra"), vx::Error);  // never over an existing file

    Connection c;
    c.setConnectionString(jetConnectionString(copy, "otra"));
    c.open();
    EXPECT_EQ(c.execute("SELECT usu_ide FROM TBL_ALUMNOS")["usu_ide"].toString(), "E00001");
    EXPECT_EQ(dynamic_cast<SqlCipherEngine*>(c.engine())->tableProperty("TBL_ALUMNOS", "Description"),
              "3");
    c.close();
    // The source file's password is refused on the copy as WrongPassword, not as damage.
    c.setConnectionString(jetConnectionString(copy, "clave'1"));
    EXPECT_EQ(classOf([&] { c.open(); }), vx::ErrorClass::WrongPassword);
}

TEST_F(JetFile, RekeyChangesThePassword) {
    // The password is changed on the open connection; cn is closed before a fresh connection tries
    // both passwords.
    engine().rekey("nueva");
    cn.close();
    Connection c;
    EXPECT_EQ(classOf([&] { openAs(c, "clave'1"); }), vx::ErrorClass::WrongPassword);
    openAs(c, "nueva");
    EXPECT_EQ(c.execute("SELECT COUNT(*) AS n FROM TBL_ALUMNOS")["n"].toInt(), 1);
}

TEST_F(JetFile, ConnectionToARemovedFileIsStale) {
    // The file disappears under an open connection: the next statement fails as InvalidPath, while
    // a fresh open fails as FileNotFound.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(classOf([&] { cn.execute("SELECT usu_ide FROM TBL_ALUMNOS"); }),
              vx::ErrorClass::InvalidPath);
    cn.close();
    EXPECT_EQ(classOf([&] { openAs(cn, "clave'1"); }), vx::ErrorClass::FileNotFound);
    EXPECT_FALSE(QFile::exists(path));  // opening never creates the file
}

// The installed station lies in a folder its users cannot add files to or delete from: a
// journal found beside the file is the one every write uses, and it stays. Without one,
// nothing is left behind.
TEST_F(JetFile, AJournalFoundBesideTheFileStaysThroughEveryWrite) {
    // The fixture connection is closed so that only the loop's connection touches the file and
    // journal.
    cn.close();
    const QString journal = path + "-journal";
    // Returns the journal's inode, or 0 when it does not exist. An unchanged inode means the same
    // file was kept, not deleted and created again.
    auto inode = [&] {
        struct stat st {};
        return ::lstat(QFile::encodeName(journal).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    // First pass: with no journal, before is 0 and must still be 0 after two writes, so nothing is
    // left behind. Second pass: an empty journal made here must keep its inode and end with size
    // 0.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "journal present" : "no journal");
        if (present) {
            QFile f(journal);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const ino_t before = inode();
        Connection c;
        openAs(c, "clave'1");
        // Binding present makes each pass write a different value, so every pass really writes.
        c.execute("UPDATE TBL_ALUMNOS SET Sesion = ?", {present});
        // Distinct ids keep the two passes' inserted rows apart.
        c.execute("INSERT INTO TBL_ALUMNOS (usu_ide) VALUES (?)", {present ? "E00002" : "E00003"});
        EXPECT_EQ(inode(), before);
        if (present) {
            EXPECT_EQ(QFileInfo(journal).size(), 0);
        }
        c.close();
    }
}

TEST_F(JetFile, OpenStateFollowsAdoRules) {
    EXPECT_EQ(cn.state(), adStateOpen);
    // While open, both a second open() and a change of connection string throw.
    EXPECT_THROW(cn.open(), vx::Error);
    EXPECT_THROW(cn.setConnectionString("x"), vx::Error);
    EXPECT_EQ(cn.provider(), Provider::Jet);
    Connection none;
    // An unknown provider fails at open() and leaves the state closed.
    none.setConnectionString("Provider=Desconocido;Data Source=x");
    EXPECT_THROW(none.open(), vx::Error);
    EXPECT_EQ(none.state(), adStateClosed);
}

}  // namespace
