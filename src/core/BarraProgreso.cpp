#include "core/BarraProgreso.h"

#include <algorithm>

namespace vx {

QString TextoDePorcentaje(int porcentaje) {
    // "###" prints no digit for zero.
    return (porcentaje == 0 ? QString() : QString::number(porcentaje)) + QLatin1Char('%');
}

DibujoDeBarra PlanDeBarraProgreso(int porcentaje, const QString& texto) {
    const int valor = std::min(porcentaje, 100);
    DibujoDeBarra d;
    // A negative value keeps its text but has nothing to fill.
    d.porcentaje = std::max(valor, 0);
    if (texto.isEmpty()) {
        d.texto = TextoDePorcentaje(valor);
        d.centrado = false;
    } else {
        d.texto = texto;
        d.centrado = true;
    }
    return d;
}

}  // namespace vx
