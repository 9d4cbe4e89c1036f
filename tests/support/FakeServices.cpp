/*
 * Implements the fakes. The clock moves only when a test or a pause moves it; the network, shell
 * and secret store answer from public fields and record each call; the drives answer from a list;
 * and the dialogs answer from queues, falling back to each style's default button.
 * ScopedFakeServices swaps these fakes into services() and back, TempAppFolder swaps the
 * application folder, and TestSettings loads the shipped settings file into Settings::instance().
 * On destruction each one restores or empties what it changed.
 */
#include "FakeServices.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/AppPaths.h"
#include "platform/Settings.h"

namespace vx::test {

// ---- clock

FakeClock::FakeClock() : now_(QDate(2024, 3, 5), QTime(9, 30, 15)) {}

void FakeClock::doEvents() {
    ++doEventsCalls;
    // Pending Qt events run only when an application object exists, so tests without one still
    // work; the test's hook runs after them.
    if (processQtEvents && QCoreApplication::instance()) QCoreApplication::processEvents();
    if (onDoEvents) onDoEvents();
}

// Returns at once: the pause is recorded, both clocks move on by it, and doEvents() runs as a real
// wait would let events through.
void FakeClock::pause(int ms) {
    pauses.append(ms);
    advance(ms);
    doEvents();
}

void FakeClock::advance(qint64 ms) {
    tick_ += ms;
    // Both clocks move together: advance(1500) adds 1500 to tickCount() and 1.5 seconds to now().
    now_ = now_.addMSecs(ms);
}

// ---- network

bool FakeNetwork::isNetworkAlive() const {
    ++aliveCalls;
    return alive;
}

bool FakeNetwork::checkConnection(const QString& url, int timeoutMs) const {
    ++checkCalls;
    lastCheckedUrl = url;
    lastTimeoutMs = timeoutMs;
    return reachable;
}

// ---- shell

bool FakeShell::execute(const QString& program, const QString& parameters, const QString& workingFolder) {
    calls.append({program, parameters, workingFolder, false, {}});
    return result;
}

bool FakeShell::executeOpenFile(int fd, const QString& program, const QString& parameters) {
    // beforeStart runs before the read, so the content a test swaps in is what gets recorded.
    if (beforeStart) beforeStart();
    ShellCall call{program, parameters, QString(), true, {}};
    char buffer[4096];
    off_t offset = 0;
    // pread reads from offset 0 up to end of file or an error without moving the descriptor's own
    // position.
    for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, offset)) > 0; offset += n) call.started.append(buffer, n);
    calls.append(call);
    return result;
}

// ---- drives

namespace {
// True when path is root itself or lies below it; root "/srv" takes "/srv/a" but not "/srv2/a". A
// root of "/" needs its own branch because "/" plus "/" would ask for "//".
bool lies(const QString& path, const QString& root) {
    if (root.isEmpty()) return false;
    const QString p = QDir::cleanPath(path);
    const QString r = QDir::cleanPath(root);
    if (r == QLatin1String("/")) return p.startsWith(QLatin1Char('/'));
    return p == r || p.startsWith(r + QLatin1Char('/'));
}
}  // namespace

DriveInfo FakeDrives::driveOf(const QString& path) const {
    DriveInfo best;
    // Starting from an empty root lets any matching drive win the first comparison, and no match
    // yields root "".
    best.root.clear();
    for (const DriveInfo& d : list)
        if (lies(path, d.root) && d.root.size() > best.root.size()) best = d;
    return best;
}

bool FakeDrives::isLocalPath(const QString& path) const {
    const DriveInfo d = driveOf(path);
    if (d.root.isEmpty()) return unknownIsLocal;
    return !d.network;
}

// ---- secrets

bool FakeSecretStore::write(const QString& key, const QString& secret) {
    // A failing write leaves values unchanged.
    if (failWrites) return false;
    values.insert(key, secret);
    return true;
}

bool FakeSecretStore::remove(const QString& key) {
    // Succeeds even when the key was absent.
    values.remove(key);
    return true;
}

// ---- dialogs

int defaultAnswer(int style) {
    const MsgStyle s = decodeStyle(style);
    if (!s.yesNo) return vbOK;
    // Styles without Yes/No answer vbOK; otherwise the default button decides between vbYes and
    // vbNo.
    return s.defaultIsSecond ? vbNo : vbYes;
}

int ScriptedDialogs::msgBox(const QString& text, const QString& title, int style) {
    ShownBox box{text, title, style, vbOK, false};
    if (answers.isEmpty()) {
        box.answer = defaultAnswer(style);
        box.defaulted = true;
    } else {
        box.answer = answers.dequeue();
    }
    boxes.append(box);
    // The hook sees the box already recorded, with its answer, before the caller gets that answer.
    if (onBox) onBox(boxes.last());
    return box.answer;
}

QString ScriptedDialogs::browseForFolder(const QString& caption, const QString& startFolder) {
    FolderRequest request{caption, startFolder, QString(), false};
    // An empty queue answers an empty string, as a cancelled dialog would.
    if (folders.isEmpty())
        request.defaulted = true;
    else
        request.answer = folders.dequeue();
    folderRequests.append(request);
    return request.answer;
}

void ScriptedDialogs::pushAnswers(std::initializer_list<int> list) {
    for (int a : list) answers.enqueue(a);
}

void ScriptedDialogs::pushFolders(std::initializer_list<QString> list) {
    for (const QString& f : list) folders.enqueue(f);
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const ShownBox& b : boxes) out.append(b.text);
    return out;
}

void ScriptedDialogs::clear() {
    answers.clear();
    folders.clear();
    boxes.clear();
    folderRequests.clear();
}

// ---- scoped services

ScopedFakeServices::ScopedFakeServices() : previous_(services()) {
    // previous_ was copied in the initializer list before these assignments, so the destructor can
    // put back the whole earlier set.
    Services& s = services();
    s.clock = clock;
    s.identity = identity;
    s.network = network;
    s.shell = shell;
    s.drives = drives;
    s.secrets = secrets;
    s.dialogs = dialogs;
}

ScopedFakeServices::~ScopedFakeServices() { services() = previous_; }

// ---- application folder

TempAppFolder::TempAppFolder(bool withDatabaseFolder) : previous_(applicationFolder()) {
    if (withDatabaseFolder) QDir(dir_.path()).mkpath(QStringLiteral("Base de datos"));
    setApplicationFolder(dir_.path());
}

TempAppFolder::~TempAppFolder() { setApplicationFolder(previous_); }

QString TempAppFolder::path() const { return QDir::cleanPath(dir_.path()); }

QString TempAppFolder::databaseFolder() const { return path() + QStringLiteral("/Base de datos"); }

QString TempAppFolder::filePath(const QString& relative) const { return path() + QLatin1Char('/') + relative; }

bool TempAppFolder::writeFile(const QString& relative, const QByteArray& bytes) const {
    const QString file = filePath(relative);
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write counts as a failure.
    return f.write(bytes) == bytes.size();
}

QByteArray TempAppFolder::readFile(const QString& relative) const {
    QFile f(filePath(relative));
    // An absent or unreadable file reads as empty.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// ---- settings

void applyTestSettings(const QHash<QString, QString>& overrides) {
    Settings& settings = Settings::instance();
    // Clearing first drops values an earlier test set; the overrides are applied after the shipped
    // file, so they win.
    settings.clear();
    QSettings shipped(QStringLiteral(VX_SOURCE_DIR "/share/launcher.ini"), QSettings::IniFormat);
    for (const QString& key : shipped.allKeys()) settings.set(key, shipped.value(key).toString());
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) settings.set(it.key(), it.value());
}

TestSettings::TestSettings(const QHash<QString, QString>& overrides) { applyTestSettings(overrides); }

// Empties the settings rather than restoring what was there before.
TestSettings::~TestSettings() { Settings::instance().clear(); }

void TestSettings::set(const QString& key, const QString& value) { Settings::instance().set(key, value); }

}  // namespace vx::test
