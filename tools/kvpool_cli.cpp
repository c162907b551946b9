/*
 * Creates, fills and reads out an address pool from the command line. RunKvpool picks a handler by
 * the first argument; the handler checks its arguments, opens the pool, does its one job and
 * returns 0, 1 for failed work or 2 for bad usage. Results go to out and errors to err. Handlers
 * receive the full argument list, so the command is args[0] and the pool's connection string
 * args[1].
 */
#include "tools/kvpool_cli.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pool/connection_text.h"
#include "pool/pool.h"
#include "tools/kvpool_range.h"

namespace kvtools {
namespace {

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;
// More rows than a station could program in years; a larger range is imported in parts.
constexpr size_t kImportLimit = 1000000;

// Written to err when the command line is refused, and to out when help was asked for.
const char* kUsage =
    "Usage:\n"
    "kvpool create POOL\n"
    "  Makes the pool's tables in an empty database.\n"
    "kvpool import POOL CFGFILE [--range NAME] [--count N]\n"
    "  Adds the CFG file's addresses from its NODEID up to its ENDID (the first N with --count),\n"
    "  with serial numbers counted on from its SN line, to the range NAME (default: the CFG\n"
    "  file's name without extension).\n"
    "kvpool show POOL\n"
    "  Counts the addresses of each range by state, and lists the uncertain ones.\n"
    "kvpool trace-csv POOL [FILE]\n"
    "  Writes the trace records as CSV to FILE (default: standard output).\n"
    "POOL is an ODBC connection string, e.g. \"DSN=line1;\" or\n"
    "\"Driver=SQLite3;Database=/station/pool.db;\". Prefer a DSN or the driver's password file\n"
    "to a password in the string.\n";

// Reports a failure itself, so callers only return kFailed. The connection string may hold a
// password, so it is printed masked.
bool OpenPool(const std::string& connection, bool forCreate, pool::Pool& pool, std::ostream& err) {
  if (auto error = pool.Open(connection, forCreate)) {
    err << "kvpool: pool " << pool::MaskedConnectionString(connection) << ": " << error->message
        << "\n";
    return false;
  }
  return true;
}

int Create(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << kUsage;
    return kBadUsage;
  }
  pool::Pool pool;
  if (!OpenPool(args[1], true, pool, err)) {
    return kFailed;
  }
  if (auto error = pool.CreateSchema()) {
    err << "kvpool create: " << error->message << "\n";
    return kFailed;
  }
  out << "Created the pool in " << pool::MaskedConnectionString(args[1]) << "\n";
  return 0;
}

// Options, file and addresses are all checked before the pool is opened, so a bad option or an
// unusable CFG file never gets as far as the database.
int Import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3) {
    err << kUsage;
    return kBadUsage;
  }
  std::string range = DefaultRangeName(args[2]);
  size_t limit = kImportLimit;
  bool partial = false;
  // Options come in name and value pairs from the fourth argument on. A repeated option replaces
  // the earlier value.
  for (size_t i = 3; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) {
      err << "kvpool import: " << args[i] << " needs a value\n" << kUsage;
      return kBadUsage;
    }
    // A name that is empty or longer than 64 bytes falls through to the "bad option" message, as
    // does a count that is out of range.
    if (args[i] == "--range" && !args[i + 1].empty() && args[i + 1].size() <= 64) {
      // The order of these checks matters: std::stoul throws on text without digits and on
      // overflow, so it runs only on 1 to 7 digits. "1000000" is accepted, while "0" and "1000001"
      // are refused by value.
      range = args[i + 1];
    } else if (args[i] == "--count" && !args[i + 1].empty() &&
               args[i + 1].find_first_not_of("0123456789") == std::string::npos &&
               args[i + 1].size() <= 7 && std::stoul(args[i + 1]) > 0 &&
               std::stoul(args[i + 1]) <= kImportLimit) {
      limit = std::stoul(args[i + 1]);
      // Tells CfgRangeAddresses that the limit was asked for with --count and is not the built-in
      // one.
      partial = true;
    } else {
      err << "kvpool import: bad option " << args[i] << " " << args[i + 1] << "\n" << kUsage;
      return kBadUsage;
    }
  }
  std::ifstream file(args[2], std::ios::binary);
  std::ostringstream contents;
  // Inserting a stream buffer that yields no characters sets the fail state, so an empty file is
  // refused here too.
  if (!file || !(contents << file.rdbuf())) {
    err << "kvpool import: cannot read " << args[2] << "\n";
    return kFailed;
  }
  std::vector<pool::PoolAddress> addresses;
  std::string error;
  if (!CfgRangeAddresses(contents.str(), limit, partial, addresses, error)) {
    err << "kvpool import: " << args[2] << ": " << error << "\n";
    return kFailed;
  }
  pool::Pool pool;
  if (!OpenPool(args[1], false, pool, err)) {
    return kFailed;
  }
  if (auto failure = pool.ImportRange(range, addresses)) {
    err << "kvpool import: nothing imported: " << failure->message << "\n";
    return kFailed;
  }
  // front() and back() need at least one address, so a success of CfgRangeAddresses has to mean a
  // list that is not empty.
  out << "Imported " << addresses.size() << " address(es) " << addresses.front().nodeId << ".."
      << addresses.back().nodeId << " into range " << range << "\n";
  return 0;
}

int Show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << kUsage;
    return kBadUsage;
  }
  pool::Pool pool;
  if (!OpenPool(args[1], false, pool, err)) {
    return kFailed;
  }
  std::vector<pool::RangeState> states;
  std::vector<pool::UncertainAddress> uncertain;
  // Uncertain runs only when States gave no error, and both use the same error variable. Nothing
  // is printed until both lists are complete.
  if (auto error = pool.States(states); error || (error = pool.Uncertain(uncertain))) {
    err << "kvpool show: " << error->message << "\n";
    return kFailed;
  }
  out << "range free reserved written done uncertain\n";
  for (const pool::RangeState& s : states) {
    out << s.range << " " << s.free << " " << s.reserved << " " << s.written << " " << s.done << " "
        << s.uncertain << "\n";
  }
  // An empty serial is printed as "-", so that the words after it keep their places in the line.
  for (const pool::UncertainAddress& u : uncertain) {
    out << "uncertain " << u.range << " " << u.address.nodeId << " serial "
        << (u.address.serial.empty() ? "-" : u.address.serial) << " station " << u.owner.station
        << " adapter " << u.owner.adapter << " run " << u.owner.runId << " since " << u.since
        << "\n";
  }
  return 0;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b", while plain text is returned unchanged.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

int TraceCsv(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2 && args.size() != 3) {
    err << kUsage;
    return kBadUsage;
  }
  pool::Pool pool;
  if (!OpenPool(args[1], false, pool, err)) {
    return kFailed;
  }
  std::vector<pool::TraceRow> rows;
  if (auto error = pool.Traces(rows)) {
    err << "kvpool trace-csv: " << error->message << "\n";
    return kFailed;
  }
  // The whole CSV is built in memory, and FILE is opened, and so emptied, only after the rows have
  // been read. A failed query leaves an existing file as it was.
  std::ostringstream csv;
  csv << "run_id,station,adapter,node_id,result_code,recorded_at,record\r\n";
  for (const pool::TraceRow& row : rows) {
    csv << CsvField(row.runId) << "," << CsvField(row.station) << "," << row.adapter << ","
        << row.nodeId << "," << row.resultCode << "," << CsvField(row.time) << ","
        << CsvField(row.record) << "\r\n";
  }
  // Nothing but the CSV goes to out here, so it can be redirected to a file; the "Wrote" line
  // appears only when FILE is given.
  if (args.size() == 2) {
    out << csv.str();
    return 0;
  }
  std::ofstream file(args[2], std::ios::binary | std::ios::trunc);
  // A full disk may show only when the buffered text is flushed, so success is reported after the
  // flush. Binary mode keeps the line ends as \r\n on Windows as well.
  if (!file || !(file << csv.str()) || !file.flush()) {
    err << "kvpool trace-csv: cannot write " << args[2] << "\n";
    return kFailed;
  }
  out << "Wrote " << rows.size() << " trace record(s) to " << args[2] << "\n";
  return 0;
}

}  // namespace

// Drops the directory and only the last extension: "cfg/line1.cfg" gives "line1" and "a.b.cfg"
// gives "a.b".
std::string DefaultRangeName(const std::string& cfgPath) {
  return std::filesystem::path(cfgPath).stem().string();
}

int RunKvpool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return kBadUsage;
  }
  if (args[0] == "create") {
    return Create(args, out, err);
  }
  if (args[0] == "import") {
    return Import(args, out, err);
  }
  if (args[0] == "show") {
    return Show(args, out, err);
  }
  if (args[0] == "trace-csv") {
    return TraceCsv(args, out, err);
  }
  if (args[0] == "--help" || args[0] == "help") {
    out << kUsage;
    return 0;
  }
  // Reached when no command matched. Names are compared exactly, so "Show" is unknown.
  err << "kvpool: unknown command " << args[0] << "\n" << kUsage;
  return kBadUsage;
}

}  // namespace kvtools
