#pragma once
// The server a "Data Source" names. Rows that any member of the workstation's group can
// change name servers, so a route is taken only when it is a TCP server ("host" or
// "host,port") that the settings allow; anything else is refused as an unreachable
// server before a byte, let alone the login, leaves this machine.
#include <QString>

#include "platform/Error.h"
#include "platform/ServerPolicy.h"

namespace vx::db {

struct ServerRoute {
    QString host;
    int port = 5432;
};

// Throws vx::Error (dberr::RouteRefused, ErrorClass::Unreachable) for an empty host, a
// path, a list of hosts, a port that is not 1-65535, any other character, or a host
// that policy does not allow.
ServerRoute allowedRoute(const QString& dataSource, const ServerPolicy& policy);

bool isRefusedRoute(const vx::Error& e);

}  // namespace vx::db
