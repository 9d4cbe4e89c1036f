/*
 * Checks LinuxIdentity against the running system and against machine-id files written to a
 * temporary folder. User and computer names are compared with the output of id and uname, and the
 * workstation tag is checked for its format, stability and fallback order. The administrator check
 * runs through runUnprivileged, which calls it as another user, optionally with extra groups.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Unprivileged.h"
#include "platform/Identity.h"

namespace {

// Runs a program to the end and returns its standard output, trimmed of the final newline.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

TEST(LinuxIdentity, NamesComeFromTheSystem) {
    vx::LinuxIdentity id;
    EXPECT_EQ(id.userName(), run("id", {"-un"}));
    EXPECT_EQ(id.computerName(), run("uname", {"-n"}));
}

class WorkstationTag : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& content) {
        const QString path = tmp.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    QTemporaryDir tmp;
};

TEST_F(WorkstationTag, StablePerMachineDifferentBetweenMachines) {
    const QByteArray rawA = "4c4c4544003359108058b4c04f384d32";
    const QString a = file("a", rawA + "\n");
    const QString b = file("b", "0f1e2d3c4b5a69788796a5b4c3d2e1f0\n");
    const QString missing = tmp.filePath("none");
    const QString blank = file("blank", "  \n");

    // The constructor takes the candidate machine-id files in the order they are tried.
    const QString tagA = vx::LinuxIdentity({a}).workstationTag();
    // The tag is 16 upper-case hex digits and does not show the start of the raw id it comes from.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{16}$").match(tagA).hasMatch()) << tagA.toStdString();
    EXPECT_FALSE(tagA.contains(QString::fromLatin1(rawA).left(8), Qt::CaseInsensitive));
    EXPECT_EQ(vx::LinuxIdentity({a}).workstationTag(), tagA);
    EXPECT_NE(vx::LinuxIdentity({b}).workstationTag(), tagA);

    // The first readable, non-empty file wins.
    EXPECT_EQ(vx::LinuxIdentity({missing, a}).workstationTag(), tagA);
    EXPECT_EQ(vx::LinuxIdentity({blank, a}).workstationTag(), tagA);
    EXPECT_EQ(vx::LinuxIdentity({a, b}).workstationTag(), tagA);

    // Without any machine id the host name still gives a stable tag.
    const QString fromHost = vx::LinuxIdentity({missing}).workstationTag();
    EXPECT_EQ(fromHost.size(), 16);
    // A blank file counts as missing, so it falls back to the same host-name tag.
    EXPECT_EQ(vx::LinuxIdentity({blank}).workstationTag(), fromHost);
    EXPECT_NE(fromHost, tagA);
}

TEST(LinuxIdentity, AdministratorIsRootOrAnAdminGroupMember) {
    vx::LinuxIdentity id;
    if (::geteuid() == 0) {
        EXPECT_TRUE(id.isAdministrator());
    }
    // As the dropped user, with no extra groups, the check must say no.
    EXPECT_EQ(vxtest::runUnprivileged([&] { return id.isAdministrator() ? 1 : 0; }), 0);

    const group* sudo = ::getgrnam("sudo");
    if (!sudo) sudo = ::getgrnam("wheel");
    if (::geteuid() != 0 || !sudo) GTEST_SKIP() << "needs root and a sudo or wheel group";
    // The same user with the sudo or wheel group added must count as administrator.
    EXPECT_EQ(vxtest::runUnprivileged([&] { return id.isAdministrator() ? 1 : 0; }, {sudo->gr_gid}), 1);
}

}  // namespace
