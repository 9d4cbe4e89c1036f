// The folder-security utility's contract: its parameter text, the wait for its
// marker, and a real run of the stand-in program.
#include <gtest/gtest.h>

#include <QFile>

#include "MaintenanceFixture.h"
#include "MaintenanceStandIn.h"
#include "maintenance/FolderSecurity.h"
#include "platform/Clock.h"
#include "platform/Shell.h"

using namespace vx;
using namespace vx::test;

namespace {

using FolderSecurityTest = MaintenanceTest;

// Action, folder and marker are each wrapped in double quotes and separated by single spaces. In
// the second case the folder holds doubled backslashes, and they come out single:
// "D:\Veltrano\Datos".
TEST_F(FolderSecurityTest, TheParameterTextQuotesActionFolderAndMarker) {
    const QString m = marker();
    struct Case {
        const char* action;
        QString folder;
        QString expected;
    };
    const Case cases[] = {
        {kQuitarSeguridad, "/srv/datos escuela", "\"QuitarSeguridad\" \"/srv/datos escuela\" \"" + m + '"'},
        {kCompartir, "D:\\\\Veltrano\\\\Datos", "\"Compartir\" \"D:\\Veltrano\\Datos\" \"" + m + '"'},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ParametrosDeLaUtileria(QString::fromLatin1(k.action), k.folder), k.expected) << k.action;
    EXPECT_EQ(RutaDeLaUtileriaDeSeguridad(), app() + "/Utilerías/SecurityFolder.exe");
}

// With no scripted answer, the marker never appears. A 3-second limit pauses 1000 ms four times
// and gives up once 4 s exceeds 3 s. A limit of 0 keeps waiting until the hook creates the marker
// on the 40th pause.
TEST_F(FolderSecurityTest, TheWaitGivesUpAfterTheGivenWholeSecondsOrNeverWithZero) {
    scriptUtility({false, false, false});
    EXPECT_FALSE(ElArchivoHaSidoCreado(app(), 3));
    EXPECT_EQ(fakes_.clock->pauses, (QList<int>{1000, 1000, 1000, 1000}));  // gives up at 4 s > 3 s

    fakes_.clock->pauses.clear();
    fakes_.clock->onDoEvents = [&] {
        if (fakes_.clock->pauses.size() == 40) QFile(marker()).open(QIODevice::WriteOnly);
    };
    EXPECT_TRUE(ElArchivoHaSidoCreado(app(), 0));
    EXPECT_EQ(fakes_.clock->pauses.size(), 40);
}

// Uses the real shell and clock to run the program written into app(). One version writes the
// marker and one stays silent. Both runs append the same parameter text to the program's log, so
// it holds that line twice.
TEST_F(FolderSecurityTest, TheStandInProgramAnswersThroughTheMarker) {
    services().shell = std::make_shared<LinuxShell>();
    services().clock = std::make_shared<LinuxClock>();
    for (const bool writesMarker : {true, false}) {
        SCOPED_TRACE(writesMarker ? "answers" : "silent");
        QFile::remove(marker());
        QString why;
        ASSERT_TRUE(vxadmin::writeFolderSecurityStandIn(app(), writesMarker, &why)) << why.toStdString();

        ASSERT_TRUE(IniciaLaUtileriaDeSeguridad(QString::fromLatin1(kQuitarSeguridad), folder()));
        EXPECT_EQ(ElArchivoHaSidoCreado(app(), writesMarker ? 10 : 1), writesMarker);
    }
    const QByteArray seen = fileBytes(app() + "/Utilerías/SecurityFolder.log");
    const QByteArray call = ParametrosDeLaUtileria(QString::fromLatin1(kQuitarSeguridad), folder()).toUtf8() + '\n';
    EXPECT_EQ(seen, call + call);
}

}  // namespace
