/*
 * Test doubles for the font and library tests: the recording dialog and shell classes store each
 * call in order for later comparison, ScopedEnv changes one environment variable for the life of a
 * scope and restores it, and the free helpers write, read and list files. Tests install the
 * doubles through services() and put the saved services back in TearDown.
 */
#pragma once
// Small doubles for the library and font tests: recorded message boxes and shell
// commands, a temporary environment variable, file helpers.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <optional>

#include "core/Dialogs.h"
#include "platform/Services.h"

namespace {

struct Box {
    QString text;
    QString title;
    int style = 0;
};

class RecordingDialogs : public vx::IDialogs {
public:
    QList<Box> boxes;
    // Each box is recorded and answered with vbOK.
    int msgBox(const QString& text, const QString& title, int style) override {
        boxes.append({text, title, style});
        return vx::vbOK;
    }
    QString browseForFolder(const QString&, const QString&) override { return QString(); }
};

class RecordingShell : public vx::IShell {
public:
    QList<QStringList> calls;  // program, parameters
    // Returned by execute; a test sets it false to make every command report a failed start, while
    // the call is still recorded.
    bool starts = true;
    bool execute(const QString& program, const QString& parameters, const QString&) override {
        calls.append({program, parameters});
        return starts;
    }
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name) {
        // The old value is copied before qputenv runs, since changing the environment may
        // invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = QByteArray(old);
        // A null QString unsets the variable; an empty but non-null one would set it to empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<QByteArray> old_;
};

inline void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as empty, which lets tests tell absence apart from
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList entries(const QString& folder) {
    // Sorted by name with letter case respected, so upper case comes first: Grid.OCX sorts before
    // comp.dll.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder on PATH holding a stand-in fc-cache, so tests do not depend on fontconfig.
inline QString makeFakeFcCache(const QString& binFolder) {
    const QString path = binFolder + "/fc-cache";
    writeFile(path, "#!/bin/sh\nexit 0\n");
    // The execute bits make the script runnable when it is looked up on PATH.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                    QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    return path;
}

}  // namespace
