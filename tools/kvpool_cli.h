// kvpool: sets up and reports on the shared node-ID pool. POOL is an ODBC connection string
// ("DSN=line1;" or "Driver=SQLite3;Database=/path/pool.db;"); a password in it is never shown.
//   kvpool create POOL
//   kvpool import POOL CFGFILE [--range NAME] [--count N]
//   kvpool show POOL
//   kvpool trace-csv POOL [FILE]
#ifndef KV_TOOLS_KVPOOL_CLI_H
#define KV_TOOLS_KVPOOL_CLI_H

#include <ostream>
#include <string>
#include <vector>

namespace kvtools {

// `args` excludes the program name. Returns the exit code: 0, 1 for a failure, 2 for bad usage.
int RunKvpool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The range a CFG file's addresses go to unless named: the file's name without its folder and
// extension ("EE3360" for /station/EE3360.cfg), as the tool names the range it allocates from.
std::string DefaultRangeName(const std::string& cfgPath);

}  // namespace kvtools

#endif  // KV_TOOLS_KVPOOL_CLI_H
