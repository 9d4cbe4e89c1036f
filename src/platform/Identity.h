#pragma once
// Who and where: the login name, the host name, a stable tag of this machine and
// whether the account may administer it.
#include <QStringList>

#include "platform/Services.h"

namespace vx {

class LinuxIdentity : public IIdentity {
public:
    // The machine id is looked for in the file the settings name, else in the system's.
    LinuxIdentity();
    // machineIdFiles: where the machine id is looked for, first readable one wins.
    explicit LinuxIdentity(QStringList machineIdFiles);

    QString userName() const override;
    QString computerName() const override;
    // 16 upper-case hex digits hashed from the machine id (the host name when there is
    // none), so the raw id never leaves the machine.
    QString workstationTag() const override;
    // root, or a member of sudo, wheel or admin.
    bool isAdministrator() const override;

private:
    QStringList machineIdFiles() const;

    QStringList machineIdFiles_;
    bool fromSettings_ = false;
};

}  // namespace vx
