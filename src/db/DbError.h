#pragma once
// Error numbers of the data access layer. They follow the numbers the platform's
// data providers used, so that error-log records read the same; the engine's own
// code always travels in the text as well.
#include <QString>

#include "platform/Error.h"

namespace vx::db {

namespace dberr {
inline constexpr int Overflow = 6;
inline constexpr int StatementFailed = -2147217900;  // errors in the command text
inline constexpr int ProviderFailed = -2147467259;   // unspecified provider failure
inline constexpr int ItemNotFound = 3265;            // no field with that name or ordinal
inline constexpr int NoCurrentRecord = 3021;         // BOF or EOF
inline constexpr int ObjectClosed = 3704;            // operation on a closed object
inline constexpr int ObjectOpen = 3705;              // operation on an open object
inline constexpr int FileNotFound = 3024;
inline constexpr int FileInUse = 3045;               // locked by another user
inline constexpr int ResourcesExceeded = 3035;       // too many open files or users
inline constexpr int InvalidPath = 3044;
inline constexpr int DiskOrNetwork = 3043;
inline constexpr int WrongPassword = 3031;
inline constexpr int ReadOnly = 3051;
inline constexpr int Unrecognized = 3343;            // not a database / damaged
inline constexpr int LoginFailed = 18456;
inline constexpr int ServerUnreachable = 17;
inline constexpr int RouteRefused = 10061;           // a server route that is not taken: nothing was sent
inline constexpr int FileAlreadyExists = 58;
}  // namespace dberr

// Shorthand for throwing a classified failure.
[[noreturn]] void fail(int number, const QString& text, ErrorClass cls = ErrorClass::Other);

}  // namespace vx::db
