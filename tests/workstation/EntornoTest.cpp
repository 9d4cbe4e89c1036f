// Workstation preparation at start-up on temporary home and application folders, a
// temporary registry store and a real encrypted station database.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

#include "FakeServices.h"
#include "InstalaLibreriasFakes.h"
#include "core/Credenciales.h"
#include "core/ErrorLog.h"
#include "core/PlatformContext.h"
#include "database/BaseDeLaPlataforma.h"
#include "database/ConnectionRegistry.h"
#include "db/SqlCipherEngine.h"
#include "platform/AppPaths.h"
#include "platform/ProgramEnd.h"
#include "maintenance/FolderSecurity.h"
#include "platform/Screen.h"
#include "platform/Settings.h"
#include "workstation/EntornoComun.h"
#include "workstation/EntornoVeltrano.h"
#include "workstation/RegistryStore.h"
#include "workstation/cQueryReg.h"

using namespace vx;
using vx::test::ScopedFakeServices;
using vx::test::TempAppFolder;

namespace {

// Title the fixture stores in the context. Every dialog the pass shows must carry it.
const QString kTitulo = "Veltrano: Login - Versión  1 - Compilación 7 (Local)";
// Used both as the station database password and as the credentials' database password, so the
// code under test can open the file the fixture creates.
const QString kClave = "clave-de-estacion";
// Key whose DefaultProfile and ZXCVX values the restore step reads and writes. Its Profiles subkey
// holds the profiles.
const QString kOutlook = "SOFTWARE\\Microsoft\\Office\\16.0\\Outlook";
// CreaLasLlavesDelRegistroParaElVisor writes one value per executable name under this key.
const QString kEmulacion = "SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";

// Reports a fixed pixel size, so the resolution check sees whatever width and height a case asks
// for.
class FakeScreen : public IScreen {
public:
    FakeScreen(int w, int h) : w_(w), h_(h) {}
    int widthPx() const override { return w_; }
    int heightPx() const override { return h_; }

private:
    int w_, h_;
};

class ScopedScreen {
public:
    // setScreen returns the screen it replaced. The destructor puts that screen back, so nested
    // scopes unwind in reverse order.
    ScopedScreen(int w, int h) : previous_(setScreen(std::make_shared<FakeScreen>(w, h))) {}
    ~ScopedScreen() { setScreen(previous_); }
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;

private:
    std::shared_ptr<IScreen> previous_;
};

// One TBL_OUTLOOK row as the tests compare it. RutaHastaValor is left out because in rows the
// fixture inserts it is always ruta, a backslash and nombre.
struct Fila {
    QString nombre, valor, tipo, ruta;
    bool operator==(const Fila&) const = default;
};

// Members are built in declaration order, so tmp exists before the paths and environment guards
// derived from it. The guards and the screen are undone in reverse when the test ends.
class Entorno : public ::testing::Test {
protected:
    ScopedFakeServices fakes;
    TempAppFolder app;
    QTemporaryDir tmp;
    QString home = tmp.path() + "/home";
    QString registryFile = tmp.path() + "/registry.json";
    // HOME inside tmp keeps the desktop and VirtualStore folders the pass cleans inside the test's
    // own folder.
    ScopedEnv homeEnv{"HOME", home};
    ScopedEnv xdgConfig{"XDG_CONFIG_HOME", tmp.path() + "/config"};  // no user-dirs: the desktop is ~/Desktop
    ScopedEnv registryEnv{"VX_REGISTRY_FILE", registryFile};
    // 1366 is at least 1024 wide, so the resolution check asks nothing unless a test installs a
    // narrower screen.
    ScopedScreen pantalla{1366, 768};

    void SetUp() override {
        QDir().mkpath(home);
        // Clears whatever an earlier test left in the shared context before the title and password
        // are set.
        resetContext();
        ctx().sTituloFormulario = kTitulo;
        credenciales().setPasswordBD(kClave);
        fakes.network->reachable = false;
    }
    void TearDown() override {
        // Closes any station connection a pass left open in the context before the context is
        // reset.
        if (ctx().cnVXDataBase) ctx().cnVXDataBase->close();
        resetContext();
    }

    // The station database with the parameter table the connection check reads, and
    // TBL_OUTLOOK when asked for.
    void creaBaseDeLaEstacion(bool conTablaOutlook, const QList<Fila>& filas = {}) {
        // Creates the encrypted file at the path the code under test uses, with the same password.
        db::createJetDatabase(RutaBaseDeLaEstacion(), kClave);
        db::Connection cn;
        cn.setConnectionString(db::jetConnectionString(RutaBaseDeLaEstacion(), kClave));
        cn.open();
        cn.execute("CREATE TABLE TBL_PARAMETROS (Entero3 INTEGER)");
        if (conTablaOutlook) {
            // The same columns, types and NOT NULL flags that
            // AMissingTableIsCreatedAndNothingRestored expects the code to create by itself.
            cn.execute("CREATE TABLE TBL_OUTLOOK(NombreDeValor varchar(100) NOT NULL,ValorOriginal varchar(50) NOT "
                       "NULL, TipoDeValor varchar(1) NOT NULL, Ruta varchar(255) NOT NULL, RutaHastaValor "
                       "varchar(255) NOT NULL);");
            // Values are bound as parameters, so names and values containing apostrophes are
            // stored unchanged.
            for (const Fila& f : filas)
                cn.execute("INSERT INTO TBL_OUTLOOK VALUES (?, ?, ?, ?, ?)",
                           {f.nombre, f.valor, f.tipo, f.ruta, f.ruta + "\\" + f.nombre});
        }
        cn.close();
    }

    // Sorted by NombreDeValor, so comparisons do not depend on the order rows were inserted or
    // deleted.
    QList<Fila> filasOutlook() {
        db::Connection cn;
        cn.setConnectionString(db::jetConnectionString(RutaBaseDeLaEstacion(), kClave));
        cn.open();
        QList<Fila> filas;
        db::Recordset rs = cn.execute("SELECT NombreDeValor, ValorOriginal, TipoDeValor, Ruta FROM TBL_OUTLOOK "
                                      "ORDER BY NombreDeValor");
        for (; !rs.eof(); rs.moveNext())
            filas << Fila{rs["NombreDeValor"].text(), rs["ValorOriginal"].text(), rs["TipoDeValor"].text(),
                          rs["Ruta"].text()};
        return filas;
    }

    void carpeta(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }
    // Tests compare this with an empty QString to show that nothing was logged.
    QString log() const { return QString::fromUtf8(app.readFile("Base de datos/LogVX.txt")); }

    // Returns nullopt when the value is absent, which EXPECT_FALSE checks.
    static std::optional<RegValue> valor(const QString& key, const QString& name) {
        return RegistryStore().value(HKEY_CURRENT_USER, key, name);
    }
    static void escribe(const QString& key, const QString& name, const RegValue& v) {
        ASSERT_EQ(RegistryStore().setValue(HKEY_CURRENT_USER, key, name, v, true), winerr::Success);
    }
};

// Every entry below root with the contents of its files, for before/after comparisons.
QMap<QString, QByteArray> arbol(const QString& root) {
    // Keys are paths relative to root and keep the leading slash: for root /t/home,
    // /t/home/Desktop becomes "/Desktop". Folders map to "<dir>", so an empty folder and an empty
    // file compare as different.
    QMap<QString, QByteArray> out;
    // Hidden and system entries are included, so a pass that touches only dot-files still shows up
    // in a comparison.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(root.size());
        out[rel] = it.fileInfo().isDir() ? QByteArray("<dir>") : readFile(path);
    }
    return out;
}

TEST_F(Entorno, NarrowScreenAsksAndNoEndsTheProgram) {
    creaBaseDeLaEstacion(true);
    const QString pregunta =
        "Este equipo tiene una resolución de pantalla de 800 x 600 pixeles.\r\n\r\n"
        "Veltrano se ve mejor con una resolución mínima de 1024 x 768.\r\n\r\n"
        "Si decides trabajar con la resolución actual puede ser que no veas bien todos los elementos del "
        "sistema.\r\n\r\n\r\n"
        "¿Deseas continuar con la resolución actual?";
    // Only the width decides. 1024 x 600 asks nothing although 600 is under 768, and 0 x 0 counts
    // as an unknown size. respuesta is the fake dialog's next answer, and vbNo ends the program.
    struct Case {
        int ancho, alto, respuesta;
        bool pregunta, termina;
    } cases[] = {
        {1024, 600, vbYes, false, false},  // only the width counts
        {800, 600, vbYes, true, false},
        {800, 600, vbNo, true, true},
        {0, 0, vbNo, false, false},  // size unknown: nothing to ask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(c.ancho).arg(c.alto).toStdString());
        // Removing Recursos lets each case tell whether the pass got past the resolution check,
        // because the folder comes back only when it did.
        QDir(app.path() + "/Recursos").removeRecursively();
        fakes.dialogs->clear();
        // The -1 values show whether the pass stored the screen size. For 0 x 0 they must stay -1.
        ctx().sngAnchoPantallaPx = ctx().sngAltoPantallaPx = -1;
        ScopedScreen s(c.ancho, c.alto);
        fakes.dialogs->setNextAnswer(c.respuesta);

        if (c.termina) {
            EXPECT_THROW(ConfiguraElEntornoParaVeltranoApp(), ProgramEnd);
            EXPECT_FALSE(QFileInfo::exists(app.path() + "/Recursos"));  // ended before any other step
        } else {
            EXPECT_NO_THROW(ConfiguraElEntornoParaVeltranoApp());
            EXPECT_TRUE(QFileInfo(app.path() + "/Recursos").isDir());
        }
        if (c.pregunta) {
            ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
            EXPECT_EQ(fakes.dialogs->boxes[0].text, pregunta);
            EXPECT_EQ(fakes.dialogs->boxes[0].style, 68);
            EXPECT_EQ(fakes.dialogs->boxes[0].title, kTitulo);
        } else {
            EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
        }
        // A zero in a case means the size is unknown, so the expected value is the -1 set above.
        // Otherwise it is the pixel count as a float, for example 800 becomes 800.0f.
        const float ancho = c.ancho ? float(c.ancho) : -1, alto = c.alto ? float(c.alto) : -1;
        EXPECT_EQ(ctx().sngAnchoPantallaPx, ancho);
        EXPECT_EQ(ctx().sngAltoPantallaPx, alto);
    }
}

TEST_F(Entorno, ProjectFoldersLeaveTheDesktopAndProductFoldersTheVirtualStore) {
    creaBaseDeLaEstacion(true);
    const QString store = home + "/Appdata/local/VirtualStore";  // the spelling on disk differs from the asked one
    // Three desktop folders go and two of the four VirtualStore folders go. Afterwards Otro
    // proyecto, the Escritorio copy of Mis Proyectos_VXP, Otra Marca and Office remain.
    for (const QString& c : {home + "/Desktop/Proyecto_VXLN/sub", home + "/Escritorio/Proyecto_VXLN",
                             home + "/Desktop/Mis Proyectos_VXP", home + "/Desktop/Otro proyecto",
                             home + "/Escritorio/Mis Proyectos_VXP", store + "/Program Files/veltranoApp/Datos",
                             store + "/Program Files/Otra Marca", store + "/Program Files (x86)/Mi VelTrano 2",
                             store + "/Program Files (x86)/Office"})
        carpeta(c);
    // Read-only contents do not keep the platform's folders on the desktop.
    writeFile(home + "/Desktop/Mis Proyectos_VXP/hoja.xlsx", "x");
    ASSERT_EQ(chmod(QFile::encodeName(home + "/Desktop/Mis Proyectos_VXP/hoja.xlsx").constData(), 0444), 0);

    ConfiguraElEntornoParaVeltranoApp();

    EXPECT_EQ(entries(home + "/Desktop"), QStringList{"Otro proyecto"});
    // Only the first desktop loses "Mis Proyectos_VXP"; every desktop loses "Proyecto_VXLN".
    EXPECT_EQ(entries(home + "/Escritorio"), QStringList{"Mis Proyectos_VXP"});
    EXPECT_EQ(entries(store + "/Program Files"), QStringList{"Otra Marca"});
    EXPECT_EQ(entries(store + "/Program Files (x86)"), QStringList{"Office"});
    // Three desktop folders are also removed, yet the count is 2 + 4, so desktop removals add no
    // pause.
    EXPECT_EQ(fakes.clock->pauses.count(1000), 2 + 4);  // one per deleted product folder, one per new work folder
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_EQ(log(), QString());
}

TEST_F(Entorno, WorkingFilesAreClearedAndWorkingFoldersCreated) {
    creaBaseDeLaEstacion(true);
    // Afterwards, everything in Recursos and the top-level PDFs of either letter case are gone.
    // The top-level .txt and .tmp files stay. In Datos, a.tmp and B.TMP go. Only read-only
    // solo.tmp and queda.txt remain.
    for (const char* f : {"Recursos/anuncio.png", "Recursos/notas.txt", "manual.PDF", "guia.pdf", "leeme.txt",
                          "suelto.tmp", "Datos/a.tmp", "Datos/B.TMP", "Datos/solo.tmp", "Datos/queda.txt",
                          "Visor/Cache/c.tmp", "Visor/Cache/Profundo/d.tmp"})
        app.writeFile(f, "x");
    ASSERT_EQ(chmod(QFile::encodeName(app.filePath("Datos/solo.tmp")).constData(), 0444), 0);

    ConfiguraElEntornoParaVeltranoApp();

    EXPECT_TRUE(entries(app.filePath("Recursos")).isEmpty());
    // Power Query, Project and Visor appear although the test never made them: the pass creates
    // the work folders, and Visor gets its own Power Query and Project.
    EXPECT_EQ(entries(app.path()), (QStringList{"Base de datos", "Datos", "Power Query", "Project", "Recursos",
                                                "Visor", "leeme.txt", "suelto.tmp"}));
    // Only the direct subfolders lose their temporary files, and read-only ones stay.
    EXPECT_EQ(entries(app.filePath("Datos")), (QStringList{"queda.txt", "solo.tmp"}));
    EXPECT_EQ(entries(app.filePath("Visor")), (QStringList{"Cache", "Power Query", "Project"}));
    EXPECT_EQ(entries(app.filePath("Visor/Cache")), QStringList{"Profundo"});
    // c.tmp in Visor/Cache is gone, while d.tmp one level deeper stays.
    EXPECT_EQ(entries(app.filePath("Visor/Cache/Profundo")), QStringList{"d.tmp"});
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

TEST_F(Entorno, TemporaryFilesOfAMissingFolderAreNoFailure) {
    // A missing folder is no failure: the call returns and logs nothing.
    EXPECT_NO_THROW(EliminaLosArchivosTemporales(app.filePath("no existe")));
    EXPECT_EQ(log(), QString());
}

TEST_F(Entorno, ApplicationFolderWithoutWriteAccessEndsTheProgram) {
    creaBaseDeLaEstacion(true);
    // A file named Recursos stands where the work folder must be created, which the pass reports
    // as a folder without write access.
    app.writeFile("Recursos", "a file stands where the folder should be");
    app.writeFile("manual.pdf", "x");

    // This call alone runs the write-access check. It ends the program by throwing ProgramEnd
    // after one dialog.
    EXPECT_THROW(MuestraBarradeTareasDeWindows(), ProgramEnd);

    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->boxes[0].text, "No se puede iniciar Veltrano porque la ubicación\r\n" + app.path() +
                                                "\r\n\r\nNO tiene permisos de escritura.");
    EXPECT_EQ(fakes.dialogs->boxes[0].style, 64);
    EXPECT_EQ(fakes.dialogs->boxes[0].title, kTitulo);
    EXPECT_TRUE(QFileInfo::exists(app.filePath("manual.pdf")));  // the pass ended there

    fakes.dialogs->clear();
    // The full pass meets the same check and shows the same single dialog before it ends.
    EXPECT_THROW(ConfiguraElEntornoParaVeltranoApp(), ProgramEnd);
    EXPECT_EQ(fakes.dialogs->boxes.size(), 1);
}

TEST_F(Entorno, OutlookProfileIsRestoredAndThePlatformProfileDropped) {
    creaBaseDeLaEstacion(true);
    escribe(kOutlook, "DefaultProfile", RegValue::sz("VeltranoApp"));
    escribe(kOutlook, "ZXCVX", RegValue::sz("Perfil de Ana"));
    escribe(kOutlook + "\\Profiles\\VeltranoApp\\9375CFF0413111d3B88A00104B2A6676\\00000002", "Account Name",
            RegValue::sz("alumno"));
    escribe(kOutlook + "\\Profiles\\Outlook", "x", RegValue::dwordValue(1));

    // Before the call, DefaultProfile names the platform profile and ZXCVX holds the user's own
    // profile. After it, ZXCVX's value is in DefaultProfile, ZXCVX is gone, and the VeltranoApp
    // profile subtree is removed while the unrelated Outlook profile stays.
    RegresaElEntornoDeOutlook();

    EXPECT_EQ(valor(kOutlook, "DefaultProfile"), RegValue::sz("Perfil de Ana"));
    EXPECT_FALSE(valor(kOutlook, "ZXCVX"));
    EXPECT_EQ(RegistryStore().subkeyNames(HKEY_CURRENT_USER, kOutlook + "\\Profiles"), QStringList{"Outlook"});
}

TEST_F(Entorno, WithoutABackupProfileDefaultProfileStays) {
    creaBaseDeLaEstacion(true);
    // Both an empty ZXCVX and a missing one leave DefaultProfile unchanged, and an empty ZXCVX is
    // kept rather than deleted.
    for (const bool vacio : {true, false}) {
        SCOPED_TRACE(vacio ? "empty ZXCVX" : "no ZXCVX");
        escribe(kOutlook, "DefaultProfile", RegValue::sz("Perfil de Ana"));
        if (vacio) escribe(kOutlook, "ZXCVX", RegValue::sz(""));

        RegresaElEntornoDeOutlook();

        EXPECT_EQ(valor(kOutlook, "DefaultProfile"), RegValue::sz("Perfil de Ana"));
        if (vacio) {
            EXPECT_EQ(valor(kOutlook, "ZXCVX"), RegValue::sz(""));
        }
    }
}

TEST_F(Entorno, BackedUpValuesAreWrittenAndTheirRowsDeleted) {
    const QString ruta = kOutlook + "\\Options\\Mail";
    // D rows become DWORDs and C rows strings. The value with apostrophes is written exactly as
    // stored. " -1 " with blanks around it becomes -1, stored as 0xFFFFFFFF. The X row is neither
    // written nor deleted.
    creaBaseDeLaEstacion(true, {{"EditorPreference", "1", "D", ruta},
                                {"Firma de O'Brien", "Saludos, O'Brien' OR '1'='1", "C", ruta},
                                {"Raro", "7", "X", ruta},
                                {"Negativo", " -1 ", "D", kOutlook + "\\Nueva\\Llave"}});
    // No Office settings for this user: the profile steps are skipped, the rows are not.
    ASSERT_FALSE(RegistryStore().keyExists(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Office\\16.0"));

    RegresaElEntornoDeOutlook();

    EXPECT_EQ(valor(ruta, "EditorPreference"), RegValue::dwordValue(1));
    EXPECT_EQ(valor(ruta, "Firma de O'Brien"), RegValue::sz("Saludos, O'Brien' OR '1'='1"));
    EXPECT_EQ(valor(kOutlook + "\\Nueva\\Llave", "Negativo"), RegValue::dwordValue(0xFFFFFFFFu));
    EXPECT_FALSE(valor(ruta, "Raro"));
    // Only the row of unknown type survives, and every row that was written is deleted.
    EXPECT_EQ(filasOutlook(), (QList<Fila>{{"Raro", "7", "X", ruta}}));
    EXPECT_EQ(log(), QString());
}

TEST_F(Entorno, ANonNumericRowStopsThePassAndKeepsEveryRow) {
    const QString ruta = kOutlook + "\\Options";
    // A is written before B fails to parse as a number. The pass stops there, so C is never
    // written and no row is deleted, not even A's.
    const QList<Fila> filas{{"A", "5", "D", ruta}, {"B", "cinco", "D", ruta}, {"C", "texto", "C", ruta}};
    creaBaseDeLaEstacion(true, filas);

    RegresaElEntornoDeOutlook();

    EXPECT_EQ(valor(ruta, "A"), RegValue::dwordValue(5));
    EXPECT_FALSE(valor(ruta, "B"));
    EXPECT_FALSE(valor(ruta, "C"));
    EXPECT_EQ(filasOutlook(), filas);
    EXPECT_TRUE(log().contains("Módulo: ProcesosComunes\r\n"
                               "Procedimiento: RegresaValorOriginalDeUsuarioDeTablaOutlookDeBDDecimal\r\n"
                               "Número de línea: 100\r\nNúmero del error: 13\r\n"))
        << log().toStdString();
}

TEST_F(Entorno, AMissingTableIsCreatedAndNothingRestored) {
    creaBaseDeLaEstacion(false);

    RegresaElEntornoDeOutlook();

    EXPECT_TRUE(filasOutlook().isEmpty());
    db::Connection cn;
    cn.setConnectionString(db::jetConnectionString(RutaBaseDeLaEstacion(), kClave));
    cn.open();
    QStringList columnas;
    // Name, declared type and NOT NULL flag are joined, so any change to a column of the created
    // table fails the comparison.
    for (const db::ColumnInfo& c : cn.engine()->columns("TBL_OUTLOOK"))
        columnas << c.name + " " + c.declaredType + (c.notNull ? " NOT NULL" : "");
    EXPECT_EQ(columnas, (QStringList{"NombreDeValor varchar(100) NOT NULL", "ValorOriginal varchar(50) NOT NULL",
                                     "TipoDeValor varchar(1) NOT NULL", "Ruta varchar(255) NOT NULL",
                                     "RutaHastaValor varchar(255) NOT NULL"}));
    EXPECT_EQ(log(), QString());
}

TEST_F(Entorno, BrowserEmulationIsSetOnlyWhenAbsentOr9999) {
    struct Case {
        const char* what;
        std::optional<RegValue> antes;
        RegValue despues;
    } cases[] = {
        {"absent", std::nullopt, RegValue::dwordValue(11001)},
        {"9999", RegValue::dwordValue(9999), RegValue::dwordValue(11001)},
        {"9999 as text", RegValue::sz("9999"), RegValue::dwordValue(11001)},
        {"11000 chosen on purpose", RegValue::dwordValue(11000), RegValue::dwordValue(11000)},
        {"empty text", RegValue::sz(""), RegValue::dwordValue(11001)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting the whole key starts each case with neither executable's value present.
        RegistryStore().deleteKey(HKEY_CURRENT_USER, kEmulacion);
        if (c.antes) escribe(kEmulacion, "ORVXPanelMaestro.exe", *c.antes);

        CreaLasLlavesDelRegistroParaElVisor();

        EXPECT_EQ(valor(kEmulacion, "ORVXPanelAlumno.exe"), RegValue::dwordValue(11001));
        // ORVXPanelMaestro.exe is set to 11001 only when it is absent, 9999 as a number or as
        // text, or empty text. Any other value, such as 11000, stays. ORVXPanelAlumno.exe is 11001
        // in every case.
        EXPECT_EQ(valor(kEmulacion, "ORVXPanelMaestro.exe"), c.despues);
    }
}

TEST_F(Entorno, WithoutAStationDatabaseTheRestOfThePassStillRuns) {
    // With no station database the connection step logs under ConectaVXDataBase. The later steps
    // still create folders and registry values, and no dialog is shown.
    ConfiguraElEntornoParaVeltranoApp();

    EXPECT_TRUE(QFileInfo(app.filePath("Visor/Power Query")).isDir());
    EXPECT_EQ(valor(kEmulacion, "ORVXPanelAlumno.exe"), RegValue::dwordValue(11001));
    EXPECT_FALSE(QFileInfo::exists(RutaBaseDeLaEstacion()));  // never created by the table step
    EXPECT_TRUE(log().contains("Procedimiento: ConectaVXDataBase\r\n")) << log().toStdString();
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

TEST_F(Entorno, UserAndComputerNamesComeFromTheSession) {
    fakes.identity->user = "ana.lopez";
    fakes.identity->computer = "AULA-PC07";
    EXPECT_EQ(UsuarioActual(), "ana.lopez");
    EXPECT_EQ(ObtenerNombreDeLaPC(), "AULA-PC07");
    // Without an identity service both lookups give an empty string instead of failing.
    services().identity.reset();
    EXPECT_EQ(UsuarioActual(), QString());
    EXPECT_EQ(ObtenerNombreDeLaPC(), QString());
}

TEST_F(Entorno, ASecondStartChangesNothingMore) {
    const QString ruta = kOutlook + "\\Options\\Mail";
    creaBaseDeLaEstacion(true, {{"EditorPreference", "1", "D", ruta}, {"Raro", "7", "X", ruta}});
    escribe(kOutlook, "ZXCVX", RegValue::sz("Perfil de Ana"));
    escribe(kOutlook + "\\Profiles\\VeltranoApp\\sub", "x", RegValue::sz("y"));
    escribe(kEmulacion, "ORVXPanelMaestro.exe", RegValue::dwordValue(11000));
    carpeta(home + "/Desktop/Proyecto_VXLN");
    carpeta(home + "/AppData/Local/VirtualStore/Program Files/VeltranoApp");
    app.writeFile("Datos/a.tmp", "x");

    // The first pass does the work: it removes the project and VirtualStore folders and the .tmp
    // file, restores the profile, writes and deletes the D row, and keeps 11000. The snapshots
    // below record that state.
    ConfiguraElEntornoParaVeltranoApp();
    const auto homeDespues = arbol(home), appDespues = arbol(app.path());
    const QByteArray registroDespues = readFile(registryFile);
    const QList<Fila> filasDespues = filasOutlook();
    const int pausas = fakes.clock->pauses.size();
    ASSERT_EQ(filasDespues, (QList<Fila>{{"Raro", "7", "X", ruta}}));
    ASSERT_EQ(valor(kOutlook, "DefaultProfile"), RegValue::sz("Perfil de Ana"));

    ctx().cnVXDataBase->close();  // a new start opens it again
    ConfiguraElEntornoParaVeltranoApp();

    // Equal trees, registry file bytes and rows show that the second pass wrote nothing.
    EXPECT_EQ(arbol(home), homeDespues);
    EXPECT_EQ(arbol(app.path()), appDespues);
    EXPECT_EQ(readFile(registryFile), registroDespues);
    EXPECT_EQ(filasOutlook(), filasDespues);
    EXPECT_EQ(fakes.clock->pauses.size(), pausas);  // nothing deleted or created: no pause either
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_EQ(log(), QString());
}

}  // namespace

// Installed, the program folder is the package's and read-only: with the layout file beside the
// programs the set-up, its registry keys, the station and the error log go to the machine's and
// the user's own folders, and nothing is written below the program folder.
TEST_F(Entorno, InstalledLayoutWritesNothingInTheProgramFolder) {
    const QString equipo = tmp.path() + "/var/lib/veltrano";
    const QString datos = tmp.path() + "/datos";
    ScopedEnv xdgData{"XDG_DATA_HOME", datos};
    carpeta(equipo + "/Base de datos");
    // A layout file naming the machine folder selects the installed layout. The program folder's
    // database folder is removed, so the station must go to the machine folder.
    ASSERT_TRUE(app.writeFile(kLayoutFile, "equipo=" + equipo.toUtf8() + "\n"));
    ASSERT_TRUE(QDir(app.databaseFolder()).removeRecursively());
    creaBaseDeLaEstacion(true);
    // Snapshot taken after the station exists in the machine folder, so the whole pass plus a
    // logged error must leave the program folder unchanged.
    const QMap<QString, QByteArray> programaAntes = arbol(app.path());

    ConfiguraElEntornoParaVeltranoApp();
    // An error logged after the pass shows where the log goes, which the last check reads back.
    GrabaErrorEnLog("GenCode", "Prueba", "", "", 100, 5, "registro del equipo", "");

    // The user folder is XDG_DATA_HOME plus /veltrano.
    const QString usuario = datos + "/veltrano";
    EXPECT_EQ(userDataFolder(), usuario);
    EXPECT_EQ(arbol(app.path()), programaAntes);
    EXPECT_EQ(entries(usuario), (QStringList{"Power Query", "Project", "Recursos", "Visor"}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(usuario).constData(), &st), 0);
    // Only the owner may read, write or enter the user folder: 0700, with no set-id or sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(valor(kEmulacion, "ORVXPanelAlumno.exe"), RegValue::dwordValue(11001));
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());

    // The folder-security marker shares the log's file name but sits in the user folder, while
    // logged errors land in the machine's Base de datos folder.
    const struct {
        const char* what;
        QString got, expected;
    } paths[] = {
        {"settings", Settings::settingsFile(), equipo + "/launcher.ini"},
        {"station", RutaBaseDeLaEstacion(), equipo + "/Base de datos/VXDataBase.mdb"},
        {"platform database on this PC", RutaEnLaCarpetaDelPrograma(kArchivoBD), equipo + "/VXDBMSLocal.vxx"},
        {"working resources", entorno::carpetaDeRecursos(), usuario + "/Recursos"},
        {"folder-security marker", RutaDelArchivoMarcador(), usuario + "/LogVX.txt"},
    };
    // Each mismatch prints its label, so a failure says which location moved.
    for (const auto& p : paths) EXPECT_EQ(p.got, p.expected) << p.what;
    EXPECT_TRUE(readFile(equipo + "/Base de datos/LogVX.txt").contains("registro del equipo"));
}
