/*
 * Turns a screen size into a font step and a step into an output level, and matches a name against
 * a comma-separated exclusion list.
 */
#include "core/TamanoDeFuente.h"

#include <QStringList>
#include <cmath>

namespace vx {
namespace {

// Percent of the reference size, rounded half to even like the platform's Round.
int porcentaje(int pixeles, int referencia) {
    // Example: 1440 px wide is 140.625%, which rounds to 141.
    return int(std::nearbyint(double(pixeles) / referencia * 100.0));
}

}  // namespace

int PasoDeFuente(int anchoPantallaPx, int altoPantallaPx) {
    const int ancho = porcentaje(anchoPantallaPx, 1024);
    const int alto = porcentaje(altoPantallaPx, 768);
    // Width is checked first. 1600 px is 156%, giving 1; 1920 px is 188%, giving 2. Height counts
    // only at 140% width or less: 900 px is 117%, giving 1; 1080 px is 141%, giving 2.
    if (ancho > 140) return ancho <= 160 ? 1 : 2;
    if (alto > 115) return alto < 136 ? 1 : 2;
    return 0;
}

int NivelDeFuente(int paso) { return 1 + paso; }

bool EstaExcluido(const QString& nombre, const QString& lista) {
    const QString buscado = nombre.trimmed();
    // A blank name never matches, even against an empty entry in the list.
    if (buscado.isEmpty()) return false;
    for (const QString& n : lista.split(QLatin1Char(',')))
        if (n.trimmed().compare(buscado, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace vx
