/*
 * Turns a restart command line into a bare instance ID, checking command word, argument count,
 * quotes and "@" in that order; the first check to fail sets the message and yields nullopt.
 */
#include "tools/devcon_args.h"

#include "platform/ascii_case.h"

namespace kvtools {
namespace {

// `error` must not be null: each refusal writes through it, while a successful parse leaves it
// unchanged.
std::optional<std::string> Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ParseRestartArgs(const std::vector<std::string>& args,
                                            std::string* error) {
  if (args.empty()) {
    return Fail(error, "no command given");
  }
  if (!platform::EqualsNoCase(args[0], "restart")) {
    return Fail(error, "unknown command \"" + args[0] + "\"");
  }
  if (args.size() < 2) {
    return Fail(error, "restart needs the instance ID of the device");
  }
  if (args.size() > 2) {
    return Fail(error, "restart takes one instance ID, got " + std::to_string(args.size() - 1) +
                           " arguments");
  }
  std::string id = args[1];
  const bool opens = !id.empty() && id.front() == '"';
  // A lone quote opens but does not close, so it is refused and size() - 2 below cannot wrap.
  const bool closes = id.size() >= 2 && id.back() == '"';
  if (opens != closes) {
    return Fail(error, "unbalanced quote in " + id);
  }
  if (opens) {
    id = id.substr(1, id.size() - 2);
  }
  // Without the "@" the device console would read a hardware ID pattern, which can name many
  // devices: only one named instance is ever restarted here.
  if (id.empty() || id[0] != '@') {
    return Fail(error, "expected \"@<instance id>\", got " + args[1]);
  }
  // For example, "@A\1" with its quotes has become @A\1 by here and is returned as A\1.
  id.erase(0, 1);
  if (id.empty()) {
    return Fail(error, "the instance ID after \"@\" is empty");
  }
  return id;
}

}  // namespace kvtools
