/*
 * Asks gethostname for the name, keeping the last buffer byte zero as a terminator.
 */
#include "platform/host_name.h"

#include <array>

#include <unistd.h>

namespace platform {

std::string HostName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) {
    return {};
  }
  return std::string(name.data());
}

}  // namespace platform
