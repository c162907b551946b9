// A small ODBC layer: handles that free themselves, every failure as a message taken from the
// driver's diagnostics (never an exception), parameters and columns as text. unixODBC on
// Linux, the system's ODBC (odbc32) on Windows.
#ifndef POOL_ODBC_H
#define POOL_ODBC_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pool {

// Set when an ODBC call failed: what was being done, and the driver's diagnostics.
struct OdbcError {
  std::string message;
};

// A parameter of a statement: text, or SQL NULL.
using OdbcParam = std::optional<std::string>;
// A fetched row: each column as text, or empty for NULL.
using OdbcRow = std::vector<std::optional<std::string>>;

struct OdbcResult {
  std::vector<OdbcRow> rows;
  long affected = 0;  // rows an INSERT, UPDATE or DELETE changed
};

enum class OdbcDialect { kPostgreSql, kSqlite, kOther };

class OdbcConnection {
 public:
  OdbcConnection() = default;
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;
  OdbcConnection(OdbcConnection&& other) noexcept;
  OdbcConnection& operator=(OdbcConnection&& other) noexcept;
  ~OdbcConnection();

  // Connects with a connection string ("DSN=...;" or "Driver=...;..."), without prompting.
  // The error never holds the connection string (it may hold a password).
  std::optional<OdbcError> Connect(const std::string& connectionString);

  bool Connected() const { return dbc_ != nullptr; }
  OdbcDialect Dialect() const { return dialect_; }
  const std::string& DbmsName() const { return dbmsName_; }

  // A transaction through the driver (autocommit off until it ends).
  std::optional<OdbcError> BeginTransaction();
  std::optional<OdbcError> EndTransaction(bool commit);

  // Runs one statement with `params` bound to its '?' markers in order; the rows it returns
  // and the count of rows it changed go to `result` when given.
  std::optional<OdbcError> Execute(std::string_view sql, const std::vector<OdbcParam>& params = {},
                                   OdbcResult* result = nullptr);

 private:
  void Close();

  void* env_ = nullptr;
  void* dbc_ = nullptr;
  OdbcDialect dialect_ = OdbcDialect::kOther;
  std::string dbmsName_;
};

}  // namespace pool

#endif  // POOL_ODBC_H
