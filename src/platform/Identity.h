#pragma once
// Who and where: the login name, the host name, a stable tag of this machine and
// whether the account may administer it.
#include <QStringList>

#include "platform/Services.h"

namespace vx {

class LinuxIdentity : public IIdentity {
public:
    // machineIdFiles: where the machine id is looked for, first readable one wins.
    explicit LinuxIdentity(QStringList machineIdFiles = {QStringLiteral("/etc/machine-id"),
                                                         QStringLiteral("/var/lib/dbus/machine-id")});

    QString userName() const override;
    QString computerName() const override;
    // 16 upper-case hex digits hashed from the machine id (the host name when there is
    // none), so the raw id never leaves the machine.
    QString workstationTag() const override;
    // root, or a member of sudo, wheel or admin.
    bool isAdministrator() const override;

private:
    QStringList machineIdFiles_;
};

}  // namespace vx
