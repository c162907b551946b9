/*
 * Wraps an ODBC connection and runs SQL with text parameters and text results. Connect sets up the
 * environment and connection handles that the other calls rely on, and without them those calls
 * return an error. Each Execute uses a Statement of its own, freed on every way out, and reads the
 * rows through ReadColumn. Errors are returned as values, with nullopt for success, and Diagnose
 * builds most of them from the driver's records, so it has to run before the failing handle is
 * freed.
 */
#include "pool/odbc.h"

// The ANSI entry points without their "A" suffix: every driver manager exports those (Wine's
// odbc32 has no SQLDriverConnectA), and the build's UNICODE must not turn them into the W ones.
#define SQL_NOUNICODEMAP
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <utility>

namespace pool {
namespace {

bool Succeeded(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// "<what>: [SQLSTATE] text; [SQLSTATE] text" from the handle's diagnostic records.
OdbcError Diagnose(SQLSMALLINT type, SQLHANDLE handle, std::string_view what) {
  std::string message(what);
  if (handle == nullptr) {
    return {message + ": no handle"};
  }
  // Stops at the first record that cannot be read, and after eight at the latest, to bound the
  // message.
  for (SQLSMALLINT record = 1; record <= 8; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[512] = {};
    SQLSMALLINT length = 0;
    // SQL_SUCCESS_WITH_INFO counts as success here, so a text longer than the buffer is kept in
    // its cut form.
    SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, text, sizeof text, &length);
    if (!Succeeded(rc)) {
      break;
    }
    message += record == 1 ? ": [" : "; [";
    message += reinterpret_cast<const char*>(state);
    message += "] ";
    message += reinterpret_cast<const char*>(text);
  }
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return {message};
}

// Owns one statement handle. A failed allocation leaves it null, so get() must be checked before
// use.
class Statement {
 public:
  explicit Statement(SQLHDBC dbc) {
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_))) {
      stmt_ = nullptr;
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() {
    if (stmt_ != nullptr) {
      SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    }
  }
  SQLHSTMT get() const { return stmt_; }

 private:
  SQLHSTMT stmt_ = nullptr;
};

// The search is case-sensitive and matches anywhere in the name; an empty name gives kOther.
OdbcDialect DialectOf(const std::string& name) {
  if (name.find("PostgreSQL") != std::string::npos) {
    return OdbcDialect::kPostgreSql;
  }
  if (name.find("SQLite") != std::string::npos) {
    return OdbcDialect::kSqlite;
  }
  return OdbcDialect::kOther;
}

// One column of the current row as text (any length), or nullopt for NULL.
std::optional<OdbcError> ReadColumn(SQLHSTMT stmt, SQLUSMALLINT column,
                                    std::optional<std::string>& value) {
  std::string text;
  char buffer[256];
  for (;;) {
    SQLLEN indicator = 0;
    // Each call on the same column goes on where the last one stopped. The buffer takes 255
    // characters and a NUL, so 600 single-byte characters arrive as 255, 255 and 90.
    SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) {
      break;
    }
    if (!Succeeded(rc)) {
      return Diagnose(SQL_HANDLE_STMT, stmt, "reading a result column");
    }
    // NULL resets the value, whereas an empty string gives a value that is present but empty.
    if (indicator == SQL_NULL_DATA) {
      value.reset();
      return std::nullopt;
    }
    if (rc == SQL_SUCCESS) {
      text.append(buffer);
      break;
    }
    text.append(buffer);  // truncated: the rest follows in the next call
  }
  value = std::move(text);
  return std::nullopt;
}

}  // namespace

// The handles are taken out of `other`, so its destructor finds null and closes nothing.
OdbcConnection::OdbcConnection(OdbcConnection&& other) noexcept
    : env_(std::exchange(other.env_, nullptr)),
      dbc_(std::exchange(other.dbc_, nullptr)),
      dialect_(other.dialect_),
      dbmsName_(std::move(other.dbmsName_)) {}

OdbcConnection& OdbcConnection::operator=(OdbcConnection&& other) noexcept {
  if (this != &other) {
    // Frees the handles held so far, which would be lost once overwritten.
    Close();
    env_ = std::exchange(other.env_, nullptr);
    dbc_ = std::exchange(other.dbc_, nullptr);
    dialect_ = other.dialect_;
    dbmsName_ = std::move(other.dbmsName_);
  }
  return *this;
}

OdbcConnection::~OdbcConnection() {
  Close();
}

// ODBC wants this order: disconnect, free the connection, then its environment. Clearing the
// members makes a second call do nothing.
void OdbcConnection::Close() {
  if (dbc_ != nullptr) {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
  }
  if (env_ != nullptr) {
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    env_ = nullptr;
  }
}

// Any earlier connection is closed first, even if the new one then fails.
std::optional<OdbcError> OdbcConnection::Connect(const std::string& connectionString) {
  Close();
  SQLHENV env = nullptr;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    return OdbcError{"the ODBC driver manager could not be started"};
  }
  // Stored at once, so Close frees the environment even when a later step fails.
  env_ = env;
  // The version must be set before a connection can be allocated from the environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = nullptr;
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    return Diagnose(SQL_HANDLE_ENV, env, "allocating an ODBC connection");
  }
  // A copy, because the ODBC call takes a pointer to non-const text.
  std::string text = connectionString;
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                  static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT);
  if (!Succeeded(rc)) {
    OdbcError error = Diagnose(SQL_HANDLE_DBC, dbc, "connecting to the pool database");
    // `dbc_` is still null here, so Close would not free this handle. It was never connected and
    // needs no disconnect.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return error;
  }
  dbc_ = dbc;
  SQLCHAR name[128] = {};
  SQLSMALLINT length = 0;
  if (Succeeded(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &length))) {
    dbmsName_ = reinterpret_cast<const char*>(name);
  }
  dialect_ = DialectOf(dbmsName_);
  return std::nullopt;
}

// ODBC has no call to begin a transaction: with autocommit off, the next statement starts one, and
// it lasts until EndTransaction.
std::optional<OdbcError> OdbcConnection::BeginTransaction() {
  if (dbc_ == nullptr) {
    return OdbcError{"not connected to the pool database"};
  }
  if (!Succeeded(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                   reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
    return Diagnose(SQL_HANDLE_DBC, dbc_, "starting a transaction");
  }
  return std::nullopt;
}

std::optional<OdbcError> OdbcConnection::EndTransaction(bool commit) {
  if (dbc_ == nullptr) {
    return OdbcError{"not connected to the pool database"};
  }
  std::optional<OdbcError> error;
  if (!Succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK))) {
    error = Diagnose(SQL_HANDLE_DBC, dbc_,
                     commit ? "committing a transaction" : "rolling back a transaction");
  }
  // Autocommit is switched back on even after a failed commit or rollback, so that later
  // statements do not stay in manual mode. The first error is the one returned.
  if (!Succeeded(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                   reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0)) &&
      !error) {
    error = Diagnose(SQL_HANDLE_DBC, dbc_, "ending a transaction");
  }
  return error;
}

// Parameters replace the statement's ? marks in order, with nullopt standing for NULL. `result`
// may be null when the caller needs neither the row count nor the rows.
std::optional<OdbcError> OdbcConnection::Execute(std::string_view sql,
                                                 const std::vector<OdbcParam>& params,
                                                 OdbcResult* result) {
  if (dbc_ == nullptr) {
    return OdbcError{"not connected to the pool database"};
  }
  Statement stmt(static_cast<SQLHDBC>(dbc_));
  if (stmt.get() == nullptr) {
    return Diagnose(SQL_HANDLE_DBC, dbc_, "allocating a statement");
  }
  // Bound buffers must outlive SQLExecute.
  std::vector<std::string> values(params.size());
  std::vector<SQLLEN> lengths(params.size());
  std::string text(sql);
  SQLRETURN rc = SQLPrepare(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                            static_cast<SQLINTEGER>(text.size()));
  if (!Succeeded(rc)) {
    return Diagnose(SQL_HANDLE_STMT, stmt.get(), "preparing a statement");
  }
  // Both vectors have their full size already, so the addresses bound in this loop stay valid
  // until SQLExecute reads them.
  for (size_t i = 0; i < params.size(); ++i) {
    values[i] = params[i].value_or("");
    lengths[i] = params[i] ? static_cast<SQLLEN>(values[i].size()) : SQL_NULL_DATA;
    // An empty text or a NULL still declares size 1, since 0 is not a valid size for a VARCHAR.
    SQLULEN columnSize = values[i].empty() ? 1 : values[i].size();
    // ODBC numbers parameters from 1, so params[0] is bound as 1.
    rc = SQLBindParameter(stmt.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                          SQL_VARCHAR, columnSize, 0, values[i].data(),
                          static_cast<SQLLEN>(values[i].size()), &lengths[i]);
    if (!Succeeded(rc)) {
      return Diagnose(SQL_HANDLE_STMT, stmt.get(), "binding a statement parameter");
    }
  }
  rc = SQLExecute(stmt.get());
  if (rc == SQL_NO_DATA) {
    return std::nullopt;  // an UPDATE or DELETE that matched no row
  }
  if (!Succeeded(rc)) {
    return Diagnose(SQL_HANDLE_STMT, stmt.get(), "running a statement");
  }
  SQLLEN affected = 0;
  if (result != nullptr && Succeeded(SQLRowCount(stmt.get(), &affected))) {
    result->affected = static_cast<long>(affected);
  }
  SQLSMALLINT columns = 0;
  if (!Succeeded(SQLNumResultCols(stmt.get(), &columns))) {
    return Diagnose(SQL_HANDLE_STMT, stmt.get(), "reading a statement's result");
  }
  // Statements such as INSERT have no result columns, and fetching from them would be an error.
  if (columns == 0) {
    return std::nullopt;
  }
  for (;;) {
    rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) {
      break;
    }
    if (!Succeeded(rc)) {
      return Diagnose(SQL_HANDLE_STMT, stmt.get(), "fetching a result row");
    }
    OdbcRow row(static_cast<size_t>(columns));
    for (SQLSMALLINT c = 0; c < columns; ++c) {
      // Columns are numbered from 1 and read in rising order, which SQLGetData requires of many
      // drivers.
      if (auto error = ReadColumn(stmt.get(), static_cast<SQLUSMALLINT>(c + 1), row[c])) {
        return error;
      }
    }
    if (result != nullptr) {
      // Rows are added to those already in `result`, and the ones fetched before an error stay
      // there.
      result->rows.push_back(std::move(row));
    }
  }
  return std::nullopt;
}

}  // namespace pool
