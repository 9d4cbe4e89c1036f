// The working folders emptied at close are shared by the group: what another member
// planted there never lets the close reach that member's own files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "EndsProgram.h"
#include "FakeServices.h"
#include "PlantedKinds.h"
#include "core/PlatformContext.h"
#include "startup/CierreDelLanzador.h"
#include "startup/TemporalesHuerfanos.h"

using namespace vx;
using namespace vx::test;

namespace {

class CierreCompartido : public ::testing::Test {
protected:
    void SetUp() override {
        resetContext();
        ctx().iVersionPlataforma = 1;
    }
    void TearDown() override { resetContext(); }
    QStringList entradas(const QString& relativa) const {
        return QDir(app.filePath(relativa)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    ScopedFakeServices fakes;
    TempAppFolder app;
    Elsewhere other;
};

TEST_F(CierreCompartido, APlantedVisorOrEntryInsideItNeverEmptiesAnotherFolder) {
    for (const PlantedKind& k : kPlantedKinds) {
        SCOPED_TRACE(k.name);
        QDir(app.filePath("Recursos")).removeRecursively();
        // In the folder's place, and as an entry inside it beside the launcher's own file.
        other.plant(k, app.filePath("Recursos/Visor"));
        if (k.isFolder) {
            ASSERT_TRUE(app.writeFile("Recursos/Visor/c.htm", "x"));
            other.plant(kPlantedKinds[0], app.filePath("Recursos/Visor/a.htm"));
            other.plant(kPlantedKinds[1], app.filePath("Recursos/Visor/b"));
        }

        EXPECT_TRUE(endsProgram([] { CierraElLanzador(); }));

        other.expectUntouched();
        // A link in Recursos goes as a link; the real folder is emptied of its own entries.
        EXPECT_EQ(entradas("Recursos"), k.isFolder ? QStringList{"Visor"} : QStringList());
        if (k.isFolder) {
            EXPECT_EQ(entradas("Recursos/Visor"), QStringList());
        }
    }
}

TEST_F(CierreCompartido, LeftoversAreNeverLookedForThroughALinkedFolder) {
    const QString linked = app.filePath("datos");
    ASSERT_TRUE(QFile::link(other.path() + "/privada", linked));
    ASSERT_TRUE(Elsewhere::write(other.path() + "/privada/VXLa1B2c3.tmp", "de otro"));
    const QDateTime later = QDateTime::currentDateTime().addSecs(60 * (kMinutosDeGraciaDeTemporales + 1));
    EXPECT_EQ(BorraTemporalesHuerfanos({linked}, later), 0);
    EXPECT_EQ(Elsewhere::read(other.path() + "/privada/VXLa1B2c3.tmp"), "de otro");
}

}  // namespace
