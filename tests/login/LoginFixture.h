#pragma once
// A Local installation with a station database, a platform database, fake services,
// scripted message boxes and a fake login window.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <ostream>

#include "FakeLoginView.h"
#include "FakeServices.h"
#include "PlatformDbFixture.h"
#include "QtPrinters.h"
#include "core/PlatformContext.h"
#include "login/Enlaces.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"

namespace vx::test {

class LoginFixture : public ::testing::Test {
protected:
    LoginFixture() {
        reiniciaEnlacesDelLogin();
        db.prepareLocalContext();
    }
    ~LoginFixture() override { reiniciaEnlacesDelLogin(); }

    // "Procedimiento:" of every error-log record, in order.
    QStringList loggedProcedures() {
        QStringList names;
        const QString text = QString::fromUtf8(db.app().readFile(QStringLiteral("Base de datos/LogVX.txt")));
        static const QRegularExpression line(QStringLiteral("Procedimiento: ([^\\r\\n]*)"));
        for (auto it = line.globalMatch(text); it.hasNext();) names << it.next().captured(1);
        return names;
    }

    QString supportContact() const { return Settings::instance().value(setting::SupportContact); }

    TestSettings settings;
    ScopedFakeServices fakes;
    PlatformDbFixture db;
    FakeLoginView view;
};

}  // namespace vx::test
