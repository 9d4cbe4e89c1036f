#pragma once
// Test doubles for every OS facility and for the dialogs, plus RAII helpers that
// install them, point the application folder at a temporary folder and give the
// settings known values. Every subsystem's tests build on these.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QQueue>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <memory>

#include "core/Dialogs.h"
#include "platform/Services.h"

namespace vx::test {

// A clock the test sets. pause() returns at once but moves now() and tickCount()
// on by the pause, so time-outs and waits are exercised without waiting.
class FakeClock : public IClock {
public:
    FakeClock();
    QDateTime now() const override { return now_; }
    qint64 tickCount() const override { return tick_; }
    void doEvents() override;
    void pause(int ms) override;

    void setNow(const QDateTime& now) { now_ = now; }
    void setTickCount(qint64 tick) { tick_ = tick; }
    void advance(qint64 ms);

    // Runs at every doEvents()/pause(): lets a test act "while the program waits"
    // (press a button, change a file). Pending Qt events run too when an
    // application object exists, unless processQtEvents is false.
    std::function<void()> onDoEvents;
    bool processQtEvents = true;

    int doEventsCalls = 0;
    QList<int> pauses;

private:
    QDateTime now_;
    qint64 tick_ = 1000;
};

class FakeIdentity : public IIdentity {
public:
    QString userName() const override { return user; }
    QString computerName() const override { return computer; }
    QString workstationTag() const override { return tag; }
    bool isAdministrator() const override { return administrator; }

    QString user = QStringLiteral("alumno");
    QString computer = QStringLiteral("AULA-PC01");
    QString tag = QStringLiteral("0f3c9a7e21d84b6c9e5a1d2f3b4c5d6e");
    bool administrator = false;
};

class FakeNetwork : public INetwork {
public:
    bool isNetworkAlive() const override;
    bool checkConnection(const QString& url, int timeoutMs) const override;

    bool alive = true;
    bool reachable = true;  // answer of checkConnection

    mutable int aliveCalls = 0;
    mutable int checkCalls = 0;
    mutable QString lastCheckedUrl;
    mutable int lastTimeoutMs = 0;
};

struct ShellCall {
    QString program;
    QString parameters;
    QString workingFolder;
    bool fromDescriptor = false;  // executeOpenFile
    QByteArray started;           // then: the content read through the descriptor
};

class FakeShell : public IShell {
public:
    bool execute(const QString& program, const QString& parameters, const QString& workingFolder) override;
    bool executeOpenFile(int fd, const QString& program, const QString& parameters) override;

    // Runs when a descriptor is about to be started, after the caller's checks (a test
    // swaps the file on disk there).
    std::function<void()> beforeStart;

    bool result = true;
    QList<ShellCall> calls;
};

class FakeDrives : public IDrives {
public:
    QList<DriveInfo> drives() const override { return list; }
    // The listed drive with the longest root containing path; an empty DriveInfo
    // (root "") when none does.
    DriveInfo driveOf(const QString& path) const override;
    // Local unless the path lies on a network drive of the list; a path on no
    // listed drive answers unknownIsLocal.
    bool isLocalPath(const QString& path) const override;

    QList<DriveInfo> list;
    bool unknownIsLocal = true;
};

class FakeSecretStore : public ISecretStore {
public:
    bool write(const QString& key, const QString& secret) override;
    QString read(const QString& key) const override { return values.value(key); }
    bool remove(const QString& key) override;

    QHash<QString, QString> values;
    bool failWrites = false;
};

struct ShownBox {
    QString text;
    QString title;
    int style = 0;
    int answer = vbOK;
    bool defaulted = false;  // no scripted answer was left: the default button answered
};

struct FolderRequest {
    QString caption;
    QString startFolder;
    QString answer;
    bool defaulted = false;  // no scripted folder was left: answered as cancelled ("")
};

// Records every message box in order and answers from a queue the test fills.
// An empty queue answers the default button of the style, as pressing Enter would.
class ScriptedDialogs : public IDialogs {
public:
    int msgBox(const QString& text, const QString& title, int style) override;
    QString browseForFolder(const QString& caption, const QString& startFolder) override;

    void setNextAnswer(int answer) { answers.enqueue(answer); }
    void pushAnswers(std::initializer_list<int> list);
    void pushFolders(std::initializer_list<QString> list);

    const ShownBox& lastBox() const { return boxes.last(); }
    QStringList texts() const;
    void clear();

    // Runs when a box is shown, before it is answered (the program is blocked there).
    std::function<void(const ShownBox&)> onBox;

    QQueue<int> answers;
    QQueue<QString> folders;
    QList<ShownBox> boxes;
    QList<FolderRequest> folderRequests;
};

// The answer the default button gives for a style value.
int defaultAnswer(int style);

// Installs a fresh fake for every member of services() and puts the previous set
// back when it goes out of scope.
class ScopedFakeServices {
public:
    ScopedFakeServices();
    ~ScopedFakeServices();
    ScopedFakeServices(const ScopedFakeServices&) = delete;
    ScopedFakeServices& operator=(const ScopedFakeServices&) = delete;

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeIdentity> identity = std::make_shared<FakeIdentity>();
    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
    std::shared_ptr<FakeDrives> drives = std::make_shared<FakeDrives>();
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();

private:
    Services previous_;
};

// A temporary folder that stands in for the application folder while it lives.
class TempAppFolder {
public:
    explicit TempAppFolder(bool withDatabaseFolder = true);
    ~TempAppFolder();
    TempAppFolder(const TempAppFolder&) = delete;
    TempAppFolder& operator=(const TempAppFolder&) = delete;

    QString path() const;
    QString databaseFolder() const;  // path() + "/Base de datos" (may not exist)
    QString filePath(const QString& relative) const;
    bool writeFile(const QString& relative, const QByteArray& bytes) const;  // creates folders
    QByteArray readFile(const QString& relative) const;                      // empty when absent

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Gives Settings::instance() the values of the shipped settings file, with single
// values replaced by overrides, and empties the settings again at the end.
class TestSettings {
public:
    explicit TestSettings(const QHash<QString, QString>& overrides = {});
    ~TestSettings();
    TestSettings(const TestSettings&) = delete;
    TestSettings& operator=(const TestSettings&) = delete;

    void set(const QString& key, const QString& value);
};

// Loads the shipped values plus overrides into Settings::instance() (no restore).
void applyTestSettings(const QHash<QString, QString>& overrides = {});

}  // namespace vx::test
