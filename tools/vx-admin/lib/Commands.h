#pragma once
// The provisioning commands of vx-admin; each takes its name and its own arguments
// and returns the exit status (cli::kOk, kFailed, kUsage).
#include <QString>
#include <QStringList>

namespace vxadmin {

int stationCommand(const QString& name, const QStringList& args);
int platformCommand(const QString& name, const QStringList& args);
int addUserCommand(const QString& name, const QStringList& args);
int importUsersCommand(const QString& name, const QStringList& args);
int distributorCommand(const QString& name, const QStringList& args);
int institutionCommand(const QString& name, const QStringList& args);
int demoCommand(const QString& name, const QStringList& args);
int usbFolderCommand(const QString& name, const QStringList& args);
int olderPlatformCommand(const QString& name, const QStringList& args);
int damageCommand(const QString& name, const QStringList& args);
int securityStandInCommand(const QString& name, const QStringList& args);

}  // namespace vxadmin
