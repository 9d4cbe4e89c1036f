/*
 * Keeps the process-wide palette in a function-local static and fills it with fixed RGB values
 * inside a logged procedure, so a failure reaches the error log under GenCode with step 100 or
 * 110.
 */
#include "core/Palette.h"

#include "core/PlatformContext.h"
#include "core/Procedure.h"

namespace vx {

ColoresOficiales& colores() {
    static ColoresOficiales c;
    return c;
}

void CargaColoresOficiales() {
    Procedure p("GenCode", "CargaColoresOficiales");
    p.run([&] {
        p.step(100);
        ColoresOficiales& c = colores();
        c.ColorAzulInstitucional = RGB(0, 79, 142);
        c.ColorBotonClaro = RGB(242, 242, 242);
        c.ColorVerdeAceptar = RGB(108, 171, 22);
        c.ColorRojoCancelar = RGB(200, 50, 0);
        c.ColorRojoAlerta = RGB(255, 61, 0);
        c.ColorGrisPizarra = RGB(109, 125, 146);
        c.ColorGrisOscuro = RGB(69, 69, 69);
        c.ColorBotonOscuro = RGB(69, 69, 69);
        c.ColorVerdeClaro = RGB(150, 230, 40);
        p.step(110);
        // 16777215 is RGB(255,255,255), white, the same start value PlatformContext gives lCRojo.
        ctx().lCRojo = 16777215;
    });
}

}  // namespace vx
