#pragma once
// The profile form as the logic sees it: four editable texts, the focus, the
// welcome header and whether the form closed.
#include <QHash>
#include <QString>

#include "profile/AutentificarView.h"

namespace vx::test {

class FakeAutentificarView : public IAutentificarView {
public:
    FakeAutentificarView(const QString& nombre, const QString& apellidos, const QString& correo,
                         const QString& contrasena) {
        textos[Campo::Nombre] = nombre;
        textos[Campo::Apellidos] = apellidos;
        textos[Campo::Correo] = correo;
        textos[Campo::Contrasena] = contrasena;
    }

    QString texto(Campo campo) const override { return textos.value(campo); }
    void enfoca(Campo campo) override {
        foco = campo;
        ++enfoques;
    }
    void restauraAceptar() override { ++restauraciones; }
    void muestraBienvenida(const QString& nombre) override { bienvenida = nombre; }
    void cierra() override { cerrado = true; }

    QHash<Campo, QString> textos;
    Campo foco = Campo::Usuario;  // no box of the rules
    int enfoques = 0;
    int restauraciones = 0;
    QString bienvenida;
    bool cerrado = false;
};

}  // namespace vx::test
