/*
 * Logs a failure with the station identified as institution ID plus terminal suffix, the user as
 * sIdUsuario, and the last step set.
 */
#include "core/Procedure.h"

#include "core/ErrorLog.h"
#include "core/PlatformContext.h"

namespace vx {

void Procedure::log(const Error& e) const {
    const PlatformContext& c = ctx();
    GrabaErrorEnLog(module_, name_, c.sIdInstitucion + c.sTerminacionID, c.sIdUsuario, line_, e.number(),
                    e.text(), QString());
}

}  // namespace vx
