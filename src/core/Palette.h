#pragma once
// The official colours of the platform's windows. Values keep the platform's RGB
// order (red in the low byte), as the colour columns of the databases do.
#include <QtGlobal>

namespace vx {

constexpr qint32 RGB(int r, int g, int b) { return qint32(r | (g << 8) | (b << 16)); }
constexpr int rojoDe(qint32 color) { return color & 0xFF; }
constexpr int verdeDe(qint32 color) { return (color >> 8) & 0xFF; }
constexpr int azulDe(qint32 color) { return (color >> 16) & 0xFF; }

struct ColoresOficiales {
    qint32 ColorAzulInstitucional = 0;
    qint32 ColorBotonClaro = 0;
    qint32 ColorVerdeAceptar = 0;
    qint32 ColorRojoCancelar = 0;
    qint32 ColorRojoAlerta = 0;
    qint32 ColorGrisPizarra = 0;
    qint32 ColorGrisOscuro = 0;
    qint32 ColorBotonOscuro = 0;
    qint32 ColorVerdeClaro = 0;
};

// The palette the windows read; empty (all black) until CargaColoresOficiales ran.
ColoresOficiales& colores();

// Fills the palette and gives lCRojo its start value (white: the light scheme).
void CargaColoresOficiales();

}  // namespace vx
