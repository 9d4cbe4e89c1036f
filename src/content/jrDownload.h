#pragma once
// The launcher's only HTTP client. One instance fetches one resource with an
// HTTP/1.0 GET, into a file or into memory, on the caller's thread. The outcome is
// reported through HuboError / StatusCode / StatusText; nothing is thrown except
// vx::ProgramEnd raised by a Progreso handler or by the events it lets run.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace vx {

class jrDownload {
public:
    // Raised after each block; the handler may set Cancelar to stop the transfer.
    using ProgresoHandler =
        std::function<void(qint32 BytesTotales, qint32 BytesRecibidos, double Porcentaje,
                           qint32 SegundosTranscurridos, double SegundosRestantes,
                           qint32 BytesPorSegundo, bool& Cancelar)>;

    jrDownload();
    ~jrDownload();
    jrDownload(const jrDownload&) = delete;
    jrDownload& operator=(const jrDownload&) = delete;

    void setProgreso(ProgresoHandler handler) { progreso_ = std::move(handler); }

    qint32 BytesBloqueDescarga() const { return bytesBloque_; }
    void setBytesBloqueDescarga(qint32 bytes) { bytesBloque_ = bytes; }

    // Which header values Descargar keeps.
    bool QContentLength() const { return qContentLength_; }
    void setQContentLength(bool on) { qContentLength_ = on; }
    bool QContentType() const { return qContentType_; }
    void setQContentType(bool on) { qContentType_ = on; }
    bool QExpires() const { return qExpires_; }
    void setQExpires(bool on) { qExpires_ = on; }
    bool QLastModified() const { return qLastModified_; }
    void setQLastModified(bool on) { qLastModified_ = on; }
    bool QPragma() const { return qPragma_; }
    void setQPragma(bool on) { qPragma_ = on; }
    bool QVersion() const { return qVersion_; }
    void setQVersion(bool on) { qVersion_ = on; }
    bool QRawHeaders() const { return qRawHeaders_; }
    void setQRawHeaders(bool on) { qRawHeaders_ = on; }
    bool QRawHeadersCrLf() const { return qRawHeadersCrLf_; }
    void setQRawHeadersCrLf(bool on) { qRawHeadersCrLf_ = on; }
    bool QForwarded() const { return qForwarded_; }
    void setQForwarded(bool on) { qForwarded_ = on; }
    bool QServer() const { return qServer_; }
    void setQServer(bool on) { qServer_ = on; }
    bool QRequestMethod() const { return qRequestMethod_; }
    void setQRequestMethod(bool on) { qRequestMethod_ = on; }

    // Header values read by the last Descargar.
    QString QContentLengthStr() const { return qContentLengthStr_; }
    QString QContentTypeStr() const { return qContentTypeStr_; }
    QString QExpiresStr() const { return qExpiresStr_; }
    void setQExpiresStr(const QString& text) { qExpiresStr_ = text; }
    QString QLastModifiedStr() const { return qLastModifiedStr_; }
    QString QPragmaStr() const { return qPragmaStr_; }
    QString QVersionStr() const { return qVersionStr_; }
    QString QRawHeadersStr() const { return qRawHeadersStr_; }
    QString QRawHeadersCrLfStr() const { return qRawHeadersCrLfStr_; }
    void setQRawHeadersCrLfStr(const QString& text) { qRawHeadersCrLfStr_ = text; }
    QString QForwardedStr() const { return qForwardedStr_; }
    QString QServerStr() const { return qServerStr_; }
    QString QRequestMethodStr() const { return qRequestMethodStr_; }

    // Longest body accepted, in bytes (0: no limit below the 32-bit counters'). An
    // announced length beyond it ends the call before the body; a body that grows past it
    // ends it there. Either fails as error 999 and keeps nothing.
    qint64 LimiteDeBytes() const { return limiteDeBytes_; }
    void setLimiteDeBytes(qint64 bytes) { limiteDeBytes_ = bytes > 0 ? bytes : 0; }
    // Longest time the whole call may take, in milliseconds (0: the web/download_deadline_s
    // setting alone); the shorter of the two applies.
    qint64 PlazoMs() const { return plazoMs_; }
    void setPlazoMs(qint64 ms) { plazoMs_ = ms > 0 ? ms : 0; }

    // 0: send the request and read the headers only; anything else: also the body.
    void Descargar(qint32 TipoAccion);

    // 0 means the scheme's default, which is what reading it then returns.
    qint32 Puerto() const;
    void setPuerto(qint32 port) { puerto_ = port; }

    // The body when Fichero is empty, byte for byte.
    QByteArray ContenidoDescargado() const { return contenido_; }

    QString Fichero() const { return fichero_.trimmed(); }
    void setFichero(const QString& path) { fichero_ = path; }

    QString Password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }
    QString Usuario() const { return usuario_; }
    void setUsuario(const QString& user) { usuario_ = user; }

    // Proxy lists in the usual "[scheme=]host:port" / "host;*.domain;<local>" forms.
    QString NoUsarProxy() const { return noUsarProxy_; }
    void setNoUsarProxy(const QString& list);
    QString UsarProxy() const { return usarProxy_; }
    void setUsarProxy(const QString& list);

    QString StatusText() const { return statusText_; }
    QString StatusCode() const { return statusCode_; }
    bool HuboError() const { return huboError_; }

    QString URL() const { return url_; }
    void setURL(const QString& url);

private:
    struct Transferencia;
    friend struct Transferencia;
    enum class Acceso { Preconfigurado, Proxy };

    bool AnalizarURL();
    void EstablecerError(qint32 code);
    void CerrarHandles();
    void LimpiarCabeceras();
    static QString CarpetaDelFichero(const QString& path);

    void descargar(qint32 TipoAccion, Transferencia& t);
    bool abrirPeticion(Transferencia& t);
    void ajustarAcceso();

    ProgresoHandler progreso_;

    qint32 bytesBloque_ = 512;
    qint64 limiteDeBytes_ = 0;
    qint64 plazoMs_ = 0;
    bool qContentLength_ = true;
    bool qContentType_ = false;
    bool qExpires_ = false;
    bool qLastModified_ = false;
    bool qPragma_ = false;
    bool qVersion_ = false;
    bool qRawHeaders_ = false;
    bool qRawHeadersCrLf_ = false;
    bool qForwarded_ = false;
    bool qServer_ = false;
    bool qRequestMethod_ = false;

    QString qContentLengthStr_, qContentTypeStr_, qExpiresStr_, qLastModifiedStr_, qPragmaStr_,
        qVersionStr_, qRawHeadersStr_, qRawHeadersCrLfStr_, qForwardedStr_, qServerStr_,
        qRequestMethodStr_;

    QByteArray contenido_;
    QString statusCode_, statusText_;
    bool huboError_ = false;

    QString url_, fichero_, usuario_, password_, usarProxy_, noUsarProxy_;
    qint32 puerto_ = 0;

    QString esquema_;
    QString nombreDelServidor_;
    QString rutaDelObjeto_;
    bool urlValida_ = false;
    Acceso tipoDeAcceso_ = Acceso::Preconfigurado;

    // libcurl handles of the request in progress; null when none is open.
    void* hPeticion_ = nullptr;
    void* hCabeceras_ = nullptr;
    bool transfiriendo_ = false;
};

}  // namespace vx
