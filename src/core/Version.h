#pragma once
// The program's version as the build gives it.
namespace vx {
inline constexpr int kVersionMayor = VX_VERSION_MAJOR;
inline constexpr int kRevision = VX_VERSION_PATCH;
// The database version this program is built for.
inline constexpr int kVersionDeBaseDeDatos = 2049;
}  // namespace vx
