#pragma once
// The setting of the connection and profile tests: fake services, a temporary
// application folder, the shipped settings, a fresh platform context with the
// title and Jet password the start-up gives it, and real database files built by
// the schema code.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "FakeServices.h"
#include "db/Value.h"

namespace vx::test {

inline const QString kTitulo = QStringLiteral("Veltrano - Pruebas");

class LauncherFixture : public ::testing::Test {
protected:
    LauncherFixture();
    ~LauncherFixture() override;

    // "Base de datos/VXDataBase.mdb" with the station layout and reference rows.
    QString createStation();
    // folder/VXDBMSLocal.vxx from the embedded template, and the companion
    // "VXDBMSLocal.mdb" unless told otherwise. Creates folder. Returns the .vxx path.
    QString createPlatform(const QString& folder, bool companion = true);

    // Statements on a database file through a connection of their own.
    void execOn(const QString& file, const QString& sql, const QVariantList& params = {});
    db::Value valueOn(const QString& file, const QString& sql, const QVariantList& params = {});
    QString stationPath() const;

    // Procedure names of the error-log records, in order.
    QStringList loggedProcedures() const;

    QString jetPassword() const;

    ScopedFakeServices fakes;
    TempAppFolder app;
    TestSettings settings;
};

}  // namespace vx::test
