#pragma once
// Scrambles a short text (the database password) for the panels' command line, so
// that it does not travel in clear. The launcher only scrambles; the panels undo it.
//
// Contract with the panels: the plain alphabet, the substitution alphabet and the
// filler text below are shared with every panel that reads the scrambled text and
// must never change on one side only. They are not secrets.
//   - plain alphabet: 74 characters, the ten digits, A-Z plus Ñ Á É Í Ó Ú, a-z plus
//     ñ á é í ó ú, held as one text separated by ","; the position gives the index.
//   - substitution alphabet: the same 74 characters in another fixed order; the
//     character at index i replaces the plain character at index i.
//   - filler text: 18 characters of the plain alphabet, interleaved with the input.
// Cifrar: drop blanks, interleave input and filler (input first), reverse, substitute.
// A character outside the plain alphabet is replaced like the first plain character.
#include <QString>
#include <QStringList>

namespace vx {

namespace cifrado {
QString alfabetoPlano();
QString alfabetoSustitucion();
QString textoDeRelleno();
}  // namespace cifrado

// The scrambled text; "" for an input without any non-blank character or on failure.
QString Cifrar(const QString& texto);

// Index of the first entry equal to caracter (case-sensitive), 0 when none is.
qint16 BuscarPosicion(const QString& caracter, const QStringList& arreglo);

// Loads the two alphabets into the module's arrays.
void CargaLosArreglos();
const QStringList& arregloPlano();
const QStringList& arregloSustitucion();

}  // namespace vx
