/*
 * Runs the clean-up of leftover temporary files on std::async workers, posted through the event
 * loop when there is one. Each worker's future is kept in one process-wide list, which later calls
 * prune and tests can wait on.
 */
#include "startup/TemporalesEnSegundoPlano.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <future>
#include <vector>

#include "startup/TemporalesHuerfanos.h"

namespace vx {
namespace {

struct Limpiezas {
    std::function<void(const QStringList&)> trabajo;
    std::vector<std::future<void>> enCurso;
};

Limpiezas& limpiezas() {
    static Limpiezas l;
    return l;
}

void lanza(const QStringList& carpetas) {
    Limpiezas& l = limpiezas();
    // Futures that have already finished are dropped first, so the list grows only with clean-ups
    // still running.
    std::erase_if(l.enCurso, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // Copied so that a worker keeps the job it started with, even if setTrabajoDeLimpieza runs
    // later.
    auto trabajo = l.trabajo;
    if (!trabajo) trabajo = [](const QStringList& c) { BorraTemporalesHuerfanos(c); };
    // The future is stored because a discarded std::async future blocks in its destructor until
    // the work ends, and that would freeze the window.
    l.enCurso.push_back(std::async(std::launch::async, [trabajo, carpetas] { trabajo(carpetas); }));
}

}  // namespace

void BorraTemporalesEnSegundoPlano(const QStringList& carpetas) {
    if (carpetas.isEmpty()) return;
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [carpetas] { lanza(carpetas); });
    else
        lanza(carpetas);
}

void setTrabajoDeLimpieza(std::function<void(const QStringList&)> trabajo) {
    limpiezas().trabajo = std::move(trabajo);
}

void esperaLasLimpiezas() {
    for (std::future<void>& f : limpiezas().enCurso)
        if (f.valid()) f.wait();
}

}  // namespace vx
