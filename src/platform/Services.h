#pragma once
// The operating-system facilities the logic needs, each behind a small interface.
// The process holds one set (services()); tests swap single members for fakes.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

namespace vx {

class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime now() const = 0;
    virtual qint64 tickCount() const = 0;  // milliseconds since an arbitrary start
    virtual void doEvents() = 0;           // let pending window events run
    virtual void pause(int ms) = 0;        // wait while the event loop keeps running
};

class IIdentity {
public:
    virtual ~IIdentity() = default;
    virtual QString userName() const = 0;        // the logged-on account
    virtual QString computerName() const = 0;
    virtual QString workstationTag() const = 0;  // stable per machine, differs between machines
    virtual bool isAdministrator() const = 0;
};

class INetwork {
public:
    virtual ~INetwork() = default;
    virtual bool isNetworkAlive() const = 0;  // any non-loopback interface up with an address
    // Forced connection to url's host and port within timeoutMs.
    virtual bool checkConnection(const QString& url, int timeoutMs) const = 0;
};

class IShell {
public:
    virtual ~IShell() = default;
    // Starts a program detached (own session, no wait). parameters arrives as one argument
    // (none when empty). Returns false when the program could not be started.
    virtual bool execute(const QString& program, const QString& parameters,
                         const QString& workingFolder) = 0;
    // Starts the very file open on fd, detached, named program (its argv[0]), with
    // parameters as one argument: what the caller checked through fd is what runs, whatever
    // the path names by then. The caller keeps and closes fd.
    virtual bool executeOpenFile(int fd, const QString& program, const QString& parameters) {
        (void)fd, (void)program, (void)parameters;
        return false;
    }
};

struct DriveInfo {
    QString root;         // mount point; stands in for the drive letter
    QString label;
    bool removable = false;
    bool network = false;
    bool ready = true;
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;
};

class IDrives {
public:
    virtual ~IDrives() = default;
    virtual QList<DriveInfo> drives() const = 0;
    // The drive a path lies on (longest mount point that contains it).
    virtual DriveInfo driveOf(const QString& path) const = 0;
    virtual bool isLocalPath(const QString& path) const = 0;  // block-device file system
};

class ISecretStore {
public:
    virtual ~ISecretStore() = default;
    virtual bool write(const QString& key, const QString& secret) = 0;
    virtual QString read(const QString& key) const = 0;  // empty when absent
    virtual bool remove(const QString& key) = 0;
};

class IDialogs;

struct Services {
    std::shared_ptr<IClock> clock;
    std::shared_ptr<IIdentity> identity;
    std::shared_ptr<INetwork> network;
    std::shared_ptr<IShell> shell;
    std::shared_ptr<IDrives> drives;
    std::shared_ptr<ISecretStore> secrets;
    std::shared_ptr<IDialogs> dialogs;
};

// The process-wide set; members start as the Linux implementations, except dialogs,
// which stay empty until the GUI installs its own.
Services& services();

// Restores every member to its default implementation.
void resetServices();

}  // namespace vx
