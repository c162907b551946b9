#pragma once

#include <string>

namespace platform {

// The name of this machine (gethostname; the DNS host name on Windows), or "" when the
// system does not give one.
std::string HostName();

}  // namespace platform
