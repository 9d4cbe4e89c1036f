/*
 * Scrambles a text for the panels. The two fixed alphabets are split into process-wide lists, then
 * Cifrar drops blanks, interleaves the input with the filler, reverses the result and maps each
 * character from one list to the other by position.
 */
#include "workstation/Cifrado.h"

#include <algorithm>

#include "core/Procedure.h"

namespace vx {
namespace {

QStringList& plano() {
    static QStringList a;
    return a;
}

QStringList& sustitucion() {
    static QStringList a;
    return a;
}

}  // namespace

namespace cifrado {

QString alfabetoPlano() {
    return QStringLiteral(
        "0,1,2,3,4,5,6,7,8,9,"
        "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V,W,X,Y,Z,Ñ,Á,É,Í,Ó,Ú,"
        "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,x,y,z,ñ,á,é,í,ó,ú");
}

QString alfabetoSustitucion() {
    return QStringLiteral(
        "4,É,W,K,S,9,X,Ñ,f,m,Q,J,n,x,L,G,U,Í,h,s,é,H,i,C,1,Y,T,A,8,7,N,e,M,ú,u,0,R,"
        "ó,Ú,l,6,d,I,c,5,b,v,P,V,q,ñ,O,B,í,Á,E,p,F,2,k,3,g,w,Z,o,z,t,r,j,Ó,a,á,D,y");
}

QString textoDeRelleno() { return QStringLiteral("Mó9IZBiimÑéinAWGZZ"); }

}  // namespace cifrado

const QStringList& arregloPlano() { return plano(); }
const QStringList& arregloSustitucion() { return sustitucion(); }

// Rebuilt on every Cifrar call, so the lists always match the current alphabet texts; splitting on
// "," gives one entry per character.
void CargaLosArreglos() {
    Procedure p(QStringLiteral("Cifrado"), QStringLiteral("CargaLosArreglos"));
    p.run([&] {
        p.step(100);
        plano() = cifrado::alfabetoPlano().split(QLatin1Char(','));
        p.step(110);
        sustitucion() = cifrado::alfabetoSustitucion().split(QLatin1Char(','));
    });
}

qint16 BuscarPosicion(const QString& caracter, const QStringList& arreglo) {
    qint16 posicion = 0;
    Procedure p(QStringLiteral("Cifrado"), QStringLiteral("BuscarPosicion"));
    p.run([&] {
        p.step(100);
        // Capped at 32767 so that every index found fits the qint16 result; a character that is
        // not found gives 0, the same as a match at the first entry.
        const qsizetype limite = std::min<qsizetype>(arreglo.size(), 32767);
        for (qsizetype i = 0; i < limite; ++i) {
            if (arreglo.at(i) == caracter) {
                posicion = static_cast<qint16>(i);
                return;
            }
        }
    });
    return posicion;
}

QString Cifrar(const QString& texto) {
    QString resultado;
    Procedure p(QStringLiteral("Cifrado"), QStringLiteral("Cifrar"));
    p.run([&] {
        p.step(100);
        QString entrada = texto;
        entrada.remove(QLatin1Char(' '));
        if (entrada.isEmpty()) return;

        p.step(110);
        CargaLosArreglos();
        const QStringList& normal = plano();
        const QStringList& sustituto = sustitucion();
        // Substitution reads sustituto at an index found in normal, so both lists must have the
        // same size; throwing here leaves the result empty.
        if (normal.isEmpty() || normal.size() != sustituto.size())
            throw Error(err::InvalidProcedureCall, QStringLiteral("Los alfabetos del cifrado no coinciden"));

        p.step(120);
        const QString relleno = cifrado::textoDeRelleno();
        QString intercalado;
        intercalado.reserve(entrada.size() + relleno.size());
        // Runs to the sum of both lengths, so the tail of the longer text is appended on its own.
        // For "abc" and filler f1..f18 this gives a f1 b f2 c f3, then f4 to f18, 21 characters in
        // all.
        for (qsizetype i = 0; i < entrada.size() + relleno.size(); ++i) {
            if (i < entrada.size()) intercalado += entrada.at(i);
            if (i < relleno.size()) intercalado += relleno.at(i);
        }

        p.step(130);
        // After reversing, the example reads f18 down to f3, then c f2 b f1 a.
        std::reverse(intercalado.begin(), intercalado.end());

        p.step(140);
        QString sustituido;
        sustituido.reserve(intercalado.size());
        for (const QChar c : std::as_const(intercalado))
            sustituido += sustituto.at(BuscarPosicion(QString(c), normal));

        p.step(150);
        resultado = sustituido;
    });
    return resultado;
}

}  // namespace vx
