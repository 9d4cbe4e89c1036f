/*
 * Writes one timing line on the first call made while the window lies on its screen, provided the
 * variable was 1 at the first call; statics keep both checks so later calls return at once.
 */
#include "gui/PrimerPintado.h"

#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace vx::gui {
namespace {

// Seconds since boot at which this process started (field 22 of /proc/self/stat,
// after the parenthesised name); negative when unknown.
double inicioDelProceso() {
    double inicio = -1;
    if (FILE* f = std::fopen("/proc/self/stat", "r")) {
        char linea[1024] = {};
        // The search starts at the last ')' because the process name may itself hold spaces or
        // parentheses; the state field then begins two characters on.
        const char* resto = std::fgets(linea, sizeof linea, f) ? std::strrchr(linea, ')') : nullptr;
        unsigned long long ticks = 0;
        if (resto && std::sscanf(resto + 2, "%*c" " %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s"
                                            " %*s %*s %*s %*s %*s %*s %*s %*s %llu", &ticks) == 1)
            inicio = double(ticks) / double(sysconf(_SC_CLK_TCK));
        std::fclose(f);
    }
    return inicio;
}

double segundos(clockid_t reloj) {
    timespec t{};
    clock_gettime(reloj, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

void MarcaElPrimerPintado(const QWidget& window) {
    static const bool pedido = qEnvironmentVariableIntValue("VX_BENCH_MARK_FIRST_PAINT") == 1;
    static bool marcado = false;
    if (!pedido || marcado) return;
    const QScreen* s = window.screen();
    if (!s || !s->geometry().intersects(window.frameGeometry())) return;  // still parked off-screen
    marcado = true;
    const double inicio = inicioDelProceso();
    // Both the start time and CLOCK_BOOTTIME count from boot, so e.g. a start at 120.50 s and a
    // reading of 121.25 s give 750 ms; an unreadable start prints -1.
    const double transcurrido = inicio < 0 ? -1 : (segundos(CLOCK_BOOTTIME) - inicio) * 1e3;
    std::fprintf(stderr, "vx-first-paint elapsed_ms=%.0f monotonic_ns=%.0f\n", transcurrido,
                 segundos(CLOCK_MONOTONIC) * 1e9);
}

}  // namespace vx::gui
