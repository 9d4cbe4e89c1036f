#pragma once
#include <QString>

namespace vx {

// True when every character of texto belongs to the class the flags choose: the
// password class when EsContrasena, else the e-mail class when EsCorreo, else the
// name class. PermiteEspacios admits the blank in all three. The classes are decided
// on Windows-1252 codes; a character outside that code page counts as "?" (63).
bool CaracteresValidos(const QString& texto, bool EsCorreo, bool PermiteEspacios, bool EsContrasena);

}  // namespace vx
