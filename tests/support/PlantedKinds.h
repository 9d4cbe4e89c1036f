#pragma once
// What a member of the group can plant in the place of a file or folder that another
// member's launcher uses, and a second folder standing for that member's own files
// ("ajeno", and "privada" holding "carta") that a link may name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace vx::test {

struct PlantedKind {
    const char* name;
    bool isFolder;  // a folder stands in the entry's place
    std::function<void(const QString& entry, const QString& elsewhere)> plant;
};

inline const PlantedKind kPlantedKinds[] = {
    {"link to a file", false, [](const QString& e, const QString& o) { QFile::link(o + "/ajeno", e); }},
    {"link to a folder", false, [](const QString& e, const QString& o) { QFile::link(o + "/privada", e); }},
    {"dangling link", false, [](const QString& e, const QString& o) { QFile::link(o + "/nuevo", e); }},
    {"FIFO", false, [](const QString& e, const QString&) { ::mkfifo(QFile::encodeName(e).constData(), 0666); }},
    {"folder", true, [](const QString& e, const QString&) { QDir().mkpath(e); }},
};

// Another member's files.
class Elsewhere {
public:
    Elsewhere() {
        EXPECT_TRUE(write(dir_.path() + "/ajeno", "del otro"));
        EXPECT_TRUE(QDir().mkpath(dir_.path() + "/privada"));
        EXPECT_TRUE(write(dir_.path() + "/privada/carta", "privada"));
    }
    QString path() const { return dir_.path(); }
    void plant(const PlantedKind& k, const QString& entry) const {
        QDir().mkpath(QFileInfo(entry).absolutePath());
        k.plant(entry, dir_.path());
    }
    // Nothing there changed, nothing was added (a dangling link's target stays absent).
    void expectUntouched() const {
        EXPECT_EQ(read(dir_.path() + "/ajeno"), "del otro");
        EXPECT_EQ(read(dir_.path() + "/privada/carta"), "privada");
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                  (QStringList{"ajeno", "privada"}));
        EXPECT_EQ(QDir(dir_.path() + "/privada").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"carta"});
    }
    static bool write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

private:
    QTemporaryDir dir_;
};

}  // namespace vx::test
