/*
 * Checks the Linux clock. pause must wait the asked milliseconds, as measured by tickCount, with
 * or without a Qt application, and pause and doEvents must run pending Qt events. now must give
 * local time, and the free doEvents and pause helpers must go through the clock held in
 * vx::services().
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "platform/Clock.h"

namespace {

// Kept at namespace scope because QCoreApplication holds on to argc and argv for its whole life,
// so they must outlive the application object.
int argc = 1;
char arg0[] = "test_platform";
char* argv[] = {arg0, nullptr};

TEST(LinuxClock, PauseWithoutAnApplicationStillWaits) {
    // Needs no application yet; the only one in this file lives on the stack of the next test.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    vx::LinuxClock clock;
    const qint64 start = clock.tickCount();
    clock.pause(30);
    EXPECT_GE(clock.tickCount() - start, 30);
    clock.doEvents();  // nothing to run, must not fail
}

TEST(LinuxClock, EventsRunDuringPauseAndDoEvents) {
    QCoreApplication app(argc, argv);
    vx::LinuxClock clock;

    bool queued = false;
    QMetaObject::invokeMethod(&app, [&] { queued = true; }, Qt::QueuedConnection);
    clock.doEvents();
    EXPECT_TRUE(queued);

    bool timerFired = false;
    // The 5 ms timer can only fire if pause keeps the event loop turning during its 60 ms.
    QTimer::singleShot(5, &app, [&] { timerFired = true; });
    const qint64 start = clock.tickCount();
    clock.pause(60);
    EXPECT_TRUE(timerFired);
    EXPECT_GE(clock.tickCount() - start, 60);
}

TEST(LinuxClock, NowIsTheLocalTime) {
    vx::LinuxClock clock;
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = clock.now();
    EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTime());
}

// The shorthands go through whatever clock the services hold.
class CountingClock : public vx::LinuxClock {
public:
    void doEvents() override { ++events; }
    void pause(int ms) override { pauses += ms; }
    int events = 0;
    int pauses = 0;
};

TEST(LinuxClock, FreeHelpersUseTheServiceClock) {
    auto counting = std::make_shared<CountingClock>();
    vx::services().clock = counting;
    vx::doEvents();
    vx::pause(100);
    vx::resetServices();
    EXPECT_EQ(counting->events, 1);
    EXPECT_EQ(counting->pauses, 100);
}

}  // namespace
