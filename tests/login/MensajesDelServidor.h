#pragma once
// What the server connections say when the web server or a database server cannot be
// reached: the texts the tests of both connections expect.
#include <QString>

namespace vx::test {

const QString kSinServidorWeb = QStringLiteral(
    "No se tiene acceso al Servidor Web Veltrano. Verifica tu conexión de Internet.\r\n\r\n"
    "¿Quieres intentarlo nuevamente?");
const QString kSinServidorWebCloud = QStringLiteral(
    "No se tiene acceso al Servidor Web Veltrano. Verifica tu conexión de Internet.\r\n\r\n\r\n"
    "¿Deseas intentarlo nuevamente?");
const QString kSinConexionDistribuidor = QStringLiteral(
    "El Sistema no puede establecer conexión con el Servidor Web Veltrano. Verifica tu conexión de Internet.\r\n\r\n"
    "¿Quieres intentarlo nuevamente?");
const QString kSinConexionCloud = QStringLiteral(
    "El Sistema no puede establecer conexión con el Servidor Web Veltrano. Verifica tu conexión de Internet.\r\n\r\n"
    "¿Deseas intentar nuevamente?");

}  // namespace vx::test
