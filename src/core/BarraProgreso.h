#pragma once
// What the progress strip shows for a percentage and a text; the widget draws it.
#include <QString>

namespace vx {

// The percentage as the pattern "###" plus "%": 0 gives "%", 45 gives "45%".
QString TextoDePorcentaje(int porcentaje);

struct DibujoDeBarra {
    int porcentaje = 0;    // width of the filled part, 0..100 of the strip
    QString texto;         // what is printed over the strip
    bool centrado = true;  // centred (a caller's text) or right-aligned (the percentage)
};

// Above 100 counts as 100. A caller's text is printed centred; without one the
// percentage is printed right-aligned.
DibujoDeBarra PlanDeBarraProgreso(int porcentaje, const QString& texto);

}  // namespace vx
