/*
 * Implements the single process-wide secret holder: each setter stores its own copy through
 * guarda, and the forget methods overwrite those copies in place before releasing them.
 */
#include "core/Credenciales.h"

#include <algorithm>

#include "db/Connection.h"

namespace vx {
namespace {
// A copy with its own buffer, so that wiping it reaches every character the holder kept.
void guarda(QString& destino, const QString& valor) {
    borraSecreto(destino);
    // Building from constData and size gives destino a fresh buffer rather than sharing valor's,
    // so a later wipe can overwrite it.
    destino = QString(valor.constData(), valor.size());
}
}  // namespace

void borraSecreto(QString& s) {
    // On a shared string, data() would detach first and zero only a new copy, leaving the shared
    // text intact.
    if (!s.isEmpty() && s.isDetached()) std::fill(s.data(), s.data() + s.size(), QChar(u'\0'));
    s = QString();
}

void Credenciales::setPasswordBD(const QString& valor) { guarda(passwordBD_, valor); }
void Credenciales::setContrasena(const QString& valor) { guarda(contrasena_, valor); }
void Credenciales::setCadenaDeConexionCloud(const QString& valor) { guarda(cadenaCloud_, valor); }
void Credenciales::setCadenaDeConexionDistribuidor(const QString& valor) { guarda(cadenaDistribuidor_, valor); }

QString Credenciales::contrasenaCloud() const {
    if (cadenaCloud_.isEmpty()) return QString();
    return db::ConnectionString::parse(cadenaCloud_).password;
}

void Credenciales::olvidaElIntento() { borraSecreto(contrasena_); }

void Credenciales::olvidaTodo() {
    borraSecreto(passwordBD_);
    borraSecreto(contrasena_);
    borraSecreto(cadenaCloud_);
    borraSecreto(cadenaDistribuidor_);
}

Credenciales& credenciales() {
    // Built on the first call; every later call returns this same object.
    static Credenciales holder;
    return holder;
}

}  // namespace vx
