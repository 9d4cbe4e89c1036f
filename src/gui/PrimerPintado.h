#pragma once
// Start-up benchmarks set VX_BENCH_MARK_FIRST_PAINT=1: the window's first paint on
// screen then writes one line to stderr,
//   "vx-first-paint elapsed_ms=<since process start> monotonic_ns=<CLOCK_MONOTONIC>".
class QWidget;

namespace vx::gui {

// Call when the window (or a child that covers it) paints; cheap when the variable is not set.
void MarcaElPrimerPintado(const QWidget& window);

}  // namespace vx::gui
