/*
 * Decides from one parsed mount entry whether file locks reach the server: cifs and smb3 mounts
 * are judged by nobrl, nfs and nfs4 by nolock and local_lock, any fuse type keeps its locks local,
 * and every other type counts as forwarding them. The table overload parses mountinfo, finds the
 * mount holding the path and applies the same test, returning empty when no mount holds it.
 */
#include "platform/MountLocks.h"

namespace vx {

namespace {

bool hasOption(const MountEntry& m, const QString& option) {
    return m.options.contains(option) || m.superOptions.contains(option);
}

QString optionValue(const MountEntry& m, const QString& name) {
    const QString prefix = name + '=';
    // Super options are searched before the per-mount options, so a value found there wins.
    for (const QStringList* list : {&m.superOptions, &m.options})
        for (const QString& o : *list)
            if (o.startsWith(prefix)) return o.mid(prefix.size());
    return {};
}

}  // namespace

QString locksStayHere(const MountEntry& m) {
    const QString where = m.mountPoint + " (" + m.fsType + ' ' + m.source + ')';
    if (m.fsType == QLatin1String("cifs") || m.fsType == QLatin1String("smb3")) {
        if (hasOption(m, QStringLiteral("nobrl")))
            return where + ": montada con nobrl, los bloqueos de archivo no llegan al servidor";
        return {};
    }
    if (m.fsType == QLatin1String("nfs") || m.fsType == QLatin1String("nfs4")) {
        if (hasOption(m, QStringLiteral("nolock")))
            return where + ": montada con nolock, los bloqueos de archivo no llegan al servidor";
        const QString local = optionValue(m, QStringLiteral("local_lock"));
        // local_lock=none forwards locks; any other value, such as flock or all, keeps them on
        // this machine.
        if (!local.isEmpty() && local != QLatin1String("none"))
            return where + ": montada con local_lock=" + local + ", los bloqueos de archivo no llegan al servidor";
        return {};
    }
    if (m.fsType == QLatin1String("fuse") || m.fsType == QLatin1String("fuseblk") ||
        m.fsType.startsWith(QLatin1String("fuse.")))
        return where + ": sistema de archivos en espacio de usuario, sus bloqueos de archivo no llegan a los "
                       "demás equipos";
    return {};
}

QString locksStayHere(const QByteArray& mountInfo, const QString& resolvedPath) {
    const QList<MountEntry> all = parseMountInfo(mountInfo);
    const MountEntry* m = mountHolding(all, resolvedPath);
    return m ? locksStayHere(*m) : QString();
}

}  // namespace vx
