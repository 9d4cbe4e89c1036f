/*
 * Tests Procedure, which runs a body while tracking the last step number. When an Error or any
 * other exception escapes, run logs it with the module, procedure and step, and returns false.
 * tryRun only keeps the failure, and ProgramEnd is let through without logging.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "LogFixture.h"
#include "core/Procedure.h"
#include "platform/ProgramEnd.h"

namespace vx::test {
namespace {

class ProcedureTest : public LogFixture {
protected:
    // The context's institution ID, terminal suffix and user feed the record's ID and user lines;
    // ID VX is the first two joined, 000123 plus ABCD.
    void SetUp() override {
        LogFixture::SetUp();
        ctx().sIdInstitucion = QStringLiteral("000123");
        ctx().sTerminacionID = QStringLiteral("ABCD");
        ctx().sIdUsuario = QStringLiteral("P00001");
    }
};

// Shaped like the system's procedures: the result is held in a local and the
// failure path leaves through the normal exit.
int countUntilFailure(int failAt) {
    // Steps go 100 to 140 by ten and held takes a step only after it passes, so failing at 130
    // returns 120, while a failAt of 0 never matches and returns 140.
    int held = 0;
    Procedure p(QStringLiteral("GenCode"), QStringLiteral("LeeParametros"));
    p.run([&] {
        for (int step = 100; step <= 140; step += 10) {
            p.step(step);
            if (step == failAt) throw Error(err::FileNotFound, QStringLiteral("No se encontró el archivo"));
            held = step;
        }
    });
    return held;
}

TEST_F(ProcedureTest, FailureIsLoggedWithStepAndContextAndHeldResultReturned) {
    // err::FileNotFound appears as error number 53 in the record, and the step reached, 130, is
    // the line number.
    EXPECT_EQ(countUntilFailure(130), 120);
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nID VX: 000123ABCD\r\nUsuario VX: P00001\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nMódulo: GenCode\r\nProcedimiento: LeeParametros\r\n"
                                             "Número de línea: 130\r\nNúmero del error: 53\r\n"
                                             "Descripción del error: No se encontró el archivo\r\n"
                                             "Observaciones: \r\n")));
}

TEST_F(ProcedureTest, SuccessWritesNothing) {
    EXPECT_EQ(countUntilFailure(0), 140);
    EXPECT_FALSE(QFileInfo::exists(logPath()));
}

TEST_F(ProcedureTest, ForeignExceptionIsLoggedAsInvalidProcedureCall) {
    Procedure p(QStringLiteral("Cifrado"), QStringLiteral("Cifrar"));
    EXPECT_FALSE(p.run([&] {
        p.step(110);
        // A non-Error exception is mapped to InvalidProcedureCall, logged as number 5 with what()
        // as the description.
        throw std::runtime_error("desbordamiento");
    }));
    ASSERT_TRUE(p.failure().has_value());
    EXPECT_EQ(p.failure()->number(), err::InvalidProcedureCall);
    EXPECT_TRUE(logText().contains(QStringLiteral("Número de línea: 110\r\nNúmero del error: 5\r\n"
                                                  "Descripción del error: desbordamiento\r\n")));
}

TEST_F(ProcedureTest, ProgramEndPassesThroughWithoutLogging) {
    Procedure p(QStringLiteral("FrmLogIn"), QStringLiteral("cmdCerrar_Click"));
    try {
        p.run([&] {
            p.step(100);
            // End throws ProgramEnd, which run must let out with its exit code and without writing
            // a record.
            End(3);
        });
        FAIL() << "ProgramEnd was swallowed";
    } catch (const ProgramEnd& e) {
        EXPECT_EQ(e.exitCode, 3);
    }
    EXPECT_FALSE(QFileInfo::exists(logPath()));
}

TEST_F(ProcedureTest, TryRunKeepsTheFailureWithoutLogging) {
    Procedure p(QStringLiteral("ProcesosComunes"), QStringLiteral("ConnLocalBD"));
    // tryRun keeps the Error, its class included, in failure() but writes nothing to the log.
    EXPECT_FALSE(p.tryRun([] { throw Error(3356, QStringLiteral("bloqueada"), ErrorClass::Locked); }));
    ASSERT_TRUE(p.failure().has_value());
    EXPECT_EQ(p.failure()->errorClass(), ErrorClass::Locked);
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    // The next run logs again.
    EXPECT_FALSE(p.run([] { throw Error(3356, QStringLiteral("bloqueada")); }));
    EXPECT_TRUE(QFileInfo::exists(logPath()));
}

TEST_F(ProcedureTest, UnwritableLogStillLeavesThroughTheExit) {
    ASSERT_TRUE(QDir().mkpath(logPath()));
    // A failing log write does not stop run from returning, so the held value 100 still comes
    // back.
    EXPECT_EQ(countUntilFailure(110), 100);
}

}  // namespace
}  // namespace vx::test
