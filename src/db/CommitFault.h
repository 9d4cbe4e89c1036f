#pragma once
// Test hook beside fault::loseCommitAnswer: the lost answer, with what else the server went
// through before the reconnection (a row gone with a standby promoted without it, say).
#include <QString>
#include <functional>

namespace vx::db::fault {
void loseCommitAnswerAfter(int nth, const QString& onConnection, std::function<void()> meanwhile);
}
