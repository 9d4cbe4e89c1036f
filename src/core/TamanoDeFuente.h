#pragma once
// The font enlargement of the windows on large screens, as decisions; the widget
// side applies them to the controls.
#include <QString>

namespace vx {

// Points to add for a screen of that size in pixels: 0, 1 or 2. The reference
// screen is 1024 x 768.
int PasoDeFuente(int anchoPantallaPx, int altoPantallaPx);

// The output level for a step: 1 (no change), 2 (+1) or 3 (+2).
int NivelDeFuente(int paso);

// True when nombre is one of the comma-separated names of lista (whole names,
// any letter case, blanks around names ignored).
bool EstaExcluido(const QString& nombre, const QString& lista);

}  // namespace vx
