#pragma once
// Accounts of a platform database (a Local file or a Cloud institution database).
// Every kind of user has its row in TBL_ALUMNOS, where the login looks users up;
// teachers also have one in TBL_PROFESORES (their colour scheme), coordinators in
// TBL_COORDINADORES, and the built-in coordinator C00001 in TBL_ADMINISTRADORES too.
#include <QList>
#include <QString>
#include <QStringList>

namespace vx::db {
class Connection;
}

namespace vxadmin {

enum class UserKind { Student, Teacher, Coordinator };

// "student"/"alumno"/"E", "teacher"/"profesor"/"P", "coordinator"/"coordinador"/"C";
// false for anything else.
bool parseUserKind(const QString& text, UserKind* kind);
QChar kindLetter(UserKind kind);  // first letter of the kind's user IDs
QString kindName(UserKind kind);

struct UserSpec {
    UserKind kind = UserKind::Student;
    QString id;        // empty: the next free ID of the kind
    QString login;     // usu_usu
    QString password;  // usu_con: data, never printed or logged
    QString name;
    QString surname;
    QString email;
    bool confirmed = false;  // the user has confirmed the profile (no form at first login)
    QString origin;          // "<file>:<line>" for users read from a file, for messages
};

// Why plan cannot be stored as it is, or an empty text. The login trims what is
// typed and drops "'", "*" and "=", so a login name or password that holds them
// could never be typed back.
QString userProblem(const UserSpec& plan);

// Reads a users file: a header line naming the columns (kind, login, password,
// name; optional id, surname, email, confirmed), then one user per line. Comma or
// semicolon separated, fields may be quoted ("" inside quotes is one quote), UTF-8.
// Throws AdminError "<file>:<line>: <problem>" for the first bad line.
QList<UserSpec> readUsersCsv(const QString& path);

// Adds the users to the institution of the open database in one transaction:
// either all of them are stored or none. Missing IDs get the next free number of
// their kind (C00001 and P00001 are kept for the built-in accounts unless asked for
// by name). Throws AdminError on a duplicate ID or login name (also within users).
// Returns the IDs, in the order of users.
QStringList addUsers(vx::db::Connection& db, const QList<UserSpec>& users);

}  // namespace vxadmin
