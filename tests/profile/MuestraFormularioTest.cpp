// The entry the login calls: it shows the installed form and answers whether the
// profile was confirmed; with no form installed it fails visibly, never silently.
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "core/PlatformContext.h"
#include "profile/Perfil.h"

namespace vx::test {
namespace {

class MuestraFormulario : public ::testing::Test {
protected:
    void SetUp() override { resetContext(); }
    void TearDown() override {
        setFormularioDeAutentificacion({});
        resetContext();
    }
    TestSettings settings_;
    ScopedFakeServices fakes_;
    TempAppFolder app_;
};

TEST_F(MuestraFormulario, AnswersWhatTheFormLeftInTheContext) {
    int mostrado = 0;
    bool confirma = false;
    setFormularioDeAutentificacion([&] {
        ++mostrado;
        ctx().bAutentificado = confirma;
    });

    EXPECT_FALSE(MuestraFormularioDeAutentificacion());
    confirma = true;
    EXPECT_TRUE(MuestraFormularioDeAutentificacion());
    EXPECT_EQ(mostrado, 2);
}

TEST_F(MuestraFormulario, WithoutAFormItLogsAndAnswersNotConfirmed) {
    EXPECT_FALSE(MuestraFormularioDeAutentificacion());
    const QString registro = QString::fromUtf8(app_.readFile(QStringLiteral("Base de datos/LogVX.txt")));
    EXPECT_TRUE(registro.contains(QStringLiteral("MuestraFormularioDeAutentificacion"))) << registro.toStdString();
}

}  // namespace
}  // namespace vx::test
