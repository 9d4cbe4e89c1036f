// Lays out a demo installation of the launcher in a folder: settings, the station
// database in the chosen mode, the component folder and, for the Local modes, a
// platform database folder beside it.
//
//   vx-demo-layout --dir DIR --mode local|cloud|sin-ruta
//
// "local" stores the platform database folder DIR/Servidor Veltrano; "sin-ruta" creates
// that folder too but stores none, so the launcher asks for it; "cloud" opens no
// database at start-up.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

#include "SettingsFile.h"
#include "database/schema/DatabaseFile.h"
#include "database/schema/Schema.h"
#include "db/Connection.h"
#include "platform/Error.h"
#include "platform/Settings.h"

namespace {

int usage() {
    std::fputs("usage: vx-demo-layout --dir <folder> --mode local|cloud|sin-ruta\n", stderr);
    return 2;
}

void creaBase(const QString& ruta, const QString& password, const vx::schema::DatabaseSchema& esquema) {
    QFile::remove(ruta);
    vx::schema::createDatabaseFile(ruta, password, esquema);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString dir, modo;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dir") && i + 1 < args.size())
            dir = args[++i];
        else if (args[i] == QLatin1String("--mode") && i + 1 < args.size())
            modo = args[++i];
        else
            return usage();
    }
    if (dir.isEmpty() || !QStringList{"local", "cloud", "sin-ruta"}.contains(modo)) return usage();
    dir = QDir(dir).absolutePath();

    try {
        QDir().mkpath(dir + "/Base de datos");
        QDir().mkpath(dir + "/Utilerías/DLLs");
        const QString ini = dir + "/launcher.ini";
        QString error;
        if (!vxadmin::writeSettingsFile(ini,
                                        {{"workstation/component_folder", dir + "/componentes"},
                                         {"workstation/font_folder", dir + "/fuentes"}},
                                        &error)) {
            std::fprintf(stderr, "vx-demo-layout: %s\n", qPrintable(error));
            return 1;
        }
        vx::Settings::instance().load(ini);
        const QString password = vx::Settings::instance().value(vx::setting::JetPassword);

        const QString servidor = dir + "/Servidor Veltrano";
        if (modo != "cloud") {
            QDir().mkpath(servidor);
            creaBase(servidor + "/VXDBMSLocal.vxx", password, vx::schema::platformSchema());
            QFile companero(servidor + "/VXDBMSLocal.mdb");
            if (!companero.open(QIODevice::WriteOnly)) throw vx::Error(vx::err::PathFileAccess, companero.errorString());
        }

        const QString estacion = dir + "/Base de datos/VXDataBase.mdb";
        creaBase(estacion, password, vx::schema::stationSchema());
        vx::db::Connection cn;
        cn.setConnectionString(vx::db::jetConnectionString(estacion, password));
        cn.open();
        cn.execute("UPDATE TBL_PARAMETROS SET VersionPlataforma = ?, sRutaAlServidorLocal = ?",
                   {modo == "cloud" ? 2 : 1, modo == "local" ? servidor : QString()});
        cn.close();
    } catch (const vx::Error& e) {
        std::fprintf(stderr, "vx-demo-layout: error %d: %s\n", e.number(), qPrintable(e.text()));
        return 1;
    }
    std::printf("%s\n", qPrintable(dir));
    return 0;
}
