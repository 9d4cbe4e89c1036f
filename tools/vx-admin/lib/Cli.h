#pragma once
// Shared pieces of vx-admin's commands: output streams, exit statuses and argument
// parsing. Every command is one function taking its name and its own arguments.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>
#include <initializer_list>

namespace vxadmin::cli {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

QTextStream& out();
QTextStream& err();

// Parses a command's arguments; false (after telling why) when they do not fit.
// "--help" prints the command's usage and makes the command return kOk.
bool parse(QCommandLineParser& parser, const QString& name, const QStringList& args, int positionals, int* exitCode);

// Every listed option must have a value; false (after telling which) when one is missing.
bool requireOptions(const QCommandLineParser& parser, const QString& name,
                    std::initializer_list<const QCommandLineOption*> options, int* exitCode);

// kOk, or kFailed after printing "<name>: <error>".
int finish(bool ok, const QString& name, const QString& error);

}  // namespace vxadmin::cli
