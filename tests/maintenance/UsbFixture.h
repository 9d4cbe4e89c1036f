/*
 * Sets up each USB update test with a Spanish default locale, a cleared USB state, a platform
 * database prepared for the Local context and a fake clock fixed at 2024-03-15 10:00. Tests attach
 * removable drives as temporary folders registered with the fake drive list. They build an updated
 * copy of the institution's database and write it onto a drive with the provisioning helper. They
 * then inspect file hashes, folder listings and the error log. Members are built in declaration
 * order: settings and fakes come before db, and usbView comes before usb, which is bound to it.
 * The destructor clears the USB state again and restores the saved locale.
 */
#pragma once
// A Local installation after a login (platform database open), a fake login window,
// a fake USB frame and removable drives that are real temporary folders.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "FakeLoginView.h"
#include "FakeServices.h"
#include "PlatformDbFixture.h"
#include "QtPrinters.h"
#include "UsbFolder.h"
#include "core/PlatformContext.h"
#include "login/ConnLocalBD.h"
#include "maintenance/SincronizacionUSB.h"
#include "maintenance/UsbUnidades.h"
#include "maintenance/UsbView.h"
#include "platform/ProgramEnd.h"

namespace vx::test {

// Records each IUsbView call in plain public fields, so tests can assert what the frame was told
// to show.
class FakeUsbView : public IUsbView {
public:
    void setTitulo2(const QString& caption) override { titulo2 = caption; }
    // A new list resets the check to -1, so an index checked in an older list never carries over.
    void setDrives(const QStringList& captions) override {
        drives = captions;
        checked = -1;
    }
    void checkDrive(int index) override { checked = index; }
    void setTimer1Enabled(bool enabled) override { timer1 = enabled; }
    void setActualizarListaVisible(bool visible) override { actualizarLista = visible; }
    void showFrame() override { frameShown = true; }

    QString titulo2;
    QStringList drives;
    // -1 means that no drive is checked.
    int checked = -1;
    bool timer1 = false;
    bool actualizarLista = false;
    bool frameShown = false;
};

class UsbFixture : public ::testing::Test {
protected:
    // 1073741824 bytes, that is 1024 cubed; addDrive's default sizes are 16 and 8 of these.
    static constexpr qint64 kGB = 1073741824;

    UsbFixture() {
        // Saved before the override so the destructor can put it back.
        savedLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        // Clears USB state left by an earlier test before the context is prepared.
        reiniciaEstadoUSB();
        db.prepareLocalContext();
        // The institution and ending come from the database fixture's options, the same pair that
        // id() concatenates.
        ctx().iVersionPlataforma = 1;
        ctx().sIdInstitucion = db.options().institution;
        ctx().sTerminacionID = db.options().ending;
        fakes.clock->setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    }
    ~UsbFixture() override {
        reiniciaEstadoUSB();
        QLocale::setDefault(savedLocale_);
    }

    // The institution ID followed by its ending, e.g. institution "ABC" and ending "01" give
    // "ABC01".
    QString id() const { return db.options().institution + db.options().ending; }

    // A removable drive mounted at a fresh temporary folder.
    QString addDrive(const QString& label, qint64 total = 16 * kGB, qint64 free = 8 * kGB, bool removable = true,
                     bool ready = true) {
        // devices_ owns the folder, so it stays on disk and the returned root stays valid until
        // the fixture is destroyed.
        devices_.push_back(std::make_unique<QTemporaryDir>());
        DriveInfo d;
        d.root = devices_.back()->path();
        d.label = label;
        d.removable = removable;
        d.ready = ready;
        d.totalBytes = total;
        d.freeBytes = free;
        // Each call appends, so a second call adds a second drive after the first.
        fakes.drives->list << d;
        return d.root;
    }

    // An up-to-date copy of the institution's database, told apart by its name, with
    // the parameter flags a school's database carries before the reset.
    QString updatedSource() {
        const QString source = scratch_.filePath(QStringLiteral("actualizada.vxx"));
        // Removes the copy left by an earlier call, because QFile::copy does not overwrite an
        // existing file.
        QFile::remove(source);
        EXPECT_TRUE(QFile::copy(db.platformPath(), source));
        db::Connection cn;
        // Opened with the platform database's own password.
        cn.setConnectionString(db::jetConnectionString(source, db.password()));
        cn.open();
        cn.execute(QStringLiteral("UPDATE TBL_INSTITUCION SET ins_nom = ?"), {QStringLiteral("Escuela Actualizada")});
        // IdSinc "1" and the other three flags are the values the import tests expect to see reset
        // after an import.
        cn.execute(QStringLiteral("UPDATE TBL_PARAMETROS SET IdSinc = '1', BaseRespaldo = -1, Synchronized = '0', "
                                  "FirstTime = '1'"));
        return source;
    }

    // The portable update as the provisioning tool writes it; returns the database path.
    QString prepareUpdate(const QString& root, const QStringList& advertising = {}) {
        // The update is dated 2024-03-14, one day before the fake clock's date.
        vxadmin::UsbFolderSpec plan;
        plan.mountPoint = root;
        plan.institutionId = id();
        plan.sourceDatabase = updatedSource();
        plan.jetPassword = db.password();
        plan.date = QDate(2024, 3, 14);
        plan.advertisingFiles = advertising;
        QString error;
        // An empty path means the plan was refused; the reason is in error, and the expectation
        // prints it.
        const QString path = vxadmin::prepareUsbFolder(plan, &error);
        EXPECT_FALSE(path.isEmpty()) << error.toStdString();
        return path;
    }

    // Writes into the scratch folder and returns the full path; f closes when it leaves scope.
    QString writeScratch(const QString& name, const QByteArray& bytes) {
        QFile f(scratch_.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    static QByteArray digest(const QString& path) {
        QFile f(path);
        // A missing or unreadable file yields an empty array, which never equals a 32-byte SHA-256
        // digest.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // Every entry of a folder, hidden ones included.
    static QStringList entries(const QString& folder) {
        // Sorted by name, so lists compare equal whatever order the entries were created in.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    QString logText() { return QString::fromUtf8(db.app().readFile(QStringLiteral("Base de datos/LogVX.txt"))); }

    // "Procedimiento:" of every error-log record, in order.
    QStringList loggedProcedures() {
        QStringList names;
        const QString text = logText();
        // Captures the rest of the line after "Procedimiento: "; the pattern is static so it is
        // compiled only once.
        static const QRegularExpression line(QStringLiteral("Procedimiento: ([^\\r\\n]*)"));
        for (auto it = line.globalMatch(text); it.hasNext();) names << it.next().captured(1);
        return names;
    }

    TestSettings settings;
    ScopedFakeServices fakes;
    PlatformDbFixture db;
    FakeLoginView view;
    FakeUsbView usbView;
    SincronizacionUSB usb{usbView};

private:
    QLocale savedLocale_;
    // Holds the updated sources and scratch files, and is removed with the fixture.
    QTemporaryDir scratch_;
    // One folder per added drive, all removed when the fixture is destroyed.
    std::vector<std::unique_ptr<QTemporaryDir>> devices_;
};

}  // namespace vx::test
