// A path in a folder, on whole components.
#include <gtest/gtest.h>

#include "platform/PathWithin.h"

namespace vx::test {
namespace {

// Only whole path components count: "/srv/demos/x" shares the text "/srv/demo" yet lies outside.
// Doubled slashes and "." are ignored, and ".." is resolved, so "/srv/demo/../demo-servidor" lies
// outside. A relative path never lies in an absolute folder or the other way round, and an empty
// path or folder never matches.
TEST(PathWithin, ComparesWholeComponents) {
    struct Caso {
        const char* ruta;
        const char* carpeta;
        bool dentro;
    };
    const Caso casos[] = {
        {"/srv/demo", "/srv/demo", true},
        {"/srv/demo/VXDBMSLocal.vxx", "/srv/demo", true},
        {"/srv/demo/a/b", "/srv/demo/", true},
        {"/srv/demo-servidor/Servidor Veltrano", "/srv/demo", false},
        {"/srv/demo-servidor", "/srv/demo", false},
        {"/srv/demos/x", "/srv/demo", false},
        {"/srv/dem", "/srv/demo", false},
        {"/srv", "/srv/demo", false},
        {"/srv//demo/./x", "/srv/demo", true},
        {"/srv/demo/../demo-servidor", "/srv/demo", false},
        {"/srv/Demo/x", "/srv/demo", false},  // letter case counts
        {"/anything", "/", true},
        {"/", "/", true},
        {"srv/demo/x", "/srv/demo", false},
        {"/srv/demo/x", "srv/demo", false},
        {"demo/x", "demo", true},
        {"", "/srv", false},
        {"/srv", "", false},
    };
    // Each failure message carries the path and the folder, so a failing row names itself.
    for (const Caso& c : casos)
        EXPECT_EQ(files::isWithin(QString::fromUtf8(c.ruta), QString::fromUtf8(c.carpeta)), c.dentro)
            << c.ruta << " in " << c.carpeta;
}

}  // namespace
}  // namespace vx::test
