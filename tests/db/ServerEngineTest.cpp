// What only the server engine does: the server clock, refused logins, a server that
// is down or drops the line, and the limit on sessions.
#include <gtest/gtest.h>

#include "QtPrinters.h"
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QThread>

#include "PgServer.h"
#include "db/Connection.h"
#include "platform/Error.h"

using namespace vx::db;
using vx::ErrorClass;

namespace {

// Returns the vx::Error f throws. If f succeeds, the test is marked failed and an Error with
// number 0 and empty text is returned.
vx::Error errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vx::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return vx::Error(0, "");
}

// Each test gets its own PgServer, built in SetUp after VX_REQUIRE_PG, with cn already open on it.
class Server : public testing::Test {
protected:
    std::unique_ptr<vx::test::PgServer> server;
    // Declared after server, so cn is destroyed before the server it is connected to.
    Connection cn;

    void SetUp() override {
        VX_REQUIRE_PG();
        server = std::make_unique<vx::test::PgServer>("Km@Prueba9");
        open(cn, server->connectionString());
    }

    // Shared by every open in these tests, with a two-second timeout.
    static void open(Connection& c, const QString& cs) {
        c.setConnectionString(cs);
        c.setMode(adModeShareDenyNone);
        c.setConnectionTimeout(2);
        c.open();
    }
};

TEST_F(Server, ServerClockInTheDayMonthYearSession) {
    // Server time must fall within two seconds either side of the test's own clock.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    // The session-setting batch and getdate() are sent as one command text and must yield a single
    // row.
    Recordset rs = cn.execute("Set DateFormat dmy Select getdate()");
    ASSERT_FALSE(rs.eof());
    const QDateTime server = rs.field(0).toDateTime();
    EXPECT_GE(server, before);
    EXPECT_LE(server, QDateTime::currentDateTime().addSecs(2));

    // Day-month-year text, as the session promises, and the compact form.
    cn.execute("CREATE TABLE TBL_ALUMNOS (usu_ide VARCHAR(6), usu_fec_rec DATETIME)");
    // Read day-month-year, "05-03-2024" is 5 March 2024, the same day as the compact "20240305"
    // below; both rows must read back equal.
    cn.execute("INSERT INTO TBL_ALUMNOS VALUES (?, ?)", {"E00001", "05-03-2024"});
    cn.execute("INSERT INTO TBL_ALUMNOS VALUES (?, ?)", {"E00002", "20240305"});
    // ORDER BY usu_ide puts E00001 first, then E00002 after moveNext().
    rs = cn.execute("SELECT usu_fec_rec FROM TBL_ALUMNOS ORDER BY usu_ide");
    EXPECT_EQ(rs["usu_fec_rec"].toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    rs.moveNext();
    EXPECT_EQ(rs["usu_fec_rec"].toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
}

TEST_F(Server, RefusedLoginsSayLoginFailedForUser) {
    // The real password with a leading @, so the check below can show the supplied password is not
    // echoed in the error text.
    const QString wrongPassword =
        serverConnectionString(server->dataSource(), server->database(), "@Km@Prueba9");
    // Passes a name the server does not know where the other string passes server->database().
    const QString unknownRole = serverConnectionString(server->dataSource(), "esc_no_existe", "x");
    for (const QString& cs : {wrongPassword, unknownRole}) {
        Connection c;
        const vx::Error e = errorOf([&] { open(c, cs); });
        EXPECT_EQ(e.errorClass(), ErrorClass::LoginFailed) << e.text().toStdString();
        EXPECT_TRUE(e.text().toUpper().contains("LOGIN FAILED FOR USER")) << e.text().toStdString();
        EXPECT_FALSE(e.text().contains("@Km@Prueba9")) << "the password reached the text";
        EXPECT_FALSE(c.isOpen());
    }
}

TEST_F(Server, StoppedServerIsUnreachable) {
    Connection c;
    // A port from closedPort(), where the connect must fail as Unreachable rather than as a
    // refused login.
    const vx::Error e = errorOf([&] {
        open(c, serverConnectionString("127.0.0.1," + QString::number(vx::test::PgServer::closedPort()),
                                       server->database(), server->password()));
    });
    EXPECT_EQ(e.errorClass(), ErrorClass::Unreachable) << e.text().toStdString();
}

TEST_F(Server, DroppedSessionFailsTheLivenessQuery) {
    cn.execute("SELECT 1 AS uno");
    // Ends the server side of cn's session; the next statement must fail as Unreachable, and only
    // a close and fresh open recover.
    server->terminateConnections();
    const vx::Error e = errorOf([&] { cn.execute("SELECT 1 AS uno"); });
    EXPECT_EQ(e.errorClass(), ErrorClass::Unreachable) << e.text().toStdString();
    cn.close();
    open(cn, server->connectionString());  // a fresh open works again
    // The alias is written "uno" but read as "UNO".
    EXPECT_EQ(cn.execute("SELECT 1 AS uno")["UNO"].toInt(), 1);
}

TEST_F(Server, SessionLimitMeansTooManyUsers) {
    // With cn already holding the single allowed session, a second open is refused as
    // TooManyUsers.
    server->setConnectionLimit(1);
    Connection second;
    const vx::Error e = errorOf([&] { open(second, server->connectionString()); });
    EXPECT_EQ(e.errorClass(), ErrorClass::TooManyUsers) << e.text().toStdString();
}

TEST_F(Server, LockedRowsFailAfterTheTimeOut) {
    cn.execute("CREATE TABLE TBL_PARAMETROS (Entero3 INT)");
    cn.execute("INSERT INTO TBL_PARAMETROS VALUES (0)");
    Connection other;
    open(other, server->connectionString());
    // other holds the row lock in an open transaction. cn's update must fail as Locked, then
    // succeed on the one row once other rolls back.
    other.beginTrans();
    other.execute("UPDATE TBL_PARAMETROS SET Entero3 = 1");
    const vx::Error e = errorOf([&] { cn.execute("UPDATE TBL_PARAMETROS SET Entero3 = 2"); });
    EXPECT_EQ(e.errorClass(), ErrorClass::Locked) << e.text().toStdString();
    other.rollbackTrans();
    EXPECT_EQ(cn.execute("UPDATE TBL_PARAMETROS SET Entero3 = 2").recordsAffected(), 1);
}

}  // namespace

// A connect started in the background is what the next open() with the same settings
// gets, failure included; other settings or a close() let it go.
TEST_F(Server, BackgroundOpenIsTakenByTheMatchingOpen) {
    // A connection that starts its connect in the background with beginOpen(), then finishes it
    // with open().
    Connection c;
    c.setConnectionString(server->connectionString());
    c.setMode(adModeShareDenyNone);
    c.setConnectionTimeout(2);
    // The connect is under way but not finished, so isOpening() is true and isOpen() is false.
    c.beginOpen();
    EXPECT_TRUE(c.isOpening());
    EXPECT_FALSE(c.isOpen());
    // Once it had time to connect, no further session may start: open() must take it.
    QThread::msleep(500);
    // Two slots: cn and the background session fill them. If open() started a new session instead
    // of taking the background one, it would be refused.
    server->setConnectionLimit(2);
    c.open();
    EXPECT_TRUE(c.isOpen());
    EXPECT_FALSE(c.isOpening());
    EXPECT_EQ(c.execute("SELECT 1 AS uno")["UNO"].toInt(), 1);
    Connection third;
    // A third open is refused, showing only two sessions exist.
    EXPECT_EQ(errorOf([&] { open(third, server->connectionString()); }).errorClass(), ErrorClass::TooManyUsers);
}

TEST_F(Server, BackgroundOpenFailureSurfacesAtOpen) {
    const QString wrongPassword = serverConnectionString(server->dataSource(), server->database(), "otra");
    Connection c;
    c.setConnectionString(wrongPassword);
    c.beginOpen();
    // The background attempt's login failure is raised by open(), after which the connection is
    // neither open nor opening.
    const vx::Error e = errorOf([&] { c.open(); });
    EXPECT_EQ(e.errorClass(), ErrorClass::LoginFailed) << e.text().toStdString();
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(c.isOpening());

    // Other settings by the time of open(): the background result is dropped.
    c.beginOpen();
    // The string changes after beginOpen(), so open() drops the background result and connects
    // with the new, correct string.
    c.setConnectionString(server->connectionString());
    c.open();
    EXPECT_EQ(c.execute("SELECT 1 AS uno")["UNO"].toInt(), 1);

    // close() drops a connect still under way.
    Connection d;
    d.setConnectionString(server->connectionString());
    d.beginOpen();
    // close() while opening leaves nothing open, and execute() then throws.
    d.close();
    EXPECT_FALSE(d.isOpening());
    EXPECT_FALSE(d.isOpen());
    EXPECT_THROW(d.execute("SELECT 1 AS uno"), vx::Error);
}
