// The profile form's four texts are typed by the user. The acceptance test must take
// any text, and whatever it accepts must meet each rule on its own.
#include <QHash>
#include <cstdlib>

#include "FuzzInput.h"
#include "profile/CamposOK.h"
#include "profile/CaracteresValidos.h"

namespace {

using Campo = vx::IAutentificarView::Campo;

class View : public vx::IAutentificarView {
public:
    QString texto(Campo campo) const override { return textos.value(campo); }
    void enfoca(Campo campo) override {
        foco = campo;
        ++enfoques;
    }
    void restauraAceptar() override {}
    void muestraBienvenida(const QString&) override {}
    void cierra() override {}

    QHash<Campo, QString> textos;
    Campo foco = Campo::Usuario;
    int enfoques = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QString> f = vx::fuzz::textFields(data, size, 4);

    // Every combination of the flags, on the whole input as one text.
    const QString whole = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (int flags = 0; flags < 8; ++flags)
        (void)vx::CaracteresValidos(whole, flags & 1, flags & 2, flags & 4);

    View v;
    v.textos[Campo::Nombre] = f[0];
    v.textos[Campo::Apellidos] = f[1];
    v.textos[Campo::Correo] = f[2];
    v.textos[Campo::Contrasena] = f[3];
    const bool ok = vx::CamposOK(v);

    if (!ok) {
        if (v.enfoques != 1 || v.foco == Campo::Usuario) abort();  // one failure, one box
        return 0;
    }
    if (v.enfoques != 0 || !vx::AceptarHabilitado(f[0], f[1], f[2], f[3])) abort();
    const QString nombre = f[0].trimmed(), apellidos = f[1].trimmed(), correo = f[2].trimmed(),
                  contrasena = f[3].trimmed();
    if (nombre.size() > 30 || apellidos.size() > 30 || correo.size() > 100 || contrasena.size() > 20)
        abort();
    if (!vx::CaracteresValidos(nombre, false, true, false) ||
        !vx::CaracteresValidos(apellidos, false, true, false) ||
        !vx::CaracteresValidos(correo, true, false, false) ||
        !vx::CaracteresValidos(contrasena, false, false, true))
        abort();
    if (!correo.contains(u'@') || !correo.contains(u'.')) abort();
    return 0;
}
