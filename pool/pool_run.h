// One patch64 run's use of the pool, in the order the run takes its steps:
//   Start      before any adapter is touched: connects, checks the schema, and marks this
//              station's reservations whose process is gone as uncertain (reported);
//   Allocate   per adapter, before anything is programmed: the range's next address;
//   Written    once the medium holds the address, read back;
//   Finish     at the end of the adapter's job: done, free again when nothing reached the
//              medium, or uncertain when something may have.
// The adapters of a parallel run share it: one call at a time uses the connection.
#ifndef POOL_POOL_RUN_H
#define POOL_POOL_RUN_H

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pool/pool.h"

namespace pool {

enum class AdapterOutcome {
  kDone,               // programmed and read back
  kFailedBeforeWrite,  // nothing was written to the medium
  kFailedAfterWrite,   // a write began: the medium may hold the address
};

class PoolRun {
 public:
  // `station` is the host name, `runId` the run's id; the process is this one.
  std::optional<PoolError> Start(const std::string& connectionString, const std::string& station,
                                 const std::string& runId, std::vector<UncertainAddress>& found);

  std::optional<PoolError> Allocate(const std::string& range, int adapter, PoolAddress& address);
  std::optional<PoolError> Written(const PoolAddress& address, int adapter);
  // `written` says whether Written was called for the address.
  std::optional<PoolError> Finish(const PoolAddress& address, int adapter, bool written,
                                  AdapterOutcome outcome);
  // The adapter's trace record (`record`, one JSON object) into the pool's trace table, under
  // this run's id and station; `nodeId` is the one the adapter holds (empty: unknown).
  std::optional<PoolError> AddTrace(int adapter, const std::string& nodeId, long resultCode,
                                    const std::string& time, const std::string& record);

 private:
  PoolOwner OwnerOf(int adapter) const;

  std::mutex mutex_;
  Pool pool_;
  std::string station_;
  std::string runId_;
};

// The six bytes of a node ID the pool holds as 12 hex digits; none when malformed.
std::optional<std::array<uint8_t, 6>> NodeIdBytesOf(std::string_view text);

// The POOL line of a UI configuration file: the text after its '=' up to the line end, blanks
// around it removed (no comment is cut off: a connection string holds ';'). None without a
// POOL line; `error` set (and none returned) when the file has two.
std::optional<std::string> PoolSettingOf(std::string_view uiConfig, std::string& error);

}  // namespace pool

#endif  // POOL_POOL_RUN_H
