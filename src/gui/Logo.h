#pragma once
#include <QPixmap>

namespace vx::gui {

// The "Veltrano" wordmark in white with its green mark, drawn for the splash's
// institutional blue; sized in logical pixels for the given device pixel ratio.
QPixmap logoVeltrano(qreal devicePixelRatio = 1.0);

inline constexpr int kAnchoLogo = 264;
inline constexpr int kAltoLogo = 64;

}  // namespace vx::gui
