#pragma once
// A program folder with its station database and a platform database folder on a
// local disk, fake services, a recording repair view and a scripted stand-in for the
// folder-security utility; real SQLCipher files throughout.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <ostream>

#include "FakeServices.h"
#include "PlantedKinds.h"
#include "QtPrinters.h"
#include "db/Connection.h"
#include "maintenance/RepairView.h"

namespace vx::test {

class RecordingRepairView : public IRepairView {
public:
    void setProgressVisible(bool v) override { progressVisible = v; }
    void setProgress(int percent) override { progress << percent; }
    void setRepairButtonsEnabled(bool e) override {
        buttonsEnabled = e;
        buttonChanges << e;
    }
    void setRepairPanelVisible(bool v) override { panelVisible = v; }
    void refresh() override { ++refreshes; }

    bool progressVisible = false;
    bool buttonsEnabled = true;
    bool panelVisible = true;
    int refreshes = 0;
    QList<int> progress;
    QList<bool> buttonChanges;
};

// How the stand-in utility answers an action: by creating the marker or not.
struct UtilityAnswers {
    bool lift = true;   // "QuitarSeguridad"
    bool share = true;  // "Compartir"
    // Each start removes a marker left from before, as if the utility started afresh;
    // off by default: the real utility leaves the marker alone.
    bool clearsMarker = false;
};

// An open connection to a database file; throws like the data layer does.
std::unique_ptr<db::Connection> openJet(const QString& path, const QString& password);
QByteArray fileBytes(const QString& path);  // empty when absent
inline QStringList sorted(QStringList l) {
    std::sort(l.begin(), l.end());
    return l;
}

class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Paths.
    QString app() const { return app_.path(); }
    QString folder() const { return folder_; }  // F
    QString dbPath() const { return folder_ + QStringLiteral("/VXDBMSLocal.vxx"); }
    QString inFolder(const QString& name) const { return folder_ + '/' + name; }
    QString marker() const { return app_.path() + QStringLiteral("/LogVX.txt"); }
    QStringList folderFiles() const;  // names in F, sorted
    QString first() const;             // the Jet database password
    QString second() const;            // the second Jet password

    // Databases.
    void createPlatformDatabase(const QString& path, const QString& password) const;
    void createStationDatabase() const;
    void writeCompanion() const;  // "VXDBMSLocal.mdb"
    static qint64 count(db::Connection& c, const QString& table);

    // F holding only the companion file and kind planted in the database's place, as
    // another member of the group can leave it.
    void plantDatabase(const PlantedKind& kind, const Elsewhere& other);
    // Whether a plain file of F (a link is not looked through) holds another member's files.
    bool folderHoldsFilesOf(const Elsewhere& other) const;
    // Runs run with each planted kind in the database's place; the other member's files stay
    // untouched and none of them lands in F.
    void forEachPlantedDatabase(const std::function<void()>& run);

    // The stand-in utility, run at every "let events run" after it was started.
    void scriptUtility(const UtilityAnswers& answers);
    int utilityStarts(const QString& action) const;
    int restarts() const;

    QString errorLog() const;
    QStringList shownTexts() const { return fakes_.dialogs->texts(); }

    ScopedFakeServices fakes_;
    TestSettings settings_;
    TempAppFolder app_;
    RecordingRepairView view_;
    QString folder_;
    UtilityAnswers answers_;
    int handledCalls_ = 0;
};

}  // namespace vx::test
