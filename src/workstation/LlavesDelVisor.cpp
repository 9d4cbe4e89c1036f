#include "core/Procedure.h"
#include "workstation/EntornoVeltrano.h"
#include "workstation/cQueryReg.h"

namespace vx {

// The web view inside the two panels renders in the mode named here. Only an absent
// value or 9999 becomes 11001; any other value was chosen on purpose and stays.
void CreaLasLlavesDelRegistroParaElVisor() {
    Procedure p("ProcesosComunes", "CreaLasLlavesDelRegistroParaElVisor");
    p.run([&] {
        const QString llave = QStringLiteral(
            "SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION");
        int paso = 100;
        for (const char* panel : {"ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe"}) {
            p.step(paso);
            paso += 10;
            cQueryReg reg;
            const QString valor = reg.GetReg(llave, QLatin1String(panel), HKEY_CURRENT_USER).toString();
            if (valor.isEmpty() || valor == QLatin1String("9999"))
                reg.SetReg(llave, QLatin1String(panel), 11001, HKEY_CURRENT_USER, REG_DWORD, true);
        }
    });
}

}  // namespace vx
