// The shared node-ID / serial-number pool in a database reached over ODBC (PostgreSQL for
// many stations, SQLite for one). Every address has a state:
//   free -> reserved (station, adapter, run id, process, time) -> written (the medium may
//   hold it: its write has begun) -> done (the run read it back and succeeded);
//   reserved -> free when the run failed before anything was written;
//   reserved or written -> uncertain when the medium may hold it but the run did not finish
//   (failed after the write, or its process died). An uncertain address is never handed out
//   again. Allocation is one transaction that no two stations can both win.
#ifndef POOL_POOL_H
#define POOL_POOL_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pool/odbc.h"

namespace pool {

enum class PoolErrorKind {
  kDatabase,   // unreachable, missing driver, a statement failed
  kSchema,     // the database has no pool schema, or one of another version
  kExhausted,  // no free address left in the range
  kState,      // the address is not in the state the step needs (held by another run?)
};

struct PoolError {
  PoolErrorKind kind = PoolErrorKind::kDatabase;
  std::string message;
};

// Node ID as 12 upper-case hex digits; serial number as its six characters (empty: none).
struct PoolAddress {
  std::string nodeId;
  std::string serial;
};

struct PoolOwner {
  std::string station;  // host name
  int adapter = 0;
  std::string runId;
  long pid = 0;  // the process that reserved, so that a dead run is recognised
};

struct RangeState {
  std::string range;
  long free = 0, reserved = 0, written = 0, done = 0, uncertain = 0;
};

struct UncertainAddress {
  std::string range;
  PoolAddress address;
  PoolOwner owner;
  std::string since;
};

struct TraceRow {
  std::string runId;
  std::string station;
  int adapter = 0;
  std::string nodeId;  // empty when none was allocated
  long resultCode = 0;
  std::string time;    // UTC, ISO 8601
  std::string record;  // the JSON object
};

class Pool {
 public:
  // Connects; the schema is checked unless `forCreate` (kvpool create).
  std::optional<PoolError> Open(const std::string& connectionString, bool forCreate = false);

  std::optional<PoolError> CreateSchema();

  // Adds the addresses, in the order given, to the range (created when new), in one
  // transaction: an address already in any range refuses the whole import.
  std::optional<PoolError> ImportRange(const std::string& range,
                                       const std::vector<PoolAddress>& addresses);

  // Reserves the range's next free address for `owner`.
  std::optional<PoolError> Reserve(const std::string& range, const PoolOwner& owner,
                                   PoolAddress& address);

  // The steps after the reservation; each needs the address held by `owner`'s run.
  std::optional<PoolError> MarkWritten(const std::string& nodeId, const PoolOwner& owner);
  std::optional<PoolError> MarkDone(const std::string& nodeId, const PoolOwner& owner);
  std::optional<PoolError> Release(const std::string& nodeId, const PoolOwner& owner);
  std::optional<PoolError> MarkUncertain(const std::string& nodeId, const PoolOwner& owner);

  // Reservations of `station` whose process is gone (`alive` false) become uncertain; they are
  // added to `found`.
  std::optional<PoolError> SweepDeadRuns(const std::string& station,
                                         const std::function<bool(long pid)>& alive,
                                         std::vector<UncertainAddress>& found);

  std::optional<PoolError> States(std::vector<RangeState>& states);
  std::optional<PoolError> Uncertain(std::vector<UncertainAddress>& addresses);

  std::optional<PoolError> AddTrace(const TraceRow& row);
  std::optional<PoolError> Traces(std::vector<TraceRow>& rows);

  // The address a node ID has, with its state ("free", ...); kState when it is not in the pool.
  std::optional<PoolError> StateOf(const std::string& nodeId, std::string& state, PoolOwner& owner);

 private:
  std::optional<PoolError> Move(const std::string& nodeId, const PoolOwner& owner, const char* from,
                                const char* to, const char* step);
  std::optional<PoolError> Run(std::string_view sql, const std::vector<OdbcParam>& params = {},
                               OdbcResult* result = nullptr);
  std::optional<PoolError> Begin();
  std::optional<PoolError> Commit();
  void Rollback();

  OdbcConnection db_;
};

// The current time, UTC, ISO 8601 with seconds ("2026-12-18T01:02:03Z").
std::string UtcNow();

}  // namespace pool

#endif  // POOL_POOL_H
