#include "content/jrDownload.h"

#include <curl/curl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <mutex>

#include "platform/LazyLibrary.h"
#include "platform/ProgramEnd.h"
#include "platform/Services.h"
#include "platform/Settings.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace vx {

namespace {

constexpr qint32 kBloquePorDefecto = 512;
constexpr int kBufferCabecera = 1024;  // a header value must fit with its NUL
constexpr long kSegundosConexion = 30;
constexpr long kSegundosSinDatos = 60;  // a stalled transfer counts as a failed read
constexpr qint64 kSegundosEnTotalPorDefecto = 1800;
constexpr long kMaxRedirecciones = 10;
constexpr qint64 kMsEntreEventosEnEspera = 100;
// A block of a fast transfer takes well under a microsecond, and letting the events run
// costs a system call or more: the window gets them around the blocks whenever the
// clock has moved on this far, which on a slow line is still every block.
constexpr qint64 kMsEntreEventosEnTransferencia = 10;
constexpr qint64 kMaxBytes = std::numeric_limits<qint32>::max();
// Large reads from the socket: each read costs system calls, the blocks are cut here.
constexpr long kBytesPorLectura = 512 * 1024;

const char* mensajeDe(qint32 code) {
    switch (code) {
    case 1: return "URL incorrecta.";
    case 2: return "Error en InternetOpen.";
    case 3: return "Error en InternetConnect.";
    case 4: return "Error en InternetOpenRequest.";
    case 5: return "Error en InternetSendRequest.";
    case 6: return "Error en InternetQueryInfo.";
    case 8: return "No se ha podido crear el fichero de destino.";
    case 998: return "Descarga cancelada por el usuario.";
    case 999: return "Ha ocurrido un error durante la descarga.";
    default: return nullptr;
    }
}

// The millisecond tick and the event pump come from the injectable clock when set.
qint64 tick() {
    if (auto& c = services().clock) return c->tickCount();
    static QElapsedTimer reloj;
    if (!reloj.isValid()) reloj.start();
    return reloj.elapsed();
}

void dejarCorrerEventos() {
    if (auto& c = services().clock) c->doEvents();
}

qint32 redondear(double v) {
    const double r = std::nearbyint(v);  // default rounding: halves to even
    if (!(r >= std::numeric_limits<qint32>::min())) return std::numeric_limits<qint32>::min();
    if (r > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
    return static_cast<qint32>(r);
}

// A request line carries no blanks, controls or bytes outside ASCII; whatever the
// caller already escaped ("%20") passes unchanged.
QByteArray codificarParaLinea(const QString& ruta) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const unsigned char c : ruta.toUtf8()) {
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// "http=p1:80 https=p2:443" or "p:8080": the entry for the scheme, else the general one.
QString proxyPara(const QString& lista, const QString& esquema) {
    const QStringList entradas = lista.split(QRegularExpression(QStringLiteral("[\\s;]+")),
                                             Qt::SkipEmptyParts);
    QString general;
    for (const QString& e : entradas) {
        const int igual = e.indexOf('=');
        if (igual < 0) {
            if (general.isEmpty()) general = e;
        } else if (e.left(igual).compare(esquema, Qt::CaseInsensitive) == 0) {
            return e.mid(igual + 1);
        }
    }
    return general;
}

// "host;*.dominio;<local>" -> "host,dominio,localhost" (suffix matches, as curl reads them).
QString excepcionesDeProxy(const QString& lista) {
    QStringList out;
    for (QString e : lista.split(QRegularExpression(QStringLiteral("[\\s;,]+")), Qt::SkipEmptyParts)) {
        if (e.compare(QLatin1String("<local>"), Qt::CaseInsensitive) == 0) {
            out << QStringLiteral("localhost");
            continue;
        }
        if (e == QLatin1String("*")) {
            out << e;
            continue;
        }
        while (e.startsWith('*') || e.startsWith('.')) e.remove(0, 1);
        if (!e.isEmpty()) out << e;
    }
    return out.join(',');
}

// The download library, loaded on the first download.
struct Curl {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;

    template <typename Visit>
    void forEach(Visit&& visit) {
        visit(global_init, "curl_global_init");
        visit(easy_init, "curl_easy_init");
        visit(easy_setopt, "curl_easy_setopt");
        visit(easy_perform, "curl_easy_perform");
        visit(easy_cleanup, "curl_easy_cleanup");
        visit(slist_append, "curl_slist_append");
        visit(slist_free_all, "curl_slist_free_all");
        visit(url, "curl_url");
        visit(url_set, "curl_url_set");
        visit(url_cleanup, "curl_url_cleanup");
    }
};

Curl& curl() {
    static Curl table;
    return table;
}

// True once the library is loaded and initialised; a download without it fails as
// one that could not open its session.
bool iniciarCurl() {
    static std::once_flag una;
    static bool ok = false;
    std::call_once(una, [] {
        static LazyLibrary biblioteca("libcurl.so.4");
        ok = resolveAll(biblioteca, curl()) && curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return ok;
}

// The headers of one response, as received.
struct Respuesta {
    QByteArray lineaEstado, version, codigo, razon;
    QList<QByteArray> lineas;
    bool estadoValido = false;

    void empezar(const QByteArray& linea) {
        *this = Respuesta{};
        lineaEstado = linea;
        const int e1 = linea.indexOf(' ');
        if (e1 < 0) return;
        version = linea.left(e1);
        QByteArray resto = linea.mid(e1 + 1);
        while (resto.startsWith(' ')) resto.remove(0, 1);
        const int e2 = resto.indexOf(' ');
        codigo = e2 < 0 ? resto : resto.left(e2);
        razon = e2 < 0 ? QByteArray() : resto.mid(e2 + 1).trimmed();
        bool numerico = codigo.size() == 3;
        for (const char c : codigo) numerico = numerico && c >= '0' && c <= '9';
        estadoValido = version.startsWith("HTTP/") && numerico;
    }

    bool buscar(const char* nombre, QByteArray& valor) const {
        const QByteArray prefijo = QByteArray(nombre).toLower() + ':';
        for (const QByteArray& l : lineas) {
            if (l.toLower().startsWith(prefijo)) {
                valor = l.mid(prefijo.size()).trimmed();
                return true;
            }
        }
        return false;
    }

    QByteArray todas() const {
        QByteArray out = lineaEstado + "\r\n";
        for (const QByteArray& l : lineas) out += l + "\r\n";
        return out + "\r\n";
    }
};

enum class Cabecera {
    TextoEstado, CodigoEstado, ContentLength, ContentType, Expires, LastModified, Pragma,
    Version, RawHeaders, RawHeadersCrLf, Forwarded, Server, RequestMethod
};

constexpr const char* kMetodo = "GET";
constexpr const char* kPragma = "no-cache";  // every request asks the origin server

// One header query into a buffer of kBufferCabecera characters: a value that does not
// fit makes the query fail, and the text is cut at its first NUL.
bool LeerCabecera(const Respuesta& r, Cabecera cual, QString& texto) {
    texto.clear();
    QByteArray valor;
    bool ok = true;
    switch (cual) {
    case Cabecera::TextoEstado: ok = r.estadoValido; valor = r.razon; break;
    case Cabecera::CodigoEstado: ok = r.estadoValido; valor = r.codigo; break;
    case Cabecera::ContentLength: ok = r.buscar("Content-Length", valor); break;
    case Cabecera::ContentType: ok = r.buscar("Content-Type", valor); break;
    case Cabecera::Expires: ok = r.buscar("Expires", valor); break;
    case Cabecera::LastModified: ok = r.buscar("Last-Modified", valor); break;
    case Cabecera::Pragma: valor = kPragma; break;
    case Cabecera::Version: ok = r.estadoValido; valor = r.version; break;
    case Cabecera::RawHeaders: valor = r.lineaEstado; break;
    case Cabecera::RawHeadersCrLf: valor = r.todas(); break;
    case Cabecera::Forwarded: ok = r.buscar("Forwarded", valor); break;
    case Cabecera::Server: ok = r.buscar("Server", valor); break;
    case Cabecera::RequestMethod: valor = kMetodo; break;
    }
    if (!ok || valor.size() >= kBufferCabecera) return false;
    const int nul = valor.indexOf('\0');
    if (nul >= 0) valor.truncate(nul);
    texto = QString::fromLatin1(valor);
    return true;
}

bool siguePorRedireccion(int codigo) {
    return codigo == 300 || codigo == 301 || codigo == 302 || codigo == 303 || codigo == 307 ||
           codigo == 308;
}

// A server that keeps sending a trickle never trips the stall limit; this bounds the
// whole call (the system update has no cancel button).
long msEnTotal() {
    bool ok = false;
    qint64 s = Settings::instance()
                   .value(setting::DownloadDeadlineS, QString::number(kSegundosEnTotalPorDefecto))
                   .trimmed()
                   .toLongLong(&ok);
    if (!ok || s <= 0) s = kSegundosEnTotalPorDefecto;
    return long(qMin<qint64>(s, std::numeric_limits<long>::max() / 1000) * 1000);
}

std::filesystem::path rutaNativa(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

// The state of one Descargar while libcurl pushes headers and body through callbacks.
// Nothing is thrown across libcurl: a ProgramEnd is kept and raised after it returns.
struct jrDownload::Transferencia {
    explicit Transferencia(jrDownload& owner) : d(owner) {}

    jrDownload& d;
    bool soloCabeceras = false;
    qint64 bloque = kBloquePorDefecto;

    Respuesta respuesta;
    int redirecciones = 0;
    bool cabecerasCompletas = false;
    bool terminada = false;  // ended on purpose: nothing more to read
    bool cancelado = false;
    qint32 codigoFinal = 0;  // own code or HTTP status that ends the call
    std::exception_ptr fin;

    qint64 longitud = -1;
    qint64 recibidos = 0;
    QByteArray pendiente;
    std::unique_ptr<QTemporaryFile> temporal;
    qint64 inicio = 0;
    qint64 ultimosEventos = 0;   // tick when the transfer loop last let events run
    bool eventosAntes = true;    // let them run before the next block
    QElapsedTimer desdeEventos;

    template <class F>
    bool proteger(F&& f) {
        try {
            return f();
        } catch (const ProgramEnd&) {
            fin = std::current_exception();
        } catch (...) {
            if (codigoFinal == 0) codigoFinal = 999;
        }
        return false;
    }

    static size_t alCabecera(char* p, size_t size, size_t n, void* ud) {
        auto& t = *static_cast<Transferencia*>(ud);
        const size_t total = size * n;
        return t.proteger([&] { return t.lineaDeCabecera(QByteArray(p, qsizetype(total))); })
                   ? total
                   : 0;
    }

    static size_t alDatos(char* p, size_t size, size_t n, void* ud) {
        auto& t = *static_cast<Transferencia*>(ud);
        const size_t total = size * n;
        if (!t.cabecerasCompletas) return total;
        return t.proteger([&] {
            t.pendiente.append(p, qsizetype(total));
            return t.consumir(false);
        }) ? total : 0;
    }

    // Keeps the window alive while waiting for the server.
    static int alEsperar(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto& t = *static_cast<Transferencia*>(ud);
        if (t.desdeEventos.isValid() && t.desdeEventos.elapsed() < kMsEntreEventosEnEspera) return 0;
        t.desdeEventos.restart();
        return t.proteger([] {
            dejarCorrerEventos();
            return true;
        }) ? 0 : 1;
    }

    bool lineaDeCabecera(QByteArray linea) {
        while (linea.endsWith('\n') || linea.endsWith('\r')) linea.chop(1);
        if (linea.startsWith("HTTP/")) {
            respuesta.empezar(linea);
            return true;
        }
        if (!linea.isEmpty()) {
            respuesta.lineas << linea;
            return true;
        }
        // End of one header block: an interim answer or a redirection that libcurl
        // follows is not the response.
        const int codigo = respuesta.codigo.toInt();
        QByteArray destino;
        if (codigo >= 100 && codigo < 200) return true;
        if (siguePorRedireccion(codigo) && respuesta.buscar("Location", destino) &&
            redirecciones < kMaxRedirecciones) {
            ++redirecciones;
            return true;
        }
        return finDeCabeceras();
    }

    // Status, header values and destination; false ends the transfer here.
    bool finDeCabeceras() {
        cabecerasCompletas = true;
        QString texto;
        if (!LeerCabecera(respuesta, Cabecera::TextoEstado, texto)) return falla(6);
        d.statusText_ = texto;
        if (!LeerCabecera(respuesta, Cabecera::CodigoEstado, texto)) return falla(6);
        d.statusCode_ = texto;
        if (!d.statusCode_.startsWith('2')) return falla(d.statusCode_.toInt());

        longitud = -1;
        bool demasiadoLargo = false;
        if (LeerCabecera(respuesta, Cabecera::ContentLength, texto)) {
            const QString digitos = texto.trimmed();
            bool numerico = !digitos.isEmpty();
            for (const QChar c : digitos) numerico = numerico && c.isDigit();
            bool cabe = false;
            const qint64 n = digitos.toLongLong(&cabe);
            if (numerico && cabe && n <= limite()) longitud = n;
            // A body beyond the 32-bit counters can never arrive whole, and one beyond the
            // caller's limit is not wanted.
            demasiadoLargo = numerico && !(cabe && n <= limite());
            if (d.qContentLength_) d.qContentLengthStr_ = texto;
        }
        const struct {
            bool on;
            Cabecera cual;
            QString& destino;
        } opcionales[] = {
            {d.qContentType_, Cabecera::ContentType, d.qContentTypeStr_},
            {d.qExpires_, Cabecera::Expires, d.qExpiresStr_},
            {d.qLastModified_, Cabecera::LastModified, d.qLastModifiedStr_},
            {d.qPragma_, Cabecera::Pragma, d.qPragmaStr_},
            {d.qVersion_, Cabecera::Version, d.qVersionStr_},
            {d.qRawHeaders_, Cabecera::RawHeaders, d.qRawHeadersStr_},
            {d.qRawHeadersCrLf_, Cabecera::RawHeadersCrLf, d.qRawHeadersCrLfStr_},
            {d.qForwarded_, Cabecera::Forwarded, d.qForwardedStr_},
            {d.qServer_, Cabecera::Server, d.qServerStr_},
            {d.qRequestMethod_, Cabecera::RequestMethod, d.qRequestMethodStr_},
        };
        for (const auto& o : opcionales)
            if (o.on && LeerCabecera(respuesta, o.cual, texto)) o.destino = texto;

        if (soloCabeceras) return detener();
        if (demasiadoLargo) return falla(999);

        const QString fichero = d.Fichero();
        if (!fichero.isEmpty()) {
            temporal = std::make_unique<QTemporaryFile>(CarpetaDelFichero(fichero) +
                                                        QStringLiteral("/VXLXXXXXX.tmp"));
            // fileName() gives the file its "VXL" name in the folder at once, rather than
            // leaving it unnamed until the rename.
            if (!temporal->open() || temporal->fileName().isEmpty()) {
                temporal.reset();
                return falla(8);
            }
        }
        // Memory grows with the bytes that arrive, never with what a header announces.
        inicio = tick();
        ultimosEventos = inicio;
        if (longitud == 0) return detener();
        return true;
    }

    qint64 limite() const { return d.limiteDeBytes_ > 0 ? qMin(d.limiteDeBytes_, kMaxBytes) : kMaxBytes; }

    bool falla(qint32 codigo) {
        codigoFinal = codigo;
        return false;
    }

    bool detener() {
        terminada = true;
        return false;
    }

    // Feeds whole blocks to the loop; at the end of the body the last one may be short.
    bool consumir(bool alFinal) {
        qsizetype usado = 0;
        bool sigue = true;
        while (sigue && usado < pendiente.size()) {
            qint64 tam = qMin<qint64>(pendiente.size() - usado, bloque);
            if (longitud >= 0) tam = qMin(tam, longitud - recibidos);
            const bool completo = tam == bloque || (longitud >= 0 && recibidos + tam == longitud);
            if (!completo && !alFinal) break;
            sigue = procesarBloque(pendiente.constData() + usado, tam);
            usado += tam;
            if (sigue && longitud >= 0 && recibidos >= longitud) sigue = detener();
        }
        pendiente.remove(0, usado);
        return sigue;
    }

    // One pass of the transfer loop: store, report progress, let the window breathe.
    bool procesarBloque(const char* datos, qint64 tam) {
        if (eventosAntes) {
            dejarCorrerEventos();
            eventosAntes = false;
        }
        if (recibidos + tam > limite()) return falla(999);
        if (temporal) {
            if (temporal->write(datos, tam) != tam) return falla(8);
        } else {
            d.contenido_.append(datos, qsizetype(tam));
        }
        recibidos += tam;

        const qint64 ahora = tick();
        const qint64 transcurrido = ahora - inicio;
        if (transcurrido > 0 && d.progreso_) {
            const double segundos = double(transcurrido) / 1000.0;
            const double tasa = double(recibidos) / segundos;
            double porcentaje = 0;
            double restantes = 0;
            if (longitud >= 0) {
                porcentaje = double(recibidos) * 100.0 / double(longitud);
                restantes = double(longitud) / tasa - segundos;
                if (!(restantes >= 0)) restantes = 0;
            }
            bool cancelar = false;
            d.progreso_(qint32(longitud), qint32(recibidos), porcentaje, redondear(segundos),
                        std::nearbyint(restantes), redondear(tasa), cancelar);
            cancelado = cancelar;
        }
        if (ahora - ultimosEventos >= kMsEntreEventosEnTransferencia) {
            dejarCorrerEventos();
            ultimosEventos = ahora;
            eventosAntes = true;
        }
        return !cancelado;
    }
};

jrDownload::jrDownload() = default;

jrDownload::~jrDownload() {
    transfiriendo_ = false;
    CerrarHandles();
}

qint32 jrDownload::Puerto() const {
    if (puerto_ != 0) return puerto_;
    if (esquema_ == QLatin1String("http")) return 80;
    if (esquema_ == QLatin1String("https")) return 443;
    return 0;
}

void jrDownload::setUsarProxy(const QString& list) {
    usarProxy_ = list;
    ajustarAcceso();
}

void jrDownload::setNoUsarProxy(const QString& list) {
    noUsarProxy_ = list;
    ajustarAcceso();
}

void jrDownload::ajustarAcceso() {
    tipoDeAcceso_ = usarProxy_.isEmpty() && noUsarProxy_.isEmpty() ? Acceso::Preconfigurado
                                                                     : Acceso::Proxy;
}

void jrDownload::setURL(const QString& url) {
    url_ = url;
    urlValida_ = AnalizarURL();
}

bool jrDownload::AnalizarURL() {
    try {
        const qsizetype p = url_.indexOf(QLatin1String("://"));
        qsizetype inicioHost = 0;
        if (p >= 0) {
            esquema_ = url_.left(p).toLower();
            inicioHost = p + 3;
        } else {
            esquema_ = QStringLiteral("http");
        }
        if (esquema_ != QLatin1String("http") && esquema_ != QLatin1String("https")) {
            EstablecerError(1);
            return false;
        }
        qsizetype barra = url_.indexOf('/', inicioHost);
        if (barra < 0) barra = url_.size();
        nombreDelServidor_ = url_.mid(inicioHost, barra - inicioHost);
        rutaDelObjeto_ = barra >= url_.size() - 1 ? QString() : "/" + url_.mid(barra + 1);
        return true;
    } catch (...) {
        EstablecerError(1);
        return false;
    }
}

void jrDownload::EstablecerError(qint32 code) {
    statusCode_ = QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0'));
    if (const char* m = mensajeDe(code)) statusText_ = QString::fromUtf8(m);
    CerrarHandles();
    huboError_ = true;
}

void jrDownload::CerrarHandles() {
    if (transfiriendo_) return;  // a handler running inside the transfer; closed after it
    if (hCabeceras_) curl().slist_free_all(static_cast<curl_slist*>(hCabeceras_));
    hCabeceras_ = nullptr;
    if (hPeticion_) curl().easy_cleanup(static_cast<CURL*>(hPeticion_));
    hPeticion_ = nullptr;
}

void jrDownload::LimpiarCabeceras() {
    for (QString* s : {&qContentLengthStr_, &qContentTypeStr_, &qExpiresStr_, &qLastModifiedStr_,
                       &qPragmaStr_, &qVersionStr_, &qRawHeadersStr_, &qRawHeadersCrLfStr_,
                       &qForwardedStr_, &qServerStr_, &qRequestMethodStr_})
        s->clear();
}

QString jrDownload::CarpetaDelFichero(const QString& path) {
    const qsizetype barra = path.lastIndexOf('/');
    if (barra < 0) return QDir::currentPath();
    if (barra == 0) return QStringLiteral("/");
    return path.left(barra);
}

void jrDownload::Descargar(qint32 TipoAccion) {
    if (transfiriendo_) return;  // one transfer at a time, even from its own handler
    Transferencia t(*this);
    try {
        descargar(TipoAccion, t);
    } catch (const ProgramEnd&) {
        transfiriendo_ = false;
        t.temporal.reset();
        CerrarHandles();
        throw;
    } catch (...) {
        transfiriendo_ = false;
        t.temporal.reset();
        EstablecerError(999);
    }
}

bool jrDownload::abrirPeticion(Transferencia& t) {
    // Session: user agent and proxy.
    CURL* h = iniciarCurl() ? curl().easy_init() : nullptr;
    if (!h) {
        EstablecerError(2);
        return false;
    }
    hPeticion_ = h;
    bool ok = curl().easy_setopt(h, CURLOPT_USERAGENT, "jrDownload") == CURLE_OK &&
              curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    if (ok && tipoDeAcceso_ == Acceso::Proxy) {
        const QByteArray proxy = proxyPara(usarProxy_, esquema_).toUtf8();
        const QByteArray excepciones = excepcionesDeProxy(noUsarProxy_).toUtf8();
        ok = curl().easy_setopt(h, CURLOPT_PROXY, proxy.constData()) == CURLE_OK &&
             curl().easy_setopt(h, CURLOPT_NOPROXY, excepciones.constData()) == CURLE_OK &&
             curl().easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    }
    if (!ok) {
        EstablecerError(2);
        return false;
    }

    // Connection: server, port and credentials.
    static const QRegularExpression noValeEnHost(QStringLiteral("[\\s\\x00-\\x1f\\x7f?#\\\\]"));
    const QByteArray base = (esquema_ + "://" + nombreDelServidor_).toUtf8();
    ok = !nombreDelServidor_.isEmpty() && !nombreDelServidor_.contains(noValeEnHost) &&
         puerto_ >= 0 && puerto_ <= 65535;
    if (ok) {
        CURLU* u = curl().url();
        ok = u && curl().url_set(u, CURLUPART_URL, base.constData(), 0) == CURLUE_OK;
        curl().url_cleanup(u);
    }
    if (ok && puerto_ != 0) ok = curl().easy_setopt(h, CURLOPT_PORT, long(puerto_)) == CURLE_OK;
    if (ok && !usuario_.isEmpty()) {
        const QByteArray usuario = usuario_.toUtf8();
        const QByteArray clave = password_.toUtf8();
        ok = curl().easy_setopt(h, CURLOPT_USERNAME, usuario.constData()) == CURLE_OK &&
             curl().easy_setopt(h, CURLOPT_PASSWORD, clave.constData()) == CURLE_OK &&
             curl().easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC)) == CURLE_OK;
    }
    if (!ok) {
        EstablecerError(3);
        return false;
    }

    // Request: GET over HTTP/1.0, always from the origin server, body as it arrives.
    const QByteArray url =
        base + (rutaDelObjeto_.isEmpty() ? QByteArray("/") : codificarParaLinea(rutaDelObjeto_));
    {
        CURLU* u = curl().url();
        ok = u && curl().url_set(u, CURLUPART_URL, url.constData(), 0) == CURLUE_OK;
        curl().url_cleanup(u);
    }
    curl_slist* cabeceras = nullptr;
    for (const char* c : {"Pragma: no-cache", "Cache-Control: no-cache", "Accept:"}) {
        curl_slist* mas = curl().slist_append(cabeceras, c);
        if (!mas) {
            ok = false;
            break;
        }
        cabeceras = mas;
    }
    hCabeceras_ = cabeceras;
    auto opt = [&](CURLoption o, auto v) { ok = ok && curl().easy_setopt(h, o, v) == CURLE_OK; };
    opt(CURLOPT_URL, url.constData());
    opt(CURLOPT_HTTPGET, 1L);
    opt(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    opt(CURLOPT_HTTPHEADER, cabeceras);
    opt(CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure address is never followed down to plain http.
    opt(CURLOPT_REDIR_PROTOCOLS_STR, url.startsWith("https:") ? "https" : "http,https");
    opt(CURLOPT_FOLLOWLOCATION, 1L);
    opt(CURLOPT_MAXREDIRS, kMaxRedirecciones);
    // The length is applied here: it cuts a longer body and tells a short one apart.
    opt(CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    opt(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    opt(CURLOPT_CONNECTTIMEOUT, kSegundosConexion);
    opt(CURLOPT_LOW_SPEED_LIMIT, 1L);
    opt(CURLOPT_LOW_SPEED_TIME, kSegundosSinDatos);
    opt(CURLOPT_TIMEOUT_MS, plazoMs_ > 0 ? qMin<long>(long(qMin<qint64>(plazoMs_, std::numeric_limits<long>::max())), msEnTotal())
                                         : msEnTotal());
    opt(CURLOPT_BUFFERSIZE, kBytesPorLectura);
    opt(CURLOPT_HEADERFUNCTION, &Transferencia::alCabecera);
    opt(CURLOPT_HEADERDATA, static_cast<void*>(&t));
    opt(CURLOPT_WRITEFUNCTION, &Transferencia::alDatos);
    opt(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    opt(CURLOPT_XFERINFOFUNCTION, &Transferencia::alEsperar);
    opt(CURLOPT_XFERINFODATA, static_cast<void*>(&t));
    opt(CURLOPT_NOPROGRESS, 0L);
    if (!ok) {
        EstablecerError(4);
        return false;
    }
    return true;
}

void jrDownload::descargar(qint32 TipoAccion, Transferencia& t) {
    t.bloque = bytesBloque_ > 0 ? bytesBloque_ : kBloquePorDefecto;
    t.soloCabeceras = TipoAccion == 0;
    LimpiarCabeceras();
    huboError_ = false;
    statusCode_.clear();
    statusText_.clear();
    contenido_.clear();
    CerrarHandles();

    urlValida_ = AnalizarURL();
    if (!urlValida_) {
        huboError_ = true;
        return;
    }
    if (!abrirPeticion(t)) return;

    // Sending, status and headers, then the body: libcurl drives the callbacks.
    transfiriendo_ = true;
    const CURLcode rc = curl().easy_perform(static_cast<CURL*>(hPeticion_));
    transfiriendo_ = false;
    if (t.fin) std::rethrow_exception(t.fin);

    if (!t.cabecerasCompletas) {
        EstablecerError(rc == CURLE_WEIRD_SERVER_REPLY ? 6 : 5);
        return;
    }
    auto termina = [&](qint32 codigo) {
        t.temporal.reset();
        EstablecerError(codigo);
    };
    if (t.codigoFinal != 0) return termina(t.codigoFinal);
    if (t.soloCabeceras) return CerrarHandles();
    if (t.cancelado) return termina(998);
    if (!t.terminada && rc != CURLE_OK) return termina(999);
    if (!t.terminada && !t.consumir(true)) {
        if (t.cancelado) return termina(998);
        if (t.codigoFinal != 0) return termina(t.codigoFinal);
    }
    // A body that ends before its announced length is a broken transfer.
    if (t.longitud >= 0 && t.recibidos < t.longitud) return termina(999);

    if (t.temporal) {
        if (!t.temporal->flush()) return termina(8);
#ifdef Q_OS_UNIX
        // The replacement gets the permissions of any file the program creates.
        const mode_t mascara = ::umask(0);
        ::umask(mascara);
        ::fchmod(t.temporal->handle(), 0666 & ~mascara);
        // The data is on the disk before the name points at it.
        if (::fsync(t.temporal->handle()) != 0) return termina(8);
#endif
        t.temporal->close();
        std::error_code ec;
        std::filesystem::rename(rutaNativa(t.temporal->fileName()), rutaNativa(Fichero()), ec);
        if (ec) return termina(8);
        t.temporal->setAutoRemove(false);
        t.temporal.reset();
    }
    CerrarHandles();
}

}  // namespace vx
