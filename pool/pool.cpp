/*
 * Tracks each address as one row of kv_pool_address and moves it between states with conditional
 * UPDATEs: the WHERE clause names the state a step expects, and the count of changed rows tells
 * whether the step happened. An empty optional means success throughout. Open comes first, because
 * it connects and settles the dialect on which the transaction calls and Reserve branch. Work that
 * takes several statements runs between Begin and Commit, with Rollback when a statement fails.
 * The class takes no lock of its own, so threads that share a Pool have to take turns.
 */
#include "pool/pool.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace pool {
namespace {

// CreateSchema stores this text and Open compares against it, so changing it makes Open refuse
// every database created with the earlier value.
constexpr const char* kSchemaVersion = "1";

PoolError DatabaseError(const OdbcError& error) {
  return {PoolErrorKind::kDatabase, error.message};
}

// NULL and empty text both come out as "", so code that must tell them apart tests the optional
// itself, as ImportRange does.
std::string Text(const std::optional<std::string>& value) {
  return value.value_or("");
}

// Parses the leading decimal digits; NULL or text without a number gives 0, with no error
// reported.
long Number(const std::optional<std::string>& value) {
  return value ? std::strtol(value->c_str(), nullptr, 10) : 0;
}

}  // namespace

std::string UtcNow() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
#ifdef _WIN32
  // The two functions take their arguments in opposite order; both fill the local `utc` instead of
  // the static buffer gmtime shares between callers.
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  // The result is 20 characters and a terminator. Its fixed width means that text order is also
  // time order.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Success means only that the statement ran: an UPDATE that matched no row succeeds too, so
// callers that care look at `affected` or `rows`.
std::optional<PoolError> Pool::Run(std::string_view sql, const std::vector<OdbcParam>& params,
                                   OdbcResult* result) {
  if (auto error = db_.Execute(sql, params, result)) {
    return DatabaseError(*error);
  }
  return std::nullopt;
}

// SQLite takes the write lock at BEGIN IMMEDIATE, so two processes never both read the same
// free row (its driver would only BEGIN DEFERRED); PostgreSQL's driver keeps its own account of
// the transaction, so it goes through the ODBC calls.
std::optional<PoolError> Pool::Begin() {
  if (db_.Dialect() == OdbcDialect::kSqlite) {
    return Run("BEGIN IMMEDIATE");
  }
  if (auto error = db_.BeginTransaction()) {
    return DatabaseError(*error);
  }
  return std::nullopt;
}

// Has to take the same branch as Begin: a transaction opened by a SQL statement is ended by one,
// and one opened through the driver is ended through the driver.
std::optional<PoolError> Pool::Commit() {
  if (db_.Dialect() == OdbcDialect::kSqlite) {
    return Run("COMMIT");
  }
  if (auto error = db_.EndTransaction(true)) {
    return DatabaseError(*error);
  }
  return std::nullopt;
}

// Called on the way out of a failed step, so that the next Begin on this connection does not meet
// a transaction still open.
void Pool::Rollback() {
  // Nothing more to report: the failure that led here is what the caller reports.
  if (db_.Dialect() == OdbcDialect::kSqlite) {
    (void)db_.Execute("ROLLBACK");
  } else {
    (void)db_.EndTransaction(false);
  }
}

std::optional<PoolError> Pool::Open(const std::string& connectionString, bool forCreate) {
  if (auto error = db_.Connect(connectionString)) {
    return DatabaseError(*error);
  }
  // Checked for a create as well, since CreateSchema and Reserve have SQL for just these two
  // dialects.
  if (db_.Dialect() == OdbcDialect::kOther) {
    return PoolError{PoolErrorKind::kDatabase, "the pool database is " + db_.DbmsName() +
                                                   "; the pool runs on PostgreSQL or SQLite"};
  }
  // A database about to receive the schema has no kv_pool_schema table yet, so the version query
  // below would fail.
  if (forCreate) {
    return std::nullopt;
  }
  OdbcResult result;
  // A missing table shows up as a failed SELECT, hence kSchema here instead of the kDatabase that
  // Run would give.
  if (auto error = db_.Execute("SELECT version FROM kv_pool_schema", {}, &result)) {
    return PoolError{PoolErrorKind::kSchema,
                     "the database holds no pool (kvpool create makes one): " + error->message};
  }
  // The size test comes first so that rows[0] is not read from an empty table; a second version
  // row is refused as well.
  if (result.rows.size() != 1 || Text(result.rows[0][0]) != kSchemaVersion) {
    return PoolError{PoolErrorKind::kSchema, std::string("the pool schema is not version ") +
                                                 kSchemaVersion + " of this tool"};
  }
  return std::nullopt;
}

// Both databases can roll back CREATE TABLE, so a failure at any statement leaves no half-made
// schema. There is no IF NOT EXISTS: on a database that already holds a pool the first statement
// fails and the existing tables stay as they were.
std::optional<PoolError> Pool::CreateSchema() {
  const bool postgres = db_.Dialect() == OdbcDialect::kPostgreSql;
  // The key is numbered by the database in insertion order, which Traces relies on when it sorts
  // by id; the two dialects spell such a column differently.
  const std::string traceId =
      postgres ? "id BIGSERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY AUTOINCREMENT";
  // node_id is the key of the whole table, not of a range, so one ID cannot sit in two ranges.
  // UNIQUE (range_name, seq) keeps the order within a range unambiguous. The owner columns allow
  // NULL because a free address has no owner. The index follows Reserve's search: range and state
  // are fixed, then the lowest seq is the first entry.
  const std::vector<std::string> statements = {
      "CREATE TABLE kv_pool_schema (version VARCHAR(8) NOT NULL)",
      "CREATE TABLE kv_pool_address ("
      " node_id CHAR(12) PRIMARY KEY,"
      " range_name VARCHAR(64) NOT NULL,"
      " seq INTEGER NOT NULL,"
      " serial VARCHAR(6) NOT NULL,"
      " state VARCHAR(10) NOT NULL,"
      " station VARCHAR(255), adapter INTEGER, run_id VARCHAR(64), owner_pid INTEGER,"
      " reserved_at VARCHAR(32), updated_at VARCHAR(32),"
      " UNIQUE (range_name, seq))",
      "CREATE INDEX kv_pool_next ON kv_pool_address (range_name, state, seq)",
      "CREATE TABLE kv_pool_trace (" + traceId +
          ", run_id VARCHAR(64) NOT NULL, station VARCHAR(255) NOT NULL, adapter INTEGER NOT NULL,"
          " node_id CHAR(12), result_code INTEGER NOT NULL, recorded_at VARCHAR(32) NOT NULL,"
          " record TEXT NOT NULL)",
      std::string("INSERT INTO kv_pool_schema (version) VALUES ('") + kSchemaVersion + "')",
  };
  if (auto error = Begin()) {
    return error;
  }
  for (const std::string& sql : statements) {
    if (auto error = Run(sql)) {
      Rollback();
      error->message = "creating the pool schema: " + error->message;
      return error;
    }
  }
  return Commit();
}

std::optional<PoolError> Pool::ImportRange(const std::string& range,
                                           const std::vector<PoolAddress>& addresses) {
  if (auto error = Begin()) {
    return error;
  }
  OdbcResult last;
  // Read inside the transaction that inserts. If two imports still computed the same numbers,
  // UNIQUE (range_name, seq) would refuse one of them.
  if (auto error =
          Run("SELECT MAX(seq) FROM kv_pool_address WHERE range_name = ?", {range}, &last)) {
    Rollback();
    return error;
  }
  // MAX over no rows returns one row holding NULL, so a new range starts at 0; testing for NULL
  // matters, as Number would turn it into 0 and the range would start at 1. With a highest seq of
  // 41, three new addresses get 42, 43 and 44.
  long seq = last.rows.empty() || !last.rows[0][0] ? 0 : Number(last.rows[0][0]) + 1;
  const std::string now = UtcNow();
  for (const PoolAddress& address : addresses) {
    // Parameters travel as text, hence the CAST for the integer column. A node ID repeated in
    // `addresses` or already in the pool violates the primary key, and the rollback then removes
    // the rows inserted before it.
    if (auto error = Run("INSERT INTO kv_pool_address (node_id, range_name, seq, serial, state,"
                         " updated_at) VALUES (?, ?, CAST(? AS INTEGER), ?, 'free', ?)",
                         {address.nodeId, range, std::to_string(seq++), address.serial, now})) {
      Rollback();
      error->message = "importing " + address.nodeId + ": " + error->message;
      return error;
    }
  }
  return Commit();
}

// Takes the free address with the lowest seq, so addresses leave in import order. PostgreSQL does
// it in one UPDATE, SQLite in a SELECT and an UPDATE under the write lock; both leave node ID and
// serial in `result`. `address` is assigned only on success.
std::optional<PoolError> Pool::Reserve(const std::string& range, const PoolOwner& owner,
                                       PoolAddress& address) {
  const std::string now = UtcNow();
  // The order must match the '?' markers in setOwned, where `now` fills both reserved_at and
  // updated_at. Each branch appends a seventh value for its own WHERE clause.
  const std::vector<OdbcParam> owned = {owner.station, std::to_string(owner.adapter),
                                        owner.runId,   std::to_string(owner.pid),
                                        now,           now};
  const char* setOwned =
      "UPDATE kv_pool_address SET state = 'reserved', station = ?,"
      " adapter = CAST(? AS INTEGER), run_id = ?, owner_pid = CAST(? AS INTEGER),"
      " reserved_at = ?, updated_at = ?";
  OdbcResult result;
  if (db_.Dialect() == OdbcDialect::kPostgreSql) {
    // The row lock decides; a row another station is taking right now is passed over.
    std::vector<OdbcParam> params = owned;
    params.push_back(range);
    // A single statement needs no Begin or Commit: it finds, locks and changes the row, and
    // RETURNING hands back what was taken.
    if (auto error = Run(std::string(setOwned) +
                             " WHERE node_id = (SELECT node_id FROM kv_pool_address"
                             " WHERE range_name = ? AND state = 'free' ORDER BY seq LIMIT 1"
                             " FOR UPDATE SKIP LOCKED) RETURNING node_id, serial",
                         params, &result)) {
      return error;
    }
  } else {
    if (auto error = Begin()) {
      return error;
    }
    if (auto error = Run("SELECT node_id, serial FROM kv_pool_address"
                         " WHERE range_name = ? AND state = 'free' ORDER BY seq LIMIT 1",
                         {range}, &result)) {
      Rollback();
      return error;
    }
    // With no free row the transaction still has to end, so control goes on to Commit and the
    // shared check below reports kExhausted.
    if (!result.rows.empty()) {
      std::vector<OdbcParam> params = owned;
      params.push_back(result.rows[0][0]);
      OdbcResult update;
      if (auto error = Run(std::string(setOwned) + " WHERE node_id = ? AND state = 'free'", params,
                           &update)) {
        Rollback();
        return error;
      }
      // The write lock makes this impossible; were it lost, the address is not ours.
      if (update.affected != 1) {
        Rollback();
        return PoolError{
            PoolErrorKind::kDatabase,
            "the pool lost the reservation of " + Text(result.rows[0][0]) + " to another process"};
      }
    }
    // SQLite can refuse a COMMIT while another process is reading and leave the transaction open;
    // the rollback ends it.
    if (auto error = Commit()) {
      Rollback();
      return error;
    }
  }
  if (result.rows.empty()) {
    return PoolError{PoolErrorKind::kExhausted,
                     "the pool has no free node ID left in range " + range};
  }
  address.nodeId = Text(result.rows[0][0]);
  address.serial = Text(result.rows[0][1]);
  return std::nullopt;
}

// `from` is a whole SQL condition, so it can accept several states, and `to` is a bare state name.
// Both are pasted into the statement and must stay literals from this file; the other values are
// bound.
std::optional<PoolError> Pool::Move(const std::string& nodeId, const PoolOwner& owner,
                                    const char* from, const char* to, const char* step) {
  OdbcResult result;
  std::string sql = std::string("UPDATE kv_pool_address SET state = '") + to +
                    "', updated_at = ? WHERE node_id = ? AND run_id = ? AND station = ? AND " +
                    from;
  if (auto error = Run(sql, {UtcNow(), nodeId, owner.runId, owner.station}, &result)) {
    return error;
  }
  // node_id is the primary key, so the count is 0 or 1. Zero covers an unknown ID, another run or
  // station, and a wrong state alike. The owner's adapter and pid are not compared.
  if (result.affected != 1) {
    return PoolError{PoolErrorKind::kState, std::string("the pool refused to ") + step + " " +
                                                nodeId + ": it is not held by run " + owner.runId};
  }
  return std::nullopt;
}

std::optional<PoolError> Pool::MarkWritten(const std::string& nodeId, const PoolOwner& owner) {
  return Move(nodeId, owner, "state = 'reserved'", "written", "mark as written");
}

// Accepts only 'written', so a reserved address has to pass through MarkWritten first.
std::optional<PoolError> Pool::MarkDone(const std::string& nodeId, const PoolOwner& owner) {
  return Move(nodeId, owner, "state = 'written'", "done", "mark as done");
}

// Leaves the owner columns filled, so Uncertain can still tell who held the address.
std::optional<PoolError> Pool::MarkUncertain(const std::string& nodeId, const PoolOwner& owner) {
  return Move(nodeId, owner, "state IN ('reserved', 'written')", "uncertain", "mark as uncertain");
}

// Has its own UPDATE because Move leaves the owner columns alone, and these must be cleared. The
// address keeps its seq: if 3 is released while 4 and 5 are done, the next Reserve takes 3 again.
std::optional<PoolError> Pool::Release(const std::string& nodeId, const PoolOwner& owner) {
  OdbcResult result;
  if (auto error = Run("UPDATE kv_pool_address SET state = 'free', station = NULL, adapter = NULL,"
                       " run_id = NULL, owner_pid = NULL, reserved_at = NULL, updated_at = ?"
                       " WHERE node_id = ? AND run_id = ? AND station = ? AND state = 'reserved'",
                       {UtcNow(), nodeId, owner.runId, owner.station}, &result)) {
    return error;
  }
  if (result.affected != 1) {
    return PoolError{PoolErrorKind::kState, "the pool refused to release " + nodeId +
                                                ": it is not reserved by run " + owner.runId};
  }
  return std::nullopt;
}

// Each UPDATE stands alone, without a transaction around the loop. After an error midway, the rows
// already changed stay uncertain and are in `found`.
std::optional<PoolError> Pool::SweepDeadRuns(const std::string& station,
                                             const std::function<bool(long pid)>& alive,
                                             std::vector<UncertainAddress>& found) {
  OdbcResult held;
  // Limited to one station because a process ID means something only on its own host.
  if (auto error = Run("SELECT range_name, node_id, serial, adapter, run_id, owner_pid, state"
                       " FROM kv_pool_address WHERE station = ?"
                       " AND state IN ('reserved', 'written') ORDER BY range_name, seq",
                       {station}, &held)) {
    return error;
  }
  for (const OdbcRow& row : held.rows) {
    const long pid = Number(row[5]);
    if (alive(pid)) {
      continue;
    }
    UncertainAddress lost{Text(row[0]),
                          {Text(row[1]), Text(row[2])},
                          {station, static_cast<int>(Number(row[3])), Text(row[4]), pid},
                          UtcNow()};
    OdbcResult result;
    // The state is part of the condition: a run that moved on meanwhile is left alone.
    if (auto error = Run("UPDATE kv_pool_address SET state = 'uncertain', updated_at = ?"
                         " WHERE node_id = ? AND run_id = ? AND state = ?",
                         {lost.since, lost.address.nodeId, lost.owner.runId, row[6]}, &result)) {
      return error;
    }
    // Zero means the row changed between the SELECT and this UPDATE, for example from reserved to
    // written, so it is not reported.
    if (result.affected == 1) {
      found.push_back(std::move(lost));
    }
  }
  return std::nullopt;
}

std::optional<PoolError> Pool::States(std::vector<RangeState>& states) {
  OdbcResult result;
  if (auto error = Run("SELECT range_name, state, COUNT(*) FROM kv_pool_address"
                       " GROUP BY range_name, state ORDER BY range_name, state",
                       {}, &result)) {
    return error;
  }
  for (const OdbcRow& row : result.rows) {
    // ORDER BY range_name keeps a range's rows together, so comparing with the last entry is
    // enough. Rows (A, done, 2), (A, free, 5), (B, free, 1) give two entries; a state without a
    // row keeps its count of 0.
    if (states.empty() || states.back().range != Text(row[0])) {
      states.push_back(RangeState{Text(row[0])});
    }
    RangeState& range = states.back();
    const std::string state = Text(row[1]);
    const long count = Number(row[2]);
    if (state == "free") {
      range.free = count;
    } else if (state == "reserved") {
      range.reserved = count;
    } else if (state == "written") {
      range.written = count;
    } else if (state == "done") {
      range.done = count;
    } else if (state == "uncertain") {
      range.uncertain = count;
    }
  }
  return std::nullopt;
}

// updated_at serves as `since`: no method here changes a row once it is uncertain, so it still
// holds the time of that move.
std::optional<PoolError> Pool::Uncertain(std::vector<UncertainAddress>& addresses) {
  OdbcResult result;
  if (auto error = Run("SELECT range_name, node_id, serial, station, adapter, run_id, owner_pid,"
                       " updated_at FROM kv_pool_address WHERE state = 'uncertain'"
                       " ORDER BY range_name, seq",
                       {}, &result)) {
    return error;
  }
  for (const OdbcRow& row : result.rows) {
    addresses.push_back(
        {Text(row[0]),
         {Text(row[1]), Text(row[2])},
         {Text(row[3]), static_cast<int>(Number(row[4])), Text(row[5]), Number(row[6])},
         Text(row[7])});
  }
  return std::nullopt;
}

// `state` and `owner` are set only on success. For a free address the owner comes back as empty
// texts and zeros, its columns being NULL.
std::optional<PoolError> Pool::StateOf(const std::string& nodeId, std::string& state,
                                       PoolOwner& owner) {
  OdbcResult result;
  if (auto error = Run("SELECT state, station, adapter, run_id, owner_pid FROM kv_pool_address"
                       " WHERE node_id = ?",
                       {nodeId}, &result)) {
    return error;
  }
  if (result.rows.empty()) {
    return PoolError{PoolErrorKind::kState, nodeId + " is not in the pool"};
  }
  const OdbcRow& row = result.rows[0];
  state = Text(row[0]);
  owner = {Text(row[1]), static_cast<int>(Number(row[2])), Text(row[3]), Number(row[4])};
  return std::nullopt;
}

std::optional<PoolError> Pool::AddTrace(const TraceRow& row) {
  // Stays SQL NULL when no address was allocated; Traces turns it back into an empty text.
  OdbcParam nodeId;
  if (!row.nodeId.empty()) {
    nodeId = row.nodeId;
  }
  return Run(
      "INSERT INTO kv_pool_trace (run_id, station, adapter, node_id, result_code,"
      " recorded_at, record) VALUES (?, ?, CAST(? AS INTEGER), ?, CAST(? AS INTEGER), ?, ?)",
      {row.runId, row.station, std::to_string(row.adapter), nodeId, std::to_string(row.resultCode),
       row.time, row.record});
}

std::optional<PoolError> Pool::Traces(std::vector<TraceRow>& rows) {
  OdbcResult result;
  if (auto error = Run("SELECT run_id, station, adapter, node_id, result_code, recorded_at, record"
                       " FROM kv_pool_trace ORDER BY id",
                       {}, &result)) {
    return error;
  }
  for (const OdbcRow& row : result.rows) {
    rows.push_back({Text(row[0]), Text(row[1]), static_cast<int>(Number(row[2])), Text(row[3]),
                    Number(row[4]), Text(row[5]), Text(row[6])});
  }
  return std::nullopt;
}

}  // namespace pool
