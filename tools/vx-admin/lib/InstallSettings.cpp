/*
 * Keeps an installation's settings as a flat map from "section/key" to value, filled either from
 * the documented defaults or from an existing INI file and then changed with set or setAssignment.
 * value serves the installer's reads, and asLauncherSettings copies the map into the launcher's
 * own settings object. writeTo stores only the entries that differ from the documented defaults.
 * Those defaults are recomputed on each call by writing the built-in text to a temporary file and
 * reading it back.
 */
#include "InstallSettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "AdminError.h"
#include "SettingsFile.h"

namespace vxadmin {

namespace {

QHash<QString, QString> readIni(const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    QHash<QString, QString> out;
    for (const QString& key : ini.allKeys()) out.insert(key, ini.value(key).toString());
    // The status is checked only after reading, so a malformed file fails as a whole instead of
    // yielding a partial map.
    if (ini.status() != QSettings::NoError) throw AdminError("no se puede leer el archivo de ajustes " + path);
    return out;
}

QHash<QString, QString> documentedValues() {
    // QSettings parses files only; the shipped text goes through a private copy.
    QTemporaryDir dir;
    // The temporary folder and its copy are deleted when dir goes out of scope, after readIni has
    // finished.
    if (!dir.isValid()) throw AdminError("no se puede crear una carpeta temporal: " + dir.errorString());
    const QString path = dir.filePath("launcher.ini");
    // With no changes, writeSettingsFile writes just the shipped documented text.
    if (!writeSettingsFile(path, {})) throw AdminError("faltan los ajustes documentados en este programa");
    return readIni(path);
}

}  // namespace

InstallSettings InstallSettings::defaults() {
    InstallSettings s;
    s.values_ = documentedValues();
    s.source_ = QStringLiteral("los ajustes documentados");
    return s;
}

InstallSettings InstallSettings::fromFile(const QString& path) {
    if (!QFileInfo(path).isFile()) throw AdminError("no existe el archivo de ajustes " + path);
    InstallSettings s;
    s.values_ = readIni(path);
    s.source_ = path;
    return s;
}

void InstallSettings::set(const QString& key, const QString& value) { values_.insert(key, value); }

// "db/host=a=b" gives key "db/host" and value "a=b": only the first '=' splits, and the value is
// not trimmed. "=x", "host=x" and "db/=x" are rejected. Without any '=', the message shows the
// first 40 characters.
void InstallSettings::setAssignment(const QString& assignment) {
    const qsizetype eq = assignment.indexOf('=');
    const QString key = assignment.left(eq).trimmed();
    if (eq <= 0 || !key.contains('/') || key.startsWith('/') || key.endsWith('/'))
        throw AdminError("se esperaba sección/clave=valor: '" + assignment.left(eq < 0 ? 40 : eq) + "'");
    set(key, assignment.mid(eq + 1));
}

QString InstallSettings::value(const char* key) const {
    const auto it = values_.constFind(QString::fromLatin1(key));
    // The message names source_, so the operator sees which file or default set lacks the key.
    if (it == values_.constEnd()) throw AdminError(QStringLiteral("falta el ajuste %1 en %2").arg(key, source_));
    return *it;
}

QString InstallSettings::value(const char* key, const QString& fallback) const {
    return values_.value(QString::fromLatin1(key), fallback);
}

vx::Settings InstallSettings::asLauncherSettings() const {
    vx::Settings s;
    // Cleared first so the result holds exactly this map's values before any environment
    // overrides.
    s.clear();
    for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) s.set(it.key(), it.value());
    return s;
}

// A key absent from the documented set is always included, even with an empty value. Sorting by
// key, then value, gives the written file a stable order.
QList<QPair<QString, QString>> InstallSettings::changes() const {
    const QHash<QString, QString> documented = documentedValues();
    QList<QPair<QString, QString>> out;
    for (auto it = values_.constBegin(); it != values_.constEnd(); ++it)
        if (documented.value(it.key()) != it.value() || !documented.contains(it.key()))
            out << qMakePair(it.key(), it.value());
    std::sort(out.begin(), out.end());
    return out;
}

void InstallSettings::writeTo(const QString& path) const {
    QString error;
    if (!writeSettingsFile(path, changes(), &error))
        throw AdminError("no se puede escribir el archivo de ajustes " + path + ": " + error);
}

}  // namespace vxadmin
