#pragma once
// A failure reported by a lower layer. Procedure scopes catch it, log it with the
// step in progress and leave; the logic branches on the class, never on raw texts
// of the engine in use.
#include <QByteArray>
#include <QString>
#include <exception>

namespace vx {

enum class ErrorClass {
    Other,
    Locked,          // file in use / under maintenance
    Damaged,         // not a database, inconsistent state
    TooManyUsers,
    ReadOnlyFolder,  // the database or its folder cannot be written
    FileNotFound,
    InvalidPath,     // bad path, disk or network error
    WrongPassword,   // the file refused the database password
    LoginFailed,     // the server refused the login
    Unreachable,     // the server could not be reached
};

// Error numbers shared with the rest of the platform.
namespace err {
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int TypeMismatch = 13;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIOError = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidUseOfNull = 94;
}  // namespace err

class Error : public std::exception {
public:
    Error(int number, QString text, ErrorClass cls = ErrorClass::Other)
        : number_(number), text_(std::move(text)), class_(cls), utf8_(text_.toUtf8()) {}

    int number() const { return number_; }
    const QString& text() const { return text_; }
    ErrorClass errorClass() const { return class_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    int number_;
    QString text_;
    ErrorClass class_;
    QByteArray utf8_;
};

}  // namespace vx
