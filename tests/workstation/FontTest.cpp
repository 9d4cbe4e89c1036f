// The font class: its properties, what Instalar copies and refreshes, and the cases
// where it quietly does nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "InstalaLibreriasFakes.h"
#include "platform/Settings.h"
#include "workstation/zedoInstallFont.h"

using namespace vx;

namespace {

// Members are initialised in declaration order, so tmp exists before the paths built from it, and
// the fake fc-cache is written into bin before PATH is pointed there. The fonts folder itself is
// never created here; each test shows whether Instalar creates it.
class FontTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString fonts = tmp.path() + "/fonts";
    QString from = tmp.path() + "/from";
    QString bin = tmp.path() + "/bin";
    QString fcCache = makeFakeFcCache(bin);
    ScopedEnv path{"PATH", bin};
    // Copied before SetUp swaps in the recording shell, so TearDown can put the global services
    // back for later tests.
    Services savedServices = services();
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();

    void SetUp() override {
        Settings::instance().clear();
        // Given with a trailing slash; DirectorioFuentesSistema is expected to return it without
        // one.
        Settings::instance().set(setting::FontFolder, fonts + "/");
        services().shell = shell;
        writeFile(from + "/Fuente.ttf", "font data");
    }
    void TearDown() override {
        services() = savedServices;
        Settings::instance().clear();
    }

    // Goes through the setters so the trimming and slash rules of the class apply, as the first
    // test checks.
    zedoInstallFont font(const QString& archivo, const QString& path) {
        zedoInstallFont f;
        f.setArchivoTTF(archivo);
        f.setPathTTF(path);
        return f;
    }
};

TEST_F(FontTest, PropertiesAreTrimmedAndTheFolderKnown) {
    zedoInstallFont f = font("  Fuente.ttf ", "  " + from + " ");
    EXPECT_EQ(f.archivoTTF(), "Fuente.ttf");
    EXPECT_EQ(f.PathTTF(), from + "/");
    f.setPathTTF(from + "/");
    EXPECT_EQ(f.PathTTF(), from + "/");
    EXPECT_EQ(f.DirectorioFuentesSistema(), fonts);
}

TEST_F(FontTest, InstalarCopiesAMissingFontAndRefreshesTheCache) {
    zedoInstallFont f = font("Fuente.ttf", from);
    f.Instalar();
    EXPECT_EQ(readFile(fonts + "/Fuente.ttf"), "font data");
    EXPECT_EQ(entries(fonts), QStringList{"Fuente.ttf"});
    // Exactly one shell call: the fc-cache found on PATH, with the fonts folder as its parameter.
    EXPECT_EQ(shell->calls, (QList<QStringList>{{fcCache, fonts}}));

    // Already installed (under any letter case): kept as it is, the cache still refreshed.
    QFile::remove(fonts + "/Fuente.ttf");
    // The same name in another letter case counts as installed: no second copy is made and the
    // original bytes stay.
    writeFile(fonts + "/FUENTE.TTF", "installed before");
    f.Instalar();
    EXPECT_EQ(entries(fonts), QStringList{"FUENTE.TTF"});
    EXPECT_EQ(readFile(fonts + "/FUENTE.TTF"), "installed before");
    EXPECT_EQ(shell->calls.size(), 2);
}

TEST_F(FontTest, InstalarWithoutAFontDoesNothing) {
    struct Case {
        const char* what;
        QString archivo, path;
    } cases[] = {
        {"no file name", "", from},
        {"no folder", "Fuente.ttf", ""},
        {"no such file", "Otra.ttf", from},
        {"not a file name", "../from/Fuente.ttf", from},
    };
    // Every case must leave the fonts folder uncreated and the shell unused; the last shows that a
    // name carrying a folder part is refused even though it leads to an existing file.
    for (const Case& c : cases) {
        font(c.archivo, c.path).Instalar();
        EXPECT_FALSE(QFileInfo::exists(fonts)) << c.what;
        EXPECT_TRUE(shell->calls.isEmpty()) << c.what;
    }
}

TEST_F(FontTest, AMissingOrFailingFcCacheIsNoError) {
    shell->starts = false;
    font("Fuente.ttf", from).Instalar();
    EXPECT_EQ(readFile(fonts + "/Fuente.ttf"), "font data");

    QFile::remove(fonts + "/Fuente.ttf");
    shell->calls.clear();
    // With fc-cache nowhere on PATH the shell is never asked to run it, yet the font is still
    // copied.
    ScopedEnv noTools("PATH", tmp.path() + "/empty");
    font("Fuente.ttf", from).Instalar();
    EXPECT_EQ(readFile(fonts + "/Fuente.ttf"), "font data");
    EXPECT_TRUE(shell->calls.isEmpty());
}

TEST_F(FontTest, InstalarIntoAnUnusableFolderIsQuiet) {
    writeFile(fonts, "a file where the font folder should be");
    EXPECT_NO_THROW(font("Fuente.ttf", from).Instalar());
    EXPECT_TRUE(shell->calls.isEmpty());
}

TEST_F(FontTest, DesinstalarRemovesTheFont) {
    writeFile(fonts + "/Fuente.TTF", "installed");
    writeFile(fonts + "/Otra.ttf", "installed");
    // Names match without regard to letter case, so fuente.ttf removes Fuente.TTF; no source
    // folder is needed to uninstall.
    font("fuente.ttf", "").Desinstalar();
    EXPECT_EQ(entries(fonts), QStringList{"Otra.ttf"});
    EXPECT_EQ(shell->calls, (QList<QStringList>{{fcCache, fonts}}));

    // Nothing matched: no file is removed and no further cache refresh happens, so the call count
    // stays at one.
    font("Nada.ttf", "").Desinstalar();
    EXPECT_EQ(entries(fonts), QStringList{"Otra.ttf"});
    EXPECT_EQ(shell->calls.size(), 1);
}

}  // namespace
