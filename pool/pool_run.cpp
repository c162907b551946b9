/*
 * Carries one run's use of the pool for its adapters: Start opens the pool, then each adapter goes
 * through Allocate, Written and Finish. The station and run ID kept by Start go into every owner,
 * so Start has to come first. Each public step holds mutex_, because the adapters share one Pool
 * and its single connection. Two free functions stand apart from this: one parses a node ID, the
 * other finds the POOL setting in a configuration text.
 */
#include "pool/pool_run.h"

#include <cctype>

#include "pool/process_alive.h"

namespace pool {

// Reads members that Start writes, so callers hold mutex_. Station and run ID must stay the same
// for the whole run, as the pool matches both on later steps.
PoolOwner PoolRun::OwnerOf(int adapter) const {
  return {station_, adapter, runId_, OwnProcessId()};
}

std::optional<PoolError> PoolRun::Start(const std::string& connectionString,
                                        const std::string& station, const std::string& runId,
                                        std::vector<UncertainAddress>& found) {
  std::lock_guard lock(mutex_);
  station_ = station;
  runId_ = runId;
  if (auto error = pool_.Open(connectionString)) {
    return error;
  }
  // Runs before this run reserves anything, so what it finds was left by earlier processes on the
  // station.
  return pool_.SweepDeadRuns(station_, ProcessAlive, found);
}

std::optional<PoolError> PoolRun::Allocate(const std::string& range, int adapter,
                                           PoolAddress& address) {
  std::lock_guard lock(mutex_);
  return pool_.Reserve(range, OwnerOf(adapter), address);
}

std::optional<PoolError> PoolRun::Written(const PoolAddress& address, int adapter) {
  std::lock_guard lock(mutex_);
  return pool_.MarkWritten(address.nodeId, OwnerOf(adapter));
}

std::optional<PoolError> PoolRun::Finish(const PoolAddress& address, int adapter, bool written,
                                         AdapterOutcome outcome) {
  std::lock_guard lock(mutex_);
  const PoolOwner owner = OwnerOf(adapter);
  switch (outcome) {
    case AdapterOutcome::kDone:
      // MarkDone needs the state 'written', while MarkWritten refuses an address already there;
      // `written` tells which steps remain.
      if (!written) {
        if (auto error = pool_.MarkWritten(address.nodeId, owner)) {
          return error;
        }
      }
      return pool_.MarkDone(address.nodeId, owner);
    case AdapterOutcome::kFailedBeforeWrite:
      // Only an address that never reached the medium may be handed out again.
      return written ? pool_.MarkUncertain(address.nodeId, owner)
                     : pool_.Release(address.nodeId, owner);
    case AdapterOutcome::kFailedAfterWrite:
      return pool_.MarkUncertain(address.nodeId, owner);
  }
  // Reached only by a value outside the cases above; uncertain is the choice that keeps the
  // address from being handed out again.
  return pool_.MarkUncertain(address.nodeId, owner);
}

std::optional<PoolError> PoolRun::AddTrace(int adapter, const std::string& nodeId, long resultCode,
                                           const std::string& time, const std::string& record) {
  std::lock_guard lock(mutex_);
  return pool_.AddTrace({runId_, station_, adapter, nodeId, resultCode, time, record});
}

// Takes exactly 12 hex digits in either letter case; separators or any other length give nullopt.
std::optional<std::array<uint8_t, 6>> NodeIdBytesOf(std::string_view text) {
  if (text.size() != 12) {
    return std::nullopt;
  }
  std::array<uint8_t, 6> bytes{};
  for (size_t i = 0; i < 12; ++i) {
    const char c = text[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    // The first digit of a pair moves up when the second arrives: "A3" gives 10, then 10 * 16 + 3
    // = 163. The highest pair gives 255, which still fits.
    bytes[i / 2] = static_cast<uint8_t>(bytes[i / 2] * 16 + digit);
  }
  return bytes;
}

// An empty result has two meanings: no POOL line, with `error` untouched, or a duplicate, with
// `error` set. The caller therefore passes in an empty `error`. "POOL=" with nothing after it
// gives an empty text, not nullopt.
std::optional<std::string> PoolSettingOf(std::string_view uiConfig, std::string& error) {
  std::optional<std::string> setting;
  size_t pos = 0;
  while (pos < uiConfig.size()) {
    size_t end = uiConfig.find('\n', pos);
    if (end == std::string_view::npos) {
      end = uiConfig.size();
    }
    std::string_view line = uiConfig.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // The file's own rules: up to 20 leading blanks, the keyword in any letter case.
    size_t at = 0;
    while (at < line.size() && at < 20 && (line[at] == ' ' || line[at] == '\t')) {
      ++at;
    }
    if (line.size() < at + 4) {
      continue;
    }
    bool named = true;
    // The cast matters because toupper is undefined for negative char values.
    for (size_t i = 0; i < 4; ++i) {
      named = named && std::toupper(static_cast<unsigned char>(line[at + i])) == "POOL"[i];
    }
    at += 4;
    while (named && at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
      ++at;
    }
    // Also turns away longer words: in "POOLS=x" the character after the keyword is 'S', not '='.
    if (!named || at >= line.size() || line[at] != '=') {
      continue;
    }
    std::string_view value = line.substr(at + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
      value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
      value.remove_suffix(1);
    }
    // A second line is refused even when it repeats the same value.
    if (setting) {
      error = "the UI configuration file has more than one POOL line";
      return std::nullopt;
    }
    setting = std::string(value);
  }
  return setting;
}

}  // namespace pool
