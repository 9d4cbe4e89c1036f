#pragma once
// The system clock and the "let events run" / "wait while events run" services.
#include "platform/Services.h"

namespace vx {

class LinuxClock : public IClock {
public:
    QDateTime now() const override;
    qint64 tickCount() const override;  // monotonic milliseconds
    void doEvents() override;
    // Runs the event loop for ms milliseconds, so timers and window events go on.
    // Without a QCoreApplication there is no loop to run and it simply sleeps.
    void pause(int ms) override;
};

// Shorthands for services().clock.
void doEvents();
void pause(int ms);

}  // namespace vx
