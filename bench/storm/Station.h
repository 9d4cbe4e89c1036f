#pragma once
// What the Cloud and the Local storm workstations share: an installation folder of their
// own with the real identity (the tag comes from the machine id file), stand-in panels for
// the hand-over, the fake window and services, a scripted pupil who answers a retry
// question Yes after thinking (up to a limit, then No), and the start-up's context.
#include <QString>

#include "FakeLoginView.h"
#include "FakeServices.h"

namespace vx::test::storm {

class Station {
public:
    // retryQuestion: which texts of a Yes/No box the pupil takes for "try again?".
    Station(const QString& app, int thinkMs, int maxRetries, QStringList retryQuestion);

    // ctx() as Main leaves it before the login window: station database, profile,
    // workstation tag; platformVersion 1 is Local, 2 Cloud. The removable-media check
    // belongs to another part of the login and passes here.
    void prepare(int platformVersion);

    bool isRetryQuestion(const ShownBox& b) const;
    // The last message the pupil read among the boxes shown from index `from`: any box
    // but a retry question answered Yes. Empty when there was none.
    QString lastMessage(qsizetype from = 0) const;
    // Whether the panel hand-over happened since `from` starts.
    bool handedOver(qsizetype from) const { return fakes.shell->calls.size() == from + 1; }

    ScopedFakeServices fakes;
    FakeLoginView view;
    int questions = 0;  // retry questions answered Yes

private:
    qsizetype callsAtPrepare_ = 0;  // panel starts before this login
    int thinkMs_;
    int maxRetries_;
    QStringList retryQuestion_;
};

// Blocks until the file `path` exists (the storm's start signal); nothing when empty.
void waitForStart(const QString& path);

}  // namespace vx::test::storm
