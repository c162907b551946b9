/*
 * Turns the words after "init DIR" into a station setup, built in a local copy that reaches the
 * caller only when the whole line has been accepted. One pass over the arguments applies host
 * options at once, but only collects the adapter SPECs and the --no-inf and --no-adapters flags,
 * since their effect depends on the rest of the line. After the pass the SPECs are parsed,
 * adapters without a position get ports, the station is validated and the driver packages are
 * settled.
 */
#include "tools/kvsim_init.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "diaglib/sim/station/adapter_rules.h"
#include "diaglib/sim/station/adapter_text.h"
#include "diaglib/sim/station/text_values.h"

namespace kvtools {
namespace {

using kvsim::StationSetup;

// The package arrives filled with defaults, and a part left out keeps its default:
// "a.cat,01/02/2020" replaces catalog and date but not the version. A part that is present but
// empty does overwrite, so "a.cat,,5" blanks the date. Commas after the second belong to the
// version.
bool ParseInf(const std::string& value, kvsim::InfPackage* package) {
  // CATALOG[,DATE[,VERSION]]
  const size_t first = value.find(',');
  package->catalog = value.substr(0, first);
  if (first != std::string::npos) {
    const size_t second = value.find(',', first + 1);
    package->date = value.substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) {
      package->version = value.substr(second + 1);
    }
  }
  return !package->catalog.empty();
}

// A path relative to the station that stays inside it. On Windows "/etc" and "C:x" are not
// absolute, yet joining either to the station leaves it: any root counts.
bool InsideStation(const std::string& path) {
  const std::filesystem::path p(path);
  if (path.empty() || p.has_root_path()) {
    return false;
  }
  // Refuses ".." anywhere, even in "a/../b", which would end up inside again.
  for (const auto& part : p) {
    if (part == "..") {
      return false;
    }
  }
  return true;
}

// The limit is tested on the 64-bit number before the cast, so max must itself fit an int. On
// failure out keeps its old value.
bool Small(const std::string& text, uint64_t max, int* out) {
  uint64_t n = 0;
  if (!kvsim::ParseNumber(text, &n) || n > max) {
    return false;
  }
  *out = static_cast<int>(n);
  return true;
}

// One host option with its value (when it takes one); false with `error` set.
bool ApplyHostOption(const std::string& option, const std::string* value, StationSetup& s,
                     bool& infs_given, std::string* error) {
  kvsim::HostProfile& h = s.host;
  bool ok = true;
  if (option == "--os") {
    // The comma expression stores the version only after it has proved valid, and yields true
    // whatever the assignment returns.
    ok = kvsim::ValidOsVersion(*value) && (h.os_version = *value, true);
  } else if (option == "--ac") {
    // Small has already stored a number such as 7 when the second test refuses it. The caller
    // drops the whole setup on failure, so the stored value goes no further.
    ok = Small(*value, 255, &h.ac_line) && (h.ac_line <= 1 || h.ac_line == 255);
  } else if (option == "--battery") {
    ok = Small(*value, 255, &h.battery_percent) &&
         (h.battery_percent <= 100 || h.battery_percent == 255);
  } else if (option == "--registry" || option == "--windows-dir") {
    ok = InsideStation(*value);
    (option == "--registry" ? h.registry : h.windows_dir) = *value;
  } else if (option == "--inf") {
    // The defaults come from the host as the options read so far have left it.
    kvsim::InfPackage package = kvsim::DefaultInfPackage(h);
    ok = ParseInf(*value, &package);
    // The flag lets the first --inf start a new list and later ones add to it. It also tells
    // ParseInitArguments to leave the default package out.
    if (!infs_given) {
      s.inf_packages.clear();
      infs_given = true;
    }
    s.inf_packages.push_back(package);
  }
  // An option that TakesValue knows but no branch above handles would get here with ok still true
  // and be accepted without effect.
  if (!ok) {
    *error = "bad value \"" + *value + "\" for " + option;
  }
  return ok;
}

// Adapters whose SPEC gave no position go to hub 1 on the lowest ports no other adapter uses.
void PlaceUnplacedAdapters(std::vector<kvsim::AdapterSetup>& adapters) {
  // Given positions are gathered from the whole list first, so an unplaced adapter can't take a
  // port that a later one asks for.
  std::set<std::pair<uint16_t, uint16_t>> used;
  for (const kvsim::AdapterSetup& a : adapters) {
    if (a.position_given) {
      used.insert({a.desc.hub, a.desc.port});
    }
  }
  uint16_t port = 1;
  for (kvsim::AdapterSetup& a : adapters) {
    if (a.position_given) {
      continue;
    }
    // With ports 1 and 3 of hub 1 given, two unplaced adapters get 2 and 4. The port moves on
    // after each use, so new places needn't be added to the set.
    while (used.count({1, port})) {
      ++port;
    }
    a.desc.hub = 1;
    a.desc.port = port++;
  }
}

// Decides whether the parser consumes the next word. A value option missing here ends up reported
// as unknown.
bool TakesValue(const std::string& option) {
  return option == "--os" || option == "--ac" || option == "--battery" || option == "--inf" ||
         option == "--registry" || option == "--windows-dir" || option == "--adapter";
}

}  // namespace

bool ParseInitArguments(const std::vector<std::string>& args, StationSetup* setup,
                        std::string* error) {
  StationSetup s;
  // The list starts empty because the default package depends on the final host options and is
  // added after the loop.
  s.inf_packages.clear();
  bool infs_given = false;
  bool no_inf = false;
  bool no_adapters = false;
  std::vector<std::string> specs;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // Must come before the ++i below, which reads the next word unchecked. That word is the value
    // whatever it looks like: "--os --x64" tries "--x64" as a version.
    if (TakesValue(option) && i + 1 >= args.size()) {
      *error = option + " needs a value";
      return false;
    }
    const std::string* value = TakesValue(option) ? &args[++i] : nullptr;
    if (option == "--adapter") {
      specs.push_back(*value);
    } else if (option == "--x64" || option == "--x86") {
      s.host.windows64 = option == "--x64";
    } else if (option == "--os-query-fails") {
      s.host.os_query_fails = true;
    } else if (option == "--power-query-fails") {
      s.host.power_query_fails = true;
    } else if (option == "--no-inf") {
      no_inf = true;
    } else if (option == "--no-registry") {
      s.registry = false;
    } else if (option == "--no-adapters") {
      // This test has to follow all the flags, which have no value either. It also ensures that
      // ApplyHostOption, which dereferences value, never gets a null one.
      no_adapters = true;
    } else if (value == nullptr) {
      *error = "unknown option \"" + option + "\"";
      return false;
    } else if (!ApplyHostOption(option, value, s, infs_given, error)) {
      return false;
    }
  }
  if (no_adapters && !specs.empty()) {
    *error = "--no-adapters and --adapter exclude each other";
    return false;
  }
  if (specs.empty() && !no_adapters) {
    // The default station brings its own adapter, so its selective_suspend entry is set here, not
    // in the loop below.
    s.station = kvsim::DefaultStationSetup().station;
    s.selective_suspend = {"0"};
  }
  // All SPECs are parsed before any port is handed out, because placing needs every given
  // position.
  std::vector<kvsim::AdapterSetup> adapters(specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    std::string problem;
    if (!kvsim::ParseAdapterSpec(specs[i], i, &adapters[i], &problem)) {
      *error = "bad adapter SPEC \"" + specs[i] + "\": " + problem;
      return false;
    }
  }
  PlaceUnplacedAdapters(adapters);
  // Both lists grow together, so entry i of selective_suspend belongs to adapter i.
  for (const kvsim::AdapterSetup& adapter : adapters) {
    s.station.adapters.push_back(adapter.desc);
    s.selective_suspend.push_back(adapter.selective_suspend);
  }
  // Runs after placing, so it sees the final hubs and ports, and it covers the default station
  // too.
  if (std::string problem = kvsim::ValidateStation(s.station); !problem.empty()) {
    *error = "bad station: " + problem;
    return false;
  }
  if (!infs_given && !no_inf) {
    // The vendor's package for this host, so the driver check finds its catalog.
    kvsim::InfPackage package = kvsim::DefaultInfPackage(s.host);
    if (!package.catalog.empty()) {
      s.inf_packages.push_back(package);
    }
  }
  // Applied last, so --no-inf wins over --inf in either order.
  if (no_inf) {
    s.inf_packages.clear();
  }
  *setup = std::move(s);
  return true;
}

// The defaults and ranges in this text are written by hand and have to follow the checks in
// ApplyHostOption.
std::string InitUsage() {
  return "kvsim init DIR [options] [--adapter SPEC ...]\n"
         "  Creates the emulated station DIR (it must not exist). Without --adapter: one\n"
         "  production-tested KVL3330vA.\n"
         "Host options:\n"
         "  --os MAJOR.MINOR        version the version query reports (default 10.0)\n"
         "  --os-query-fails        the version query fails\n"
         "  --x64 | --x86           64-bit (default) or 32-bit Windows\n"
         "  --ac 0|1|255            AC line offline, online (default) or unknown\n"
         "  --battery N             battery percentage 0-100, 255 unknown (default 100)\n"
         "  --power-query-fails     the power status query fails\n"
         "  --inf CAT[,DATE[,VER]]  an installed driver package (repeatable; replaces the\n"
         "                          default package of the host's version)\n"
         "  --no-inf                no driver package installed\n"
         "  --registry FILE         the registry store's file in the station (registry.reg)\n"
         "  --windows-dir DIR       the Windows directory in the station (windows)\n"
         "  --no-registry           no registry store\n"
         "  --no-adapters           a station without adapters\n";
}

}  // namespace kvtools
