/*
 * Checks a text character by character against one of three allowed-character classes. codigosAnsi
 * first turns the text into a list of Windows-1252 codes, and any character the code page cannot
 * hold becomes 63. The class tests then work only on those integers. CaracteresValidos walks the
 * list and stops at the first code that fails. result is set only after every code has passed, so
 * an early return or a throw inside the body leaves it false.
 */
#include "profile/CaracteresValidos.h"

#include <QByteArray>
#include <QList>
#include <QStringEncoder>

#include "core/Procedure.h"
#include "platform/Error.h"

namespace vx {
namespace {

constexpr int kSinRepresentacion = 63;  // "?"
constexpr int kEspacio = 32;

QStringEncoder encoder1252() {
    QStringEncoder e("windows-1252");
    if (!e.isValid())
        throw Error(err::InvalidProcedureCall, QStringLiteral("La página de códigos Windows-1252 no está disponible."));
    return e;
}

int codigoDeUnCaracter(QStringView caracter) {
    QStringEncoder e = encoder1252();  // a fresh one: an error flag, once set, stays set
    const QByteArray b = e.encode(caracter);
    // Anything that raises an error or yields other than one byte counts as 63. Because 63 is not
    // excluded from names, an unmappable character passes the name class but fails the password
    // and e-mail classes.
    if (e.hasError() || b.size() != 1) return kSinRepresentacion;
    return static_cast<unsigned char>(b.at(0));
}

// The Windows-1252 code of every character of texto, in order.
QList<int> codigosAnsi(const QString& texto) {
    QList<int> codigos;
    codigos.reserve(texto.size());
    QStringEncoder e = encoder1252();
    const QByteArray todo = e.encode(texto);
    // The single encode of the whole text is used only when it raised no error and gave one byte
    // per UTF-16 unit. For example, "Ana" gives 3 bytes for 3 units. Otherwise each character is
    // encoded on its own, so one unmappable character does not spoil the codes of the rest.
    if (!e.hasError() && todo.size() == texto.size()) {
        for (char ch : todo) codigos << static_cast<unsigned char>(ch);
        return codigos;
    }
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar ch = texto.at(i);
        // A valid surrogate pair yields one code and skips its low half. A lone surrogate of
        // either kind also yields 63.
        if (ch.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            ++i;  // one character outside the code page, held in two code units
            codigos << kSinRepresentacion;
        } else if (ch.isSurrogate()) {
            codigos << kSinRepresentacion;
        } else {
            codigos << codigoDeUnCaracter(QStringView(texto).mid(i, 1));
        }
    }
    return codigos;
}

bool esDigito(int c) { return c >= '0' && c <= '9'; }
bool esLetraSinAcento(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool validoEnContrasena(int c) {
    switch (c) {
        case '/': case '!': case '#': case '$': case '%': case '&': case '.': case '_': return true;
        default: return esDigito(c) || esLetraSinAcento(c);
    }
}

bool validoEnCorreo(int c) {
    switch (c) {
        case 193: case 201: case 205: case 211: case 218:  // Á É Í Ó Ú
        case 225: case 233: case 237: case 243: case 250:  // á é í ó ú
        case 209: case 241:                                // Ñ ñ
        case '-': case '.': case '@': case '_': return true;
        default: return esDigito(c) || esLetraSinAcento(c);
    }
}

// Names reject only these four codes, so digits, accented letters and most punctuation pass.
bool validoEnNombre(int c) { return c != '\'' && c != '-' && c != '@' && c != '_'; }

}  // namespace

bool CaracteresValidos(const QString& texto, bool EsCorreo, bool PermiteEspacios, bool EsContrasena) {
    bool result = false;
    Procedure p(QStringLiteral("ProcesosComunes"), QStringLiteral("CaracteresValidos"));
    p.run([&] {
        p.step(100);
        const QList<int> codigos = codigosAnsi(texto);
        p.step(110);
        for (int c : codigos) {
            bool valido;
            // The blank is decided by PermiteEspacios before any class test, so it rules for all
            // three classes. The password flag takes precedence over the e-mail flag.
            if (c == kEspacio) valido = PermiteEspacios;
            else if (EsContrasena) valido = validoEnContrasena(c);
            else if (EsCorreo) valido = validoEnCorreo(c);
            else valido = validoEnNombre(c);
            if (!valido) return;
        }
        result = true;
    });
    return result;
}

}  // namespace vx
