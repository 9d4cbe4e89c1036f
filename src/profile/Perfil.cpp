/*
 * Keeps one installed form-showing function in a function-local static.
 * MuestraFormularioDeAutentificacion runs that function and then reads the outcome from the shared
 * context.
 */
#include "profile/Perfil.h"

#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "platform/Error.h"

namespace vx {
namespace {

std::function<void()>& formulario() {
    static std::function<void()> f;
    return f;
}

}  // namespace

bool MuestraFormularioDeAutentificacion() {
    bool result = false;
    Procedure p(QStringLiteral("FrmAutentificar"), QStringLiteral("MuestraFormularioDeAutentificacion"));
    p.run([&] {
        p.step(100);
        const std::function<void()> muestra = formulario();  // a copy: the form may reinstall it
        if (!muestra)
            throw Error(err::InvalidProcedureCall,
                        QStringLiteral("No está instalado el formulario de confirmación del perfil."));
        muestra();
        p.step(110);
        // The answer comes from ctx(), so the installed form must set bAutentificado before it
        // returns.
        result = ctx().bAutentificado;
    });
    return result;
}

void setFormularioDeAutentificacion(std::function<void()> muestraModal) { formulario() = std::move(muestraModal); }

}  // namespace vx
