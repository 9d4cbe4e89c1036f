#pragma once
// A provisioning step that cannot go on: the message tells the operator what was
// wrong and what to do. The command line prints it and exits with status 1.
#include <QString>
#include <stdexcept>

namespace vxadmin {

class AdminError : public std::runtime_error {
public:
    explicit AdminError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace vxadmin
