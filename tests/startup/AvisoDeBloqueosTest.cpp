// The start-up's warning about a database folder whose locks stay on this machine, as
// it reaches the error log.
#include <gtest/gtest.h>

#include <QDir>
#include <QThreadPool>

#include "FakeServices.h"
#include "startup/AvisoDeBloqueos.h"

using namespace vx;
using namespace vx::test;

namespace {

// The fake mountinfo has the folder root on ext4 and compartida as its own cifs mount with nobrl;
// a database in local falls only under the root line and logs nothing, while one inside compartida
// logs a warning naming the mount point, the source and the option.
TEST(AvisoDeBloqueos, UnaCarpetaSinBloqueosEnElServidorQuedaEnElLog) {
    ScopedFakeServices fakes;
    TempAppFolder app;
    TestSettings settings;
    const QString compartida = app.filePath("compartida");
    const QString local = app.filePath("local");
    QDir().mkpath(compartida);
    QDir().mkpath(local);
    // The mount line and the expected message both use the canonical form of the temporary folder.
    const QString raiz = QDir(app.path()).canonicalPath();
    app.writeFile("mountinfo", ("20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                                "31 20 0:51 / " + raiz + "/compartida rw - cifs //srv/vx rw,vers=3.0,nobrl\n")
                                   .toUtf8());

    AvisaSiLosBloqueosNoLleganAlServidor(local + "/VXDBMSLocal.vxx", app.filePath("mountinfo"));
    // Waiting for the global thread pool makes sure any warning queued there is in the log before
    // the file is read.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(app.readFile("Base de datos/LogVX.txt").isEmpty());

    AvisaSiLosBloqueosNoLleganAlServidor(compartida + "/VXDBMSLocal.vxx", app.filePath("mountinfo"));
    QThreadPool::globalInstance()->waitForDone();
    const QString log = QString::fromUtf8(app.readFile("Base de datos/LogVX.txt"));
    EXPECT_TRUE(log.contains("Procedimiento: Main")) << log.toStdString();
    EXPECT_TRUE(log.contains("Descripción del error: La carpeta de la Base de datos " + compartida + " está en " +
                             raiz + "/compartida (cifs //srv/vx): montada con nobrl, los bloqueos de archivo no "
                                    "llegan al servidor."))
        << log.toStdString();
}

}  // namespace
