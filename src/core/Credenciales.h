#pragma once
// The secrets of a run, in one holder: the database files' password, the user's
// password and the connection strings that carry the server passwords. The flows ask
// the holder for them where they need them; the holder wipes its own copies when an
// attempt has failed and when the login is over. Copies handed on outlive that wipe:
// the settings keep both passwords for the whole run, each connection keeps its
// string, SQLCipher and libpq keep what they were given while a connection is open,
// and the login window's field keeps what was typed (docs/security.md).
#include <QString>

namespace vx {

class Credenciales {
public:
    // The password of the encrypted database files, from the installed settings.
    const QString& passwordBD() const { return passwordBD_; }
    void setPasswordBD(const QString& valor);

    // The user's password: typed in the login, read from the cloud account or newly chosen.
    const QString& contrasena() const { return contrasena_; }
    void setContrasena(const QString& valor);

    // The institution's cloud database connection string, its password included.
    const QString& cadenaDeConexionCloud() const { return cadenaCloud_; }
    void setCadenaDeConexionCloud(const QString& valor);
    // The password of that string, as the connection-string parser reads it.
    QString contrasenaCloud() const;

    // The distributor's directory connection string.
    const QString& cadenaDeConexionDistribuidor() const { return cadenaDistribuidor_; }
    void setCadenaDeConexionDistribuidor(const QString& valor);

    // A login attempt failed: the user's password goes. The connection strings stay,
    // they belong to the institution and the next attempt uses them.
    void olvidaElIntento();
    // The login is over (or the run starts again): every secret goes.
    void olvidaTodo();

private:
    QString passwordBD_;
    QString contrasena_;
    QString cadenaCloud_;
    QString cadenaDistribuidor_;
};

// The one holder of the process.
Credenciales& credenciales();

// Overwrites the characters of s when s is their only holder, then empties it. A text
// shared with another QString is only released: overwriting it would change the other.
void borraSecreto(QString& s);

}  // namespace vx
