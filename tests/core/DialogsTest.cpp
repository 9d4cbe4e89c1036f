/*
 * Tests the message-box helpers against the fake dialog service. They check how a numeric style
 * splits into icon, buttons and default answer, and how MsgBox takes scripted answers and then
 * falls back to the style's default. They also check how scoped fakes install and restore the
 * shared services, and how the fake clock moves on each pause.
 */
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "core/Dialogs.h"
#include "core/PlatformContext.h"

namespace vx::test {
namespace {

TEST(DialogsTest, StyleValuesDecodeToIconButtonsAndDefault) {
    // The table reads as sums: 16, 48 and 64 pick Critical, Warning and Information, adding 4
    // gives Yes/No, 36 = 32 + 4 gives Question with Yes/No, and adding 256 moves the default to
    // the second button, so 324 = 64 + 4 + 256 answers vbNo by default.
    const struct {
        int style;
        MsgStyle::Icon icon;
        bool yesNo;
        bool defaultIsSecond;
        int defaultAnswer;
    } cases[] = {
        {0, MsgStyle::None, false, false, vbOK},
        {16, MsgStyle::Critical, false, false, vbOK},
        {48, MsgStyle::Warning, false, false, vbOK},
        {64, MsgStyle::Information, false, false, vbOK},
        {68, MsgStyle::Information, true, false, vbYes},
        {324, MsgStyle::Information, true, true, vbNo},
        {36, MsgStyle::Question, true, false, vbYes},
        {308, MsgStyle::Warning, true, true, vbNo},
    };
    for (const auto& c : cases) {
        const MsgStyle s = decodeStyle(c.style);
        EXPECT_EQ(s.icon, c.icon) << c.style;
        EXPECT_EQ(s.yesNo, c.yesNo) << c.style;
        EXPECT_EQ(s.defaultIsSecond, c.defaultIsSecond) << c.style;
        EXPECT_EQ(defaultAnswer(c.style), c.defaultAnswer) << c.style;
    }
}

TEST(DialogsTest, MsgBoxUsesSystemTitleAndScriptedAnswersThenDefaults) {
    // MsgBox takes its title from the context unless a third argument is given, so the context is
    // reset before and after to keep the title set here from leaking.
    resetContext();
    ctx().sTituloFormulario = QStringLiteral("Veltrano - Escuela");
    {
        ScopedFakeServices fakes;
        fakes.dialogs->pushAnswers({vbNo});
        EXPECT_EQ(MsgBox("¿Reparar?", 68), vbNo);
        EXPECT_EQ(MsgBox("¿Reparar de nuevo?", 68), vbYes);  // queue empty: Enter on "Sí"
        EXPECT_EQ(MsgBox("¿Cancelar?", 308, "SubeBitacora"), vbNo);

        ASSERT_EQ(fakes.dialogs->boxes.size(), 3);
        EXPECT_EQ(fakes.dialogs->texts(), (QStringList{"¿Reparar?", "¿Reparar de nuevo?", "¿Cancelar?"}));
        EXPECT_EQ(fakes.dialogs->boxes[0].title, QStringLiteral("Veltrano - Escuela"));
        // defaulted marks a box that was answered from the style's default because the scripted
        // queue was already empty.
        EXPECT_FALSE(fakes.dialogs->boxes[0].defaulted);
        EXPECT_TRUE(fakes.dialogs->boxes[1].defaulted);
        EXPECT_EQ(fakes.dialogs->lastBox().title, QStringLiteral("SubeBitacora"));
        EXPECT_EQ(fakes.dialogs->lastBox().style, 308);
    }
    resetContext();
}

TEST(DialogsTest, ScopedFakesAreRemovedAtTheEndOfTheScope) {
    // Each ScopedFakeServices replaces the shared services and puts back the ones before it when
    // it ends, so nesting restores the outer fakes first and then the originals.
    const Services before = services();
    {
        ScopedFakeServices fakes;
        EXPECT_EQ(services().dialogs.get(), fakes.dialogs.get());
        EXPECT_EQ(services().clock.get(), fakes.clock.get());
        {
            ScopedFakeServices inner;
            EXPECT_EQ(services().dialogs.get(), inner.dialogs.get());
        }
        EXPECT_EQ(services().dialogs.get(), fakes.dialogs.get());
    }
    EXPECT_EQ(services().dialogs, before.dialogs);
    EXPECT_EQ(services().clock, before.clock);
    EXPECT_EQ(services().network, before.network);
}

TEST(DialogsTest, FakeClockPausesAdvanceTimeAndLetTheTestAct) {
    FakeClock clock;
    const QDateTime start = clock.now();
    const qint64 tick = clock.tickCount();
    int acted = 0;
    clock.onDoEvents = [&] { ++acted; };
    // Each pause adds its milliseconds to both tickCount and now, records its length and calls
    // onDoEvents once, so 500 plus 100 gives 600 ms and two calls.
    clock.pause(500);
    clock.pause(100);
    EXPECT_EQ(clock.tickCount(), tick + 600);
    EXPECT_EQ(start.msecsTo(clock.now()), 600);
    EXPECT_EQ(clock.pauses, (QList<int>{500, 100}));
    EXPECT_EQ(acted, 2);
}

}  // namespace
}  // namespace vx::test
