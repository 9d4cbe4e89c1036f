#pragma once
// Is there a network at all, and can a given web server be reached right now.
#include "platform/Services.h"

struct ifaddrs;

namespace vx {

class LinuxNetwork : public INetwork {
public:
    bool isNetworkAlive() const override;
    // TCP connect to the URL's host and port (443 for https, 80 for http, unless given),
    // name lookup included, all within timeoutMs.
    bool checkConnection(const QString& url, int timeoutMs) const override;
};

// True when the list has a non-loopback interface that is up, running and has an
// IPv4 or IPv6 address.
bool anyInterfaceAlive(const ifaddrs* list);

}  // namespace vx
