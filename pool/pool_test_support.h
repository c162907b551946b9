// What the pool's tests share: where they keep their SQLite files (under Wine the Windows
// edition reaches the host's ODBC drivers, which take the file name as a host path: so the
// tests use /tmp there, Wine's drive Z: being /, which both sides read alike), and the two
// databases made afresh for a case.
#ifndef POOL_POOL_TEST_SUPPORT_H
#define POOL_POOL_TEST_SUPPORT_H

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "pool/odbc.h"
#include "pool/pool.h"

namespace pool {

inline std::filesystem::path PoolScratchRoot() {
#ifdef _WIN32
  return "/tmp";
#else
  return std::filesystem::temp_directory_path();
#endif
}

// The path as the driver reads it (forward slashes).
inline std::string DriverPath(const std::filesystem::path& path) {
  return path.generic_string();
}

// An SQLite pool file's connection string: the driver waits up to `busyMilliseconds` for
// another process's transaction.
inline std::string SqlitePoolConnection(const std::filesystem::path& file,
                                        int busyMilliseconds = 60000) {
  return "Driver=SQLite3;Database=" + DriverPath(file) +
         ";Timeout=" + std::to_string(busyMilliseconds) + ";";
}

inline constexpr const char* kNoPostgresServer =
    "KV_POOL_TEST_PG is not set (tests/pool/with-postgres.sh sets it)";

// The PostgreSQL server tests/pool/with-postgres.sh started (KV_POOL_TEST_PG), its pool tables
// dropped so that a case makes them afresh; empty when no server is named. `error` says what
// failed on the server.
inline std::string FreshPostgresPool(std::string& error) {
  const char* server = std::getenv("KV_POOL_TEST_PG");
  if (server == nullptr) {
    return {};
  }
  OdbcConnection db;
  std::optional<OdbcError> failed = db.Connect(server);
  if (!failed) {
    failed = db.Execute("DROP TABLE IF EXISTS kv_pool_trace, kv_pool_address, kv_pool_schema");
  }
  if (failed) {
    error = failed->message;
  }
  return server;
}

// A fresh pool of `kind` ("sqlite": the file `sqliteFile`; otherwise the PostgreSQL server),
// opened in `pool` with its schema made. Its connection string; empty when no PostgreSQL server
// is named (the case is then skipped). `error` says what failed.
inline std::string MakeFreshPool(const std::string& kind, const std::filesystem::path& sqliteFile,
                                 Pool& pool, std::string& error) {
  const std::string connection =
      kind == "sqlite" ? SqlitePoolConnection(sqliteFile) : FreshPostgresPool(error);
  if (connection.empty() || !error.empty()) {
    return connection;
  }
  std::optional<PoolError> failed = pool.Open(connection, true);
  if (!failed) {
    failed = pool.CreateSchema();
  }
  if (failed) {
    error = failed->message;
  }
  return connection;
}

}  // namespace pool

#endif  // POOL_POOL_TEST_SUPPORT_H
