#pragma once
// Installs one TrueType font for the user: the file goes into the font folder and
// fontconfig is told to take it in. Every failure ends an operation quietly.
#include <QString>

namespace vx {

class zedoInstallFont {
public:
    zedoInstallFont();  // finds DirectorioFuentesSistema

    const QString& archivoTTF() const { return archivoTTF_; }
    void setArchivoTTF(const QString& value);  // trimmed
    const QString& PathTTF() const { return PathTTF_; }
    void setPathTTF(const QString& value);  // trimmed, with a trailing "/"
    // The font folder, without trailing separator; "" when it cannot be found.
    const QString& DirectorioFuentesSistema() const { return DirectorioFuentesSistema_; }

    // Copies PathTTF + archivoTTF into the font folder when it is not there yet and
    // refreshes the font cache.
    void Instalar();
    // Removes archivoTTF from the font folder and refreshes the font cache.
    void Desinstalar();

private:
    QString archivoTTF_;
    QString PathTTF_;
    QString DirectorioFuentesSistema_;
};

}  // namespace vx
