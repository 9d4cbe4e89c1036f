/*
 * Runs the USB panel of the login window. SincronizarDesdeUSB refreshes the drive list through
 * GetUSB. With no drive, it leaves the login usable and re-arms Timer1 to poll again. Otherwise it
 * lists the drives, checks the first one and records its mount point through OptUSB_Click.
 * Timer1_Timer and lblActualizarLista_Click both re-enter SincronizarDesdeUSB. The chosen drive
 * lives in the shared estadoUSB(), which OptUSB_Click fills from raicesUSB by index.
 * cmdCancelarSincronizacion_Click resets IdSinc in the local database and ends the program.
 */
#include "maintenance/SincronizacionUSB.h"

#include <QDate>
#include <QLocale>

#include "core/Dialogs.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "login/ConnLocalBD.h"
#include "maintenance/UsbUnidades.h"
#include "platform/Clock.h"
#include "platform/Files.h"

namespace vx {
namespace {


QString idCompleto() { return ctx().sIdInstitucion + ctx().sTerminacionID; }

// The date conventions a file name can carry (no '/' in a file name).
bool esFecha(const QString& texto) {
    static const char* const formatos[] = {"yyyy-MM-dd", "dd-MM-yyyy", "yyyy.MM.dd",
                                           "dd.MM.yyyy", "yyyy_MM_dd", "dd_MM_yyyy"};
    for (const char* f : formatos)
        if (QDate::fromString(texto, QLatin1String(f)).isValid()) return true;
    // Falls back to the current locale's short date format; text matching none of the six patterns
    // nor that format is not a date.
    return QLocale().toDate(texto, QLocale::ShortFormat).isValid();
}

// Places the frame in the login panel's place, as steps 3 and 7 of the listing do.
void muestraElMarco(IUsbView& view) {
    view.showFrame();
    if (ILoginView* lv = loginView()) lv->setLoginPanelVisible(false);
}

}  // namespace

QString CarpetaDeActualizacionUSB(const QString& unidad) {
    return unidad + QStringLiteral("/Actualizador Portable ") + idCompleto();
}

QString CarpetaDePublicidadUSB(const QString& unidad) {
    return unidad + QStringLiteral("/Actualizador Portable ID ") + idCompleto() + QStringLiteral("/Publicidad");
}

bool EsNombreDeBaseUSB(const QString& nombre) {
    const QString n = nombre.toUpper();
    // The date is the ten characters after "BDVX", and upper-casing first makes the prefix and
    // suffix checks case-blind: "bdvx2024-03-15.vxx" gives mid(4, 10) = "2024-03-15", which
    // matches yyyy-MM-dd.
    return n.startsWith(QLatin1String("BDVX")) && n.endsWith(QLatin1String(".VXX")) && esFecha(n.mid(4, 10));
}

bool SincronizacionUSB::SincronizarDesdeUSB() {
    bool result = true;
    Procedure p(QStringLiteral("FrmLogIn"), QStringLiteral("SincronizarDesdeUSB"));
    p.run([&] {
        ILoginView* lv = loginView();
        p.step(100);
        view_.setTitulo2(QStringLiteral("Sincronizando desde USB..."));
        p.step(110);
        view_.setDrives({});
        p.step(120);
        // With no drive, the timer is re-armed so the list is retried, the Entrar button stays
        // available, and the warning appears only once per instance.
        if (!GetUSB()) {
            view_.setTimer1Enabled(true);
            muestraElMarco(view_);
            result = false;
            if (lv) lv->setEntrarVisible(true);
            view_.setActualizarListaVisible(true);
            if (!bAvisoSinUSBMostrado_) {
                bAvisoSinUSBMostrado_ = true;
                MsgBox("No se encontró ningún dispositivo USB." + kParrafo +
                           "Asegúrate de conectar a esta PC el dispositivo USB que contiene la Base de datos "
                           "sincronizada portablemente.", vbInformation);
            }
            return;
        }
        p.step(130);
        // Drives were found, so polling stops; later refreshes come from the Actualizar lista
        // link.
        view_.setTimer1Enabled(false);
        if (lv) lv->setStatusText(QString());
        view_.showFrame();
        p.step(140);
        view_.setDrives(estadoUSB().aUnidadesUSB);
        p.step(150);
        view_.setActualizarListaVisible(true);
        // checkDrive does not raise the click, so OptUSB_Click is called directly to store the
        // first drive's mount point in sUnidadUSB.
        view_.checkDrive(0);
        OptUSB_Click(0);
        p.step(160);
        muestraElMarco(view_);
    });
    return result;
}

void SincronizacionUSB::Timer1_Timer() {
    // Disabled before the call so each tick runs once; SincronizarDesdeUSB enables it again when
    // no drive is found.
    view_.setTimer1Enabled(false);
    SincronizarDesdeUSB();
}

void SincronizacionUSB::lblActualizarLista_Click() { SincronizarDesdeUSB(); }

void SincronizacionUSB::OptUSB_Click(int index) {
    Procedure p(QStringLiteral("FrmLogIn"), QStringLiteral("OptUSB_Click"));
    p.run([&] {
        p.step(100);
        const QStringList& raices = estadoUSB().raicesUSB;
        // An index outside the listed mount points raises error 9 inside the procedure before
        // sUnidadUSB is touched, so the previous choice stays.
        if (index < 0 || index >= raices.size())
            throw Error(9, QStringLiteral("El subíndice está fuera del intervalo"));
        estadoUSB().sUnidadUSB = raices.at(index);
    });
}

void SincronizacionUSB::cmdCancelarSincronizacion_Click() {
    Procedure p(QStringLiteral("FrmLogIn"), QStringLiteral("cmdCancelarSincronizacion_Click"));
    p.run([&] {
        p.step(100);
        doEvents();
        // Any answer but Yes leaves everything as it was; the default button is No.
        if (MsgBox(QStringLiteral("¿Estás segur@ de cancelar el proceso portable de actualización de parámetros "
                                  "del sistema?"),vbYesNo | vbExclamation | vbDefaultButton2) != vbYes)
            return;
        p.step(110);
        // Without a local connection nothing is changed and the program keeps running.
        if (!ConnLocalBD()) return;
        // Setting IdSinc to '0' in every row of TBL_PARAMETROS clears the pending update before
        // the notice and End.
        ctx().cnLocalBD->execute(QStringLiteral("UPDATE TBL_PARAMETROS SET IdSinc='0'"));
        pause(500);
        p.step(120);
        MsgBox(QStringLiteral("El proceso de actualización de parámetros del sistema ha sido cancelado."), vbInformation);
        End();
    });
}

}  // namespace vx
