/*
 * Gives the wall-clock time, a monotonic millisecond count and two ways to let Qt events run. The
 * free doEvents and pause forward to whichever IClock services() holds.
 */
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

namespace vx {

QDateTime LinuxClock::now() const { return QDateTime::currentDateTime(); }

qint64 LinuxClock::tickCount() const {
    using namespace std::chrono;
    // steady_clock does not jump when the system time is changed; its epoch is arbitrary, so only
    // differences between two counts mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void LinuxClock::doEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void LinuxClock::pause(int ms) {
    // Zero or a negative wait handles pending events once and returns at once.
    if (ms <= 0) {
        doEvents();
        return;
    }
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // A nested loop ended by a one-shot precise timer, so events keep being delivered for the
    // whole wait.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

void doEvents() { services().clock->doEvents(); }

void pause(int ms) { services().clock->pause(ms); }

}  // namespace vx
