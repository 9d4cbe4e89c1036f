#pragma once

namespace vx {

// Reads the institution's platform profile and version into the platform context.
void LeePerfilDeLaInstitucionYVersionDeLaPlataforma();

}  // namespace vx
