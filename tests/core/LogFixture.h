#pragma once
#include "core/DateFormats.h"
// An application folder with "Base de datos", fake services, the shipped settings
// and a Spanish default locale: the setting of every error-log test.
#include <gtest/gtest.h>

#include <QLocale>
#include <optional>

#include "FakeServices.h"
#include "core/PlatformContext.h"

namespace vx::test {

class LogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        savedLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        fakes.clock->setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)));
        fakes.identity->computer = QStringLiteral("AULA-PC07");
        fakes.identity->user = QStringLiteral("profesora");
        resetContext();
    }
    void TearDown() override {
        resetContext();
        QLocale::setDefault(savedLocale_);
    }

    QString logPath() const { return app.databaseFolder() + QStringLiteral("/LogVX.txt"); }
    QByteArray logBytes() const { return app.readFile(QStringLiteral("Base de datos/LogVX.txt")); }
    QString logText() const { return QString::fromUtf8(logBytes()); }

    // The first line's value, formatted with the same locale calls the log uses.
    QString expectedMoment() const {
        const QLocale l;
        const QDateTime m = fakes.clock->now();
        return vx::fechaLarga(m, l) + QLatin1Char(' ') + vx::horaLarga(m, l);
    }

    ScopedFakeServices fakes;
    TempAppFolder app;
    TestSettings settings;

private:
    QLocale savedLocale_;
};

}  // namespace vx::test
