// Users files and the rules of adding users, on a real Local database.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "AdminError.h"
#include "AdminRun.h"
#include "InstallSettings.h"
#include "Platform.h"
#include "Users.h"
#include "db/Connection.h"
#include "platform/Settings.h"

namespace vx::test {
namespace {

using vxadmin::AdminError;
using vxadmin::UserKind;
using vxadmin::UserSpec;

class UsersFile : public ::testing::Test {
protected:
    // Writes the text to u.csv in the temporary folder and parses it. A parse error is thrown as
    // AdminError.
    QList<UserSpec> read(const QByteArray& text) {
        const QString path = dir.filePath("u.csv");
        EXPECT_TRUE(writeText(path, text));
        return vxadmin::readUsersCsv(path);
    }
    QString failure(const QByteArray& text) {
        try {
            read(text);
        } catch (const AdminError& e) {
            // The message starts with the file's path, and cutting that length leaves the rest.
            // For example, "/tmp/x/u.csv:3: ..." becomes ":3: ...".
            return e.message().mid(dir.filePath("u.csv").size());
        }
        // A marker, so a missing failure shows up in the failed startsWith message.
        return QStringLiteral("(no failure)");
    }
    QTemporaryDir dir;
};

TEST_F(UsersFile, ReadsQuotedFieldsSemicolonsByteOrderMarkAndWindowsLineEnds) {
    // Covers a byte order mark, semicolon separators, a capitalised header, a quoted field with
    // doubled quotes, CRLF line ends and a blank line.
    const QList<UserSpec> users = read(
        "\xEF\xBB\xBF"
        "Kind;Login;Password;Name;Surname;Email;Id;Confirmed\r\n"
        "Profesor;pgil;Clave 1;Pablo;\"Gil; \"\"el sabio\"\"\";p@x.example;p00007;sí\r\n"
        "\r\n"
        "student;  ana  ;C2;Ana;;;;\r\n");
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].kind, UserKind::Teacher);
    EXPECT_EQ(users[0].password, "Clave 1");
    // A doubled quote inside a quoted field reads as one quote, and the semicolon stays in the
    // field.
    EXPECT_EQ(users[0].surname, "Gil; \"el sabio\"");
    // The ID given as p00007 is stored uppercased.
    EXPECT_EQ(users[0].id, "P00007");
    EXPECT_TRUE(users[0].confirmed);
    EXPECT_TRUE(users[0].origin.endsWith(":2"));
    EXPECT_EQ(users[1].kind, UserKind::Student);
    EXPECT_EQ(users[1].login, "ana") << "unquoted fields are trimmed";
    // An empty Confirmed field reads as not confirmed.
    EXPECT_FALSE(users[1].confirmed);
    EXPECT_TRUE(users[1].origin.endsWith(":4"));
}

TEST_F(UsersFile, TheFirstBadLineIsNamedWithItsProblem) {
    const QByteArray header = "kind,login,password,name,id\n";
    const QByteArray good = "alumno,a,Clave-1,A,\n";
    struct Case {
        QByteArray text;
        const char* failure;
    };
    // Each expected message is matched as a prefix, since some messages continue with more detail.
    const Case cases[] = {
        {"", ": el archivo está vacío"},
        {"kind,login,password\n", ":1: falta la columna 'name'"},
        {"kind,login,password,name,edad\n", ":1: columna desconocida 'edad'"},
        {header + good + "alumno,b,Clave-2\n", ":3: 3 campos y el encabezado nombra 5"},
        {header + good + "alumno,\"b,Clave-2,B,\n", ":3: comillas sin cerrar"},
        {header + good + "director,b,Clave-2,B,\n", ":3: tipo desconocido 'director'"},
        {header + good + "alumno,b,Clave-2,B,P00002\n", ":3: el ID de usuario P00002 no empieza con E"},
        {header + good + "alumno,b,Clave-2,B,E0002\n", ":3: el ID de usuario 'E0002' no es una letra"},
        {header + good + "alumno,b,Cla=ve,B,\n", ":3: la contraseña contiene"},
        {header + good + "alumno,b,,B,\n", ":3: la contraseña está vacía"},
        {header + good + "alumno,b,Clave-2,,\n", ":3: el nombre está vacío"},
        {header + good + "alumno,b,123456789012345678901,B,\n", ":3: la contraseña tiene más de 20"},
        {header + good + "alumno,\" b\",Clave-2,B,\n", ":3: el nombre de usuario empieza o termina"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // failure is called a second time only to print the actual message.
        EXPECT_TRUE(failure(c.text).startsWith(QString::fromUtf8(c.failure))) << failure(c.text).toStdString();
    }
}

class UsersInDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        password = vxadmin::InstallSettings::defaults().value(setting::JetPassword);
        // A fresh Local platform for institution I00005. The 30 reappears as the membership length
        // checked below.
        vxadmin::createLocalPlatform(dir.path(), {"I00005", "00AB", "Escuela", 30}, password, password, false);
        vxadmin::openLocalPlatform(db, vxadmin::platformFile(dir.path()), password);
    }
    // Builds a user whose password is "Clave-" plus the login and whose name is the login. An
    // empty ID leaves the numbering to addUsers.
    static UserSpec user(UserKind kind, const QString& login, const QString& id = {}) {
        UserSpec u;
        u.kind = kind;
        u.login = login;
        u.password = "Clave-" + login;
        u.name = login;
        u.id = id;
        return u;
    }
    // Stored IDs in ascending order.
    QStringList ids() {
        QStringList out;
        for (auto rs = db.execute("SELECT usu_ide FROM TBL_ALUMNOS ORDER BY usu_ide"); !rs.eof(); rs.moveNext())
            out << rs["usu_ide"].text();
        return out;
    }
    QTemporaryDir dir;
    QString password;
    db::Connection db;
};

TEST_F(UsersInDatabase, NumberingKeepsTheBuiltInAccountsAndNamedIdsFree) {
    const QStringList given = vxadmin::addUsers(
        db, {user(UserKind::Teacher, "p1"), user(UserKind::Student, "e1"), user(UserKind::Student, "e3", "E00001"),
             user(UserKind::Coordinator, "c1"), user(UserKind::Coordinator, "admin", "C00001")});
    // IDs come back in input order. Numbered teachers and coordinators start at 2, leaving 1 for
    // the built-in account, which can still be claimed by name. e1 gets E00002 because e3 names
    // E00001 in the same batch.
    EXPECT_EQ(given, (QStringList{"P00002", "E00002", "E00001", "C00002", "C00001"}));
    // A later batch continues the numbering: p2 gets P00003, and P00001 can still be claimed by
    // name.
    EXPECT_EQ(vxadmin::addUsers(db, {user(UserKind::Teacher, "p2"), user(UserKind::Teacher, "p0", "P00001")}),
              (QStringList{"P00003", "P00001"}));

    // A student's membership runs for the institution's days from registration.
    auto rs = db.execute("SELECT usu_fec_alta, usu_FechaVigencia, usu_ins_ide FROM TBL_ALUMNOS WHERE usu_ide = 'E00002'");
    EXPECT_EQ(rs["usu_fec_alta"].toDateTime().daysTo(rs["usu_FechaVigencia"].toDateTime()), 30);
    EXPECT_EQ(rs["usu_ins_ide"].text(), "I00005");
}

TEST_F(UsersInDatabase, ADuplicateAnywhereInABatchStoresNone) {
    // ana is stored as E00001.
    vxadmin::addUsers(db, {user(UserKind::Student, "ana")});
    // In order, the clashes are: a login differing only in case from a stored one, one login for
    // two kinds, one ID named twice in a batch, and an ID already stored.
    const QList<QList<UserSpec>> batches = {
        {user(UserKind::Student, "b1"), user(UserKind::Student, "ANA")},
        {user(UserKind::Student, "b1"), user(UserKind::Teacher, "b1")},
        {user(UserKind::Student, "b1", "E00009"), user(UserKind::Student, "b2", "E00009")},
        {user(UserKind::Student, "b1"), user(UserKind::Student, "b2", "E00001")},
    };
    for (const auto& batch : batches) {
        EXPECT_THROW(vxadmin::addUsers(db, batch), AdminError);
        // After each refused batch only ana's E00001 remains, so b1 was not stored even when it
        // came first.
        EXPECT_EQ(ids(), QStringList{"E00001"});
    }
}

}  // namespace
}  // namespace vx::test
