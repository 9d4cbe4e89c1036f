/*
 * Tests three small visual helpers: loading the official colour palette into the context, and
 * planning what a progress bar draws. It also tests choosing a font step from the screen size and
 * checking a control name against an exclusion list.
 */
#include <gtest/gtest.h>

#include "core/BarraProgreso.h"
#include "core/Palette.h"
#include "core/PlatformContext.h"
#include "core/TamanoDeFuente.h"

namespace vx {
namespace {

TEST(OfficialPalette, ValuesInPlatformOrderAndLightSchemeStart) {
    resetContext();
    // CargaColoresOficiales fills the palette and also sets a colour in the context, checked at
    // the end; the context is reset around it so neither leaks into other tests.
    CargaColoresOficiales();
    const ColoresOficiales& c = colores();
    EXPECT_EQ(c.ColorAzulInstitucional, 0x8E4F00);  // red in the low byte
    EXPECT_EQ(c.ColorBotonClaro, RGB(242, 242, 242));
    EXPECT_EQ(c.ColorVerdeAceptar, RGB(108, 171, 22));
    EXPECT_EQ(c.ColorRojoCancelar, RGB(200, 50, 0));
    EXPECT_EQ(c.ColorRojoAlerta, RGB(255, 61, 0));
    EXPECT_EQ(c.ColorGrisPizarra, RGB(109, 125, 146));
    EXPECT_EQ(c.ColorGrisOscuro, RGB(69, 69, 69));
    EXPECT_EQ(c.ColorBotonOscuro, RGB(69, 69, 69));
    EXPECT_EQ(c.ColorVerdeClaro, RGB(150, 230, 40));
    EXPECT_EQ(ctx().lCRojo, 16777215);
    resetContext();
}

TEST(ProgressBar, PercentageTextCapAndPlacement) {
    struct Caso {
        int porcentaje;
        const char* texto;
        int barra;
        const char* impreso;
        bool centrado;
    };
    // The bar is clamped to 0..100 while the printed figure is clamped only above: 150 prints
    // 100%, -5 prints -5%, 0 prints just %, and a given text replaces the figure and is centred.
    const Caso casos[] = {
        {150, "", 100, "100%", false}, {0, "", 0, "%", false},           {45, "", 45, "45%", false},
        {100, "", 100, "100%", false}, {45, "Copiando", 45, "Copiando", true}, {-5, "", 0, "-5%", false},
    };
    for (const Caso& c : casos) {
        const DibujoDeBarra d = PlanDeBarraProgreso(c.porcentaje, c.texto);
        EXPECT_EQ(d.porcentaje, c.barra) << c.porcentaje;
        EXPECT_EQ(d.texto, c.impreso) << c.porcentaje;
        EXPECT_EQ(d.centrado, c.centrado) << c.porcentaje;
    }
}

TEST(FontScaling, ScreenThresholdsGiveStepAndLevel) {
    struct Caso {
        int ancho, alto, paso;
    };
    // The comments give width and height as percentages of 1024 by 768; the cases pin the edges,
    // with 160 % width still one step, 161 % two, 136 % height two and 115 % height none.
    const Caso casos[] = {
        {1024, 768, 0}, {1366, 768, 0},   // 133 %, 100 %
        {1440, 900, 1},                   // 141 %
        {1600, 900, 1},                   // 156 %, 117 %
        {1638, 768, 1},                   // 160 %: still one point
        {1648, 768, 2},                   // 161 %
        {1920, 1080, 2},                  // 188 %
        {1280, 1024, 1},                  // 125 %, 133 %
        {1280, 1050, 2},                  // 125 %, 137 %
        {1280, 1044, 2},                  // 136 %: two points
        {1280, 884, 0},                   // 115 %: not above
    };
    for (const Caso& c : casos) EXPECT_EQ(PasoDeFuente(c.ancho, c.alto), c.paso) << c.ancho << "x" << c.alto;
    // The level is the step plus one.
    EXPECT_EQ(NivelDeFuente(0), 1);
    EXPECT_EQ(NivelDeFuente(1), 2);
    EXPECT_EQ(NivelDeFuente(2), 3);
}

TEST(FontScaling, ExclusionListMatchesWholeNames) {
    // Names match whole entries of the comma list in any letter case; a part of an entry, an empty
    // name or an empty list never matches.
    const QString lista = "chkRecordarID,chkRecordarUsuarioyContrasena,Label1,OptUSB";
    EXPECT_TRUE(EstaExcluido("Label1", lista));
    EXPECT_TRUE(EstaExcluido("CHKRECORDARID", lista));
    EXPECT_TRUE(EstaExcluido("optusb", lista));
    EXPECT_FALSE(EstaExcluido("Label", lista));  // part of "Label1" only
    EXPECT_FALSE(EstaExcluido("ID", lista));
    EXPECT_FALSE(EstaExcluido("", lista));
    EXPECT_FALSE(EstaExcluido("Label1", ""));
}

}  // namespace
}  // namespace vx
