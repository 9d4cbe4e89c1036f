#include "workstation/RegistryStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "platform/AtomicWrite.h"

namespace vx {
namespace {

// A writer retries the lock every 5 ms for up to this long; after that, the change fails with
// RegistryIoFailed.
constexpr int kLockTimeoutMs = 10000;
// A file with any other "format" number loads as Corrupt, so no writer ever overwrites it.
constexpr int kFormat = 1;
// Each key level is two levels of JSON objects, and the JSON reader refuses a document
// nested much past 1000 levels: a deeper key would be written, then make the whole
// file unreadable. Paths deeper than this are refused well before that point.
constexpr int kMaxKeyDepth = 256;

// Index = hive − HKEY_CLASSES_ROOT, e.g. 0x80000001 → 1 → "HKEY_CURRENT_USER". These names are
// also the keys of "hives" in the file.
const char* const kHiveNames[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                                  "HKEY_USERS",            "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                  "HKEY_DYN_DATA"};
constexpr int kHiveCount = 7;

// A function-local static: one hook for the whole process, shared by every RegistryStore. It stays
// empty unless a test sets it.
std::function<void()>& beforeReplaceHook() {
    static std::function<void()> hook;
    return hook;
}

// Example: 0x80000003 gives 3; 0x80000007 or 0x7FFFFFFF gives -1, which callers turn into
// InvalidHandle or an empty answer.
int hiveIndex(quint32 hive) {
    return hive >= HKEY_CLASSES_ROOT && hive <= HKEY_DYN_DATA ? int(hive - HKEY_CLASSES_ROOT) : -1;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// ---- the tree kept in the file -------------------------------------------------------

struct Node {
    // Kept as first spelled. Later lookups with another letter case find this node without
    // renaming it.
    QString name;
    std::vector<std::pair<QString, RegValue>> values;
    // Child names are unique without regard to case: makeKey and nodeFromJson look up with child()
    // before adding one.
    std::vector<Node> keys;

    // Linear search. It returns the first match, or null.
    Node* child(const QString& n) {
        for (Node& k : keys)
            if (sameName(k.name, n)) return &k;
        return nullptr;
    }
    RegValue* value(const QString& n) {
        for (auto& [name, v] : values)
            if (sameName(name, n)) return &v;
        return nullptr;
    }
};

struct Tree {
    // Indexed by hiveIndex. The root nodes' names stay empty and are never written.
    Node hives[kHiveCount];
};

// Splits a path below the hive; an empty name inside it ("a\\b", "\a") or more levels
// than the file can hold makes it invalid.
std::optional<QStringList> splitPath(const QString& path) {
    // An empty path is the hive itself: zero parts, for which findKey returns the hive's root
    // node.
    if (path.isEmpty()) return QStringList();
    QStringList parts = path.split(QLatin1Char('\\'));
    // Depth is checked before names. Example: "a\\\\b" splits into "a", "", "b" and is refused by
    // the loop below.
    if (parts.size() > kMaxKeyDepth) return std::nullopt;
    for (const QString& p : parts)
        if (p.isEmpty()) return std::nullopt;
    return parts;
}

// Never creates anything: it returns null at the first level that is missing.
Node* findKey(Tree& t, int hive, const QStringList& parts) {
    Node* n = &t.hives[hive];
    for (const QString& p : parts) {
        n = n->child(p);
        if (!n) return nullptr;
    }
    return n;
}

// Creates each missing level and returns the deepest node. The pointer is valid only until
// something is next added to its parent's keys vector.
Node* makeKey(Tree& t, int hive, const QStringList& parts) {
    Node* n = &t.hives[hive];
    for (const QString& p : parts) {
        Node* c = n->child(p);
        if (!c) {
            n->keys.push_back(Node{p, {}, {}});
            c = &n->keys.back();
        }
        n = c;
    }
    return n;
}

// ---- JSON form -------------------------------------------------------------------

QJsonValue valueToJson(const RegValue& v) {
    QJsonObject o;
    // The type is stored as a number, so types without a named constant round-trip too.
    o.insert("type", qint64(v.type));
    switch (v.type) {
        case REG_SZ:
        case REG_EXPAND_SZ: o.insert("data", v.text); break;
        case REG_DWORD: o.insert("data", qint64(v.dword)); break;
        case REG_MULTI_SZ: o.insert("data", QJsonArray::fromStringList(v.strings)); break;
        // Any type without its own case, REG_BINARY included, is stored as a hex string of its
        // bytes.
        default: o.insert("data", QString::fromLatin1(v.bytes.toHex())); break;
    }
    return o;
}

std::optional<RegValue> valueFromJson(const QJsonValue& j) {
    if (!j.isObject()) return std::nullopt;
    const QJsonObject o = j.toObject();
    const QJsonValue type = o.value("type"), data = o.value("data");
    // The type must be a JSON number between 0 and 0xFFFFFFFF; anything else makes the whole file
    // Corrupt.
    if (!type.isDouble() || type.toDouble() < 0 || type.toDouble() > 0xFFFFFFFFu) return std::nullopt;
    RegValue v;
    v.type = quint32(type.toInteger());
    switch (v.type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            if (!data.isString()) return std::nullopt;
            v.text = data.toString();
            break;
        case REG_DWORD: {
            // The default of -1 makes a missing or non-numeric data field fail the range test as
            // well.
            const double d = data.toDouble(-1);
            if (!data.isDouble() || d < 0 || d > 0xFFFFFFFFu) return std::nullopt;
            v.dword = quint32(data.toInteger());
            break;
        }
        case REG_MULTI_SZ:
            if (!data.isArray()) return std::nullopt;
            for (const QJsonValue& s : data.toArray()) {
                if (!s.isString()) return std::nullopt;
                v.strings << s.toString();
            }
            break;
        default:
            if (!data.isString()) return std::nullopt;
            v.bytes = QByteArray::fromHex(data.toString().toLatin1());
            break;
    }
    return v;
}

QJsonObject nodeToJson(const Node& n) {
    QJsonObject keys, values;
    // QJsonObject keeps its keys sorted, so after a save and a load, children come back in name
    // order, not creation order.
    for (const Node& k : n.keys) keys.insert(k.name, nodeToJson(k));
    for (const auto& [name, v] : n.values) values.insert(name, valueToJson(v));
    QJsonObject o;
    o.insert("keys", keys);
    o.insert("values", values);
    return o;
}

bool nodeFromJson(const QJsonValue& j, Node& n, int depth = 0) {
    // Nesting deeper than 512 levels is refused rather than followed further.
    if (!j.isObject() || depth > 512) return false;
    const QJsonObject o = j.toObject();
    const QJsonValue keys = o.value("keys"), values = o.value("values");
    // A missing "keys" or "values" reads as empty; one present with the wrong JSON type makes the
    // file Corrupt.
    if ((!keys.isUndefined() && !keys.isObject()) || (!values.isUndefined() && !values.isObject())) return false;
    const QJsonObject ko = keys.toObject(), vo = values.toObject();
    for (auto it = ko.begin(); it != ko.end(); ++it) {
        // Refuses empty names, names with "\" and names differing only in case. Example: "Run" and
        // "RUN" under one key make the load fail.
        if (it.key().isEmpty() || it.key().contains(QLatin1Char('\\')) || n.child(it.key())) return false;
        n.keys.push_back(Node{it.key(), {}, {}});
        // The child is added first, then filled in place. Any failure below fails the whole load,
        // and the partial tree is discarded by the callers.
        if (!nodeFromJson(it.value(), n.keys.back(), depth + 1)) return false;
    }
    for (auto it = vo.begin(); it != vo.end(); ++it) {
        std::optional<RegValue> v = valueFromJson(it.value());
        // As for keys, two value names that differ only in case are refused.
        if (!v || n.value(it.key())) return false;
        n.values.emplace_back(it.key(), *v);
    }
    return true;
}

// Missing means there is no file at all. Corrupt covers an unopenable or unparsable file, the
// wrong format and an unknown hive name.
enum class LoadStatus { Ok, Missing, Corrupt };

LoadStatus load(const QString& file, Tree& t) {
    QFile f(file);
    if (!f.exists()) return LoadStatus::Missing;
    // A file that exists but cannot be opened counts as Corrupt, which blocks writers rather than
    // letting them replace it.
    if (!f.open(QIODevice::ReadOnly)) return LoadStatus::Corrupt;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) return LoadStatus::Corrupt;
    const QJsonObject root = doc.object();
    // An absent "format" reads as 0, which never matches kFormat.
    if (root.value("format").toInt() != kFormat || !root.value("hives").isObject()) return LoadStatus::Corrupt;
    const QJsonObject hives = root.value("hives").toObject();
    for (auto it = hives.begin(); it != hives.end(); ++it) {
        int i = 0;
        while (i < kHiveCount && it.key() != QLatin1String(kHiveNames[i])) ++i;
        if (i == kHiveCount || !nodeFromJson(it.value(), t.hives[i])) return LoadStatus::Corrupt;
    }
    return LoadStatus::Ok;
}

bool save(const QString& file, const Tree& t, bool fresh) {
    QJsonObject hives;
    for (int i = 0; i < kHiveCount; ++i)
        if (!t.hives[i].keys.empty() || !t.hives[i].values.empty())
            hives.insert(QLatin1String(kHiveNames[i]), nodeToJson(t.hives[i]));
    QJsonObject root;
    root.insert("format", kFormat);
    root.insert("hives", hives);

    // Like the user's own hive: readable by its owner only.
    atomic::AtomicFile f(file);
    // Only a file created by this write gets 0600; an existing file is opened with kKeepMode
    // instead.
    if (!f.open(fresh ? 0600 : atomic::kKeepMode)) return false;
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (!f.write(data.constData(), data.size())) return false;
    // The new data is fully written at this point, and the old file is still in place until
    // commit.
    if (beforeReplaceHook()) beforeReplaceHook()();
    return f.commit();
}

// Exclusive writer lock. flock is released by the kernel when its holder dies, so a
// crashed launcher never leaves the store locked.
class WriterLock {
public:
    explicit WriterLock(const QString& lockFile) {
        // O_CLOEXEC keeps child processes from inheriting the descriptor and with it the lock.
        fd_ = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // If the lock file cannot be opened, locked_ stays false and the change fails.
        if (fd_ < 0) return;
        QDeadlineTimer deadline(kLockTimeoutMs);
        for (;;) {
            // A non-blocking attempt, so the loop can watch the deadline instead of blocking for
            // good.
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
                locked_ = true;
                return;
            }
            // Only contention or an interrupt is retried; any other error gives up at once.
            if (errno != EWOULDBLOCK && errno != EINTR) return;
            if (deadline.hasExpired()) return;
            QThread::msleep(5);
        }
    }
    ~WriterLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    // Not copyable, so no two objects close the same descriptor.
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

struct Change {
    // Defaults to Success with no change, which is what a lambda returns when there is nothing to
    // write.
    qint32 result = winerr::Success;
    bool changed = false;
};

// One write transaction: lock, read the current file, apply, replace atomically.
template <class F>
qint32 modify(const QString& file, F&& apply) {
    const QFileInfo info(file);
    // Creates the store's folder, and its parents, before the lock file is made beside the store.
    if (!QDir().mkpath(info.absolutePath())) return winerr::RegistryIoFailed;
    WriterLock lock(file + ".lock");
    if (!lock.locked()) return winerr::RegistryIoFailed;
    Tree t;
    // Loaded only while the lock is held, so apply always sees the last committed version.
    const LoadStatus status = load(file, t);
    // A file we cannot read is left for inspection; replacing it would lose every value in it.
    if (status == LoadStatus::Corrupt) return winerr::RegistryCorrupt;
    const Change c = apply(t);
    // An error, or a change that alters nothing, returns without writing. Example: setting a value
    // to the data it already holds costs no write.
    if (c.result != winerr::Success || !c.changed) return c.result;
    return save(file, t, status == LoadStatus::Missing) ? winerr::Success : winerr::RegistryIoFailed;
}

// Read-only view of the current file; an unreadable file reads as an empty registry.
Tree snapshot(const QString& file) {
    Tree t;
    // A Corrupt file reads as an empty registry: reads report nothing while writes refuse with
    // RegistryCorrupt.
    if (load(file, t) == LoadStatus::Corrupt) return Tree{};
    return t;
}

}  // namespace

QString hiveName(quint32 hive) {
    const int i = hiveIndex(hive);
    return i < 0 ? QString() : QString::fromLatin1(kHiveNames[i]);
}

RegValue RegValue::sz(const QString& s, quint32 type) {
    RegValue v;
    v.type = type;
    v.text = s;
    return v;
}

RegValue RegValue::dwordValue(quint32 d) {
    RegValue v;
    v.type = REG_DWORD;
    v.dword = d;
    return v;
}

RegValue RegValue::binary(const QByteArray& b, quint32 type) {
    RegValue v;
    v.type = type;
    v.bytes = b;
    return v;
}

RegValue RegValue::multiSz(const QStringList& l) {
    RegValue v;
    v.type = REG_MULTI_SZ;
    v.strings = l;
    return v;
}

QString RegistryStore::defaultFile() {
    // A non-empty VX_REGISTRY_FILE overrides the location; an empty one is ignored.
    const QString env = qEnvironmentVariable("VX_REGISTRY_FILE");
    if (!env.isEmpty()) return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/veltrano/registry.json";
}

RegistryStore::RegistryStore(QString file) : file_(std::move(file)) {}

void RegistryStore::setBeforeReplaceHook(std::function<void()> hook) { beforeReplaceHook() = std::move(hook); }

bool RegistryStore::keyExists(quint32 hive, const QString& path) const {
    const int h = hiveIndex(hive);
    const auto parts = splitPath(path);
    if (h < 0 || !parts) return false;
    Tree t = snapshot(file_);
    // For an empty path, this is true for each of the seven hives, even with no file at all.
    return findKey(t, h, *parts) != nullptr;
}

std::optional<RegValue> RegistryStore::value(quint32 hive, const QString& path, const QString& name) const {
    const int h = hiveIndex(hive);
    const auto parts = splitPath(path);
    if (h < 0 || !parts) return std::nullopt;
    Tree t = snapshot(file_);
    Node* k = findKey(t, h, *parts);
    RegValue* v = k ? k->value(name) : nullptr;
    if (!v) return std::nullopt;
    // Returns a copy; the snapshot it came from is discarded.
    return *v;
}

QStringList RegistryStore::subkeyNames(quint32 hive, const QString& path) const {
    const int h = hiveIndex(hive);
    const auto parts = splitPath(path);
    QStringList names;
    if (h < 0 || !parts) return names;
    Tree t = snapshot(file_);
    if (Node* k = findKey(t, h, *parts))
        for (const Node& c : k->keys) names << c.name;
    return names;
}

QStringList RegistryStore::valueNames(quint32 hive, const QString& path) const {
    const int h = hiveIndex(hive);
    const auto parts = splitPath(path);
    QStringList names;
    if (h < 0 || !parts) return names;
    Tree t = snapshot(file_);
    if (Node* k = findKey(t, h, *parts))
        for (const auto& v : k->values) names << v.first;
    return names;
}

qint32 RegistryStore::createKey(quint32 hive, const QString& path) {
    const int h = hiveIndex(hive);
    const auto parts = splitPath(path);
    // The hive is checked before the path: a bad hive with a bad path gives InvalidHandle.
    if (h < 0) return winerr::InvalidHandle;
    if (!parts) return winerr::InvalidParameter;
    return modify(file_, [&](Tree& t) {
        // An existing key returns Success and writes nothing.
        if (findKey(t, h, *parts)) return Change{};
        makeKey(t, h, *parts);
        return Change{winerr::Success, true};
    });
}

qint32 RegistryStore::setValue(quint32 hive, const QString& path, const QString& name, const RegValue& v,
                               bool createKey) {
    const int h = hiveIndex(hive);
    const auto parts = splitPath(path);
    if (h < 0) return winerr::InvalidHandle;
    if (!parts) return winerr::InvalidParameter;
    return modify(file_, [&](Tree& t) {
        Node* k = findKey(t, h, *parts);
        // Without createKey, a missing key gives FileNotFound and writes nothing.
        if (!k && !createKey) return Change{winerr::FileNotFound, false};
        if (!k) k = makeKey(t, h, *parts);
        if (RegValue* existing = k->value(name)) {
            if (*existing == v) return Change{};
            *existing = v;
        } else {
            k->values.emplace_back(name, v);
        }
        return Change{winerr::Success, true};
    });
}

qint32 RegistryStore::deleteValue(quint32 hive, const QString& path, const QString& name) {
    const int h = hiveIndex(hive);
    const auto parts = splitPath(path);
    if (h < 0) return winerr::InvalidHandle;
    // 256 or more separators make at least 257 parts, which splitPath refuses. No such key can
    // have been stored, so the answer is FileNotFound rather than InvalidParameter; this check
    // must stay before the one below.
    if (path.count(QLatin1Char('\\')) >= kMaxKeyDepth) return winerr::FileNotFound;  // never stored
    if (!parts) return winerr::InvalidParameter;
    return modify(file_, [&](Tree& t) {
        Node* k = findKey(t, h, *parts);
        if (!k) return Change{winerr::FileNotFound, false};
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            if (sameName(it->first, name)) {
                k->values.erase(it);
                return Change{winerr::Success, true};
            }
        }
        return Change{winerr::FileNotFound, false};
    });
}

qint32 RegistryStore::deleteKey(quint32 hive, const QString& path) {
    const int h = hiveIndex(hive);
    const auto parts = splitPath(path);
    if (h < 0) return winerr::InvalidHandle;
    if (path.count(QLatin1Char('\\')) >= kMaxKeyDepth) return winerr::FileNotFound;  // never stored
    if (!parts) return winerr::InvalidParameter;
    // A hive itself cannot be deleted; an empty path must never wipe a whole hive.
    if (parts->isEmpty()) return winerr::AccessDenied;
    return modify(file_, [&](Tree& t) {
        QStringList parentParts = *parts;
        // Example: "A\\B\\C" gives parent "A\\B" and leaf "C"; a one-level path has the hive root
        // as its parent.
        const QString leaf = parentParts.takeLast();
        Node* parent = findKey(t, h, parentParts);
        if (!parent) return Change{winerr::FileNotFound, false};
        for (auto it = parent->keys.begin(); it != parent->keys.end(); ++it) {
            if (sameName(it->name, leaf)) {
                // Erasing the node drops everything below it in the same write.
                parent->keys.erase(it);
                return Change{winerr::Success, true};
            }
        }
        return Change{winerr::FileNotFound, false};
    });
}

}  // namespace vx
