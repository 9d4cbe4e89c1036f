// The overdue rule of the parameter update.
#include "UsbFixture.h"
#include "maintenance/SincronizacionFecha.h"

namespace vx::test {
namespace {

// The refusal a student sees.
const QString kAlumno = QStringLiteral(
    "El sistema no se encuentra disponible en este momento.\r\n\r\nConsulta con tu Profesor o solicita al "
    "Administrador Veltrano de tu Institución que realice el proceso de Actualización de parámetros para que el "
    "sistema esté disponible.");
// The warning for other levels, built around the default 30 days.
const QString kVencido = QStringLiteral(
    "Ya han pasado más de 30 días desde la fecha en que se realizó la actualización de parámetros del sistema por "
    "última vez.\r\n\r\nUna vez que ingreses, este proceso se ejecutará automáticamente.");
// The warning shown when an update is forced.
const QString kObligado = QStringLiteral(
    "Es necesario actualizar los parámetros del sistema.\r\n\r\nUna vez que ingreses, este proceso se ejecutará "
    "automáticamente.");

class UsbValidaFecha : public UsbFixture {
protected:
    // EXPECT rather than ASSERT: a failed connection is reported, but the test still runs.
    UsbValidaFecha() { EXPECT_TRUE(ConnLocalBD()); }

    // Last update the given number of days before today (15/03/2024, 10:00); nullopt: Null.
    void lastUpdate(std::optional<int> daysAgo) {
        const QVariant value = daysAgo ? QVariant(QDateTime(QDate(2024, 3, 15).addDays(-*daysAgo), QTime(18, 30)))
                                       : QVariant(QMetaType(QMetaType::QDateTime));
        db.platform(QStringLiteral("UPDATE TBL_INSTITUCION SET FechaDeUltimaSincronizacion = ?"), {value});
    }
};

TEST_F(UsbValidaFecha, DueDateLevelAndForcedUpdate) {
    struct Case {
        const char* name;
        std::optional<int> daysAgo;
        bool forced;
        const char* nivel;
        bool expected;
        QString message;  // empty: no box
    };
    // Level "3" is a student, "4" a teacher and "7" an administrator. Day 30 passes silently. From
    // day 31, or when forced, a student is refused while the others pass with a warning. With no
    // date recorded the record counts as overdue.
    const Case cases[] = {
        {"due day itself, student", 30, false, "3", true, {}},
        {"due day itself, teacher", 30, false, "4", true, {}},
        {"day after, student", 31, false, "3", false, kAlumno},
        {"day after, teacher", 31, false, "4", true, kVencido},
        {"day after, administrator", 31, false, "7", true, kVencido},
        {"forced, student", 0, true, "3", false, kAlumno},
        {"forced, teacher", 0, true, "4", true, kObligado},
        {"no update recorded, teacher", std::nullopt, false, "4", true, kVencido},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Message boxes from the previous case are dropped, so each case counts only its own.
        fakes.dialogs->clear();
        lastUpdate(c.daysAgo);
        ctx().bObligarActualizarParametros = c.forced;
        ctx().sNivel = QString::fromLatin1(c.nivel);

        EXPECT_EQ(ValidaFechaDeUltimaSincronizacion(), c.expected);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
        } else {
            ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
            EXPECT_EQ(fakes.dialogs->lastBox().text, c.message);
            EXPECT_EQ(fakes.dialogs->lastBox().style, 48);
        }
    }
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(UsbValidaFecha, TheDaysComeFromTheParameters) {
    // A value of 7 in DiasParaActualizarParametros replaces the 30. Day 7 passes, while day 8
    // warns with "7" in the text.
    db.setPlatformParameter(QStringLiteral("DiasParaActualizarParametros"), 7);
    ctx().sNivel = QStringLiteral("4");
    lastUpdate(7);
    EXPECT_TRUE(ValidaFechaDeUltimaSincronizacion());
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    lastUpdate(8);
    EXPECT_TRUE(ValidaFechaDeUltimaSincronizacion());
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_TRUE(fakes.dialogs->lastBox().text.startsWith(QStringLiteral("Ya han pasado más de 7 días")));
}

TEST_F(UsbValidaFecha, WhenOverdueTheUpdateFlagsAreReset) {
    db.setPlatformParameter(QStringLiteral("Synchronized"), QStringLiteral("1"));
    db.setPlatformParameter(QStringLiteral("FirstTime"), QStringLiteral("1"));
    ctx().sNivel = QStringLiteral("4");
    lastUpdate(31);
    EXPECT_TRUE(ValidaFechaDeUltimaSincronizacion());
    EXPECT_EQ(ctx().sComparacionVersion, QString());  // the template's version is this program's
    // Being overdue sets Synchronized to "0".
    EXPECT_EQ(db.platformValue(QStringLiteral("SELECT Synchronized FROM TBL_PARAMETROS")).text(), QStringLiteral("0"));
    const db::Value firstTime = db.platformValue(QStringLiteral("SELECT FirstTime FROM TBL_PARAMETROS"));
    EXPECT_FALSE(firstTime.isNull());
    // FirstTime becomes an empty string, not Null.
    EXPECT_EQ(firstTime.text(), QString());
}

TEST_F(UsbValidaFecha, WithoutTheInstitutionRowItRefusesSilently) {
    // With an institution id that has no row, even an administrator with a fresh date is refused.
    // No box is shown and nothing is logged.
    ctx().sIdInstitucion = QStringLiteral("ZZZZZZ01XY");
    ctx().sNivel = QStringLiteral("7");
    lastUpdate(0);
    EXPECT_FALSE(ValidaFechaDeUltimaSincronizacion());
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

}  // namespace
}  // namespace vx::test
