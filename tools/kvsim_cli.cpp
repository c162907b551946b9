/*
 * Carries out the kvsim commands that create, describe and change an emulated station on disk.
 * RunKvsim picks the command by its first argument and hands on the full list, so in each handler
 * args[0] is still the command and args[1] the station folder. Handlers write results to out and
 * complaints to err, and their return value is the exit code. Station files are read and written
 * by the kvsim library; nothing is kept between runs.
 */
#include "tools/kvsim_cli.h"

#include "diaglib/sim/station/adapter_rules.h"
#include "diaglib/sim/station/adapter_text.h"
#include "diaglib/sim/station/fault_text.h"
#include "diaglib/sim/station/station_files.h"
#include "diaglib/sim/station/text_values.h"
#include "tools/kvsim_init.h"
#include "tools/kvsim_show.h"

namespace kvtools {
namespace {

constexpr int kFailed = 1;
// Also covers a well-formed command that doesn't fit the station, such as an adapter number it
// doesn't have.
constexpr int kBadUsage = 2;

std::string Usage() {
  return "Usage:\n" + InitUsage() +
         "kvsim show DIR\n"
         "  Describes the station DIR.\n"
         "kvsim fault DIR N FAULT | kvsim fault DIR N clear\n"
         "  Adds a fault to adapter N of DIR (or removes its faults); faults act in every\n"
         "  later run.\n" +
         kvsim::FaultSpecHelp();
}

int Init(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A first argument starting with "--" is taken as an option with the folder forgotten, so "kvsim
  // init --x86" doesn't create a folder named "--x86".
  if (args.size() < 2 || args[1].rfind("--", 0) == 0) {
    err << "kvsim init: missing station directory\n" << InitUsage();
    return kBadUsage;
  }
  kvsim::StationSetup setup;
  std::string error;
  if (!ParseInitArguments({args.begin() + 2, args.end()}, &setup, &error)) {
    err << "kvsim init: " << error << "\n\n";
    // The help is chosen by how the error text begins, so this prefix must stay in step with the
    // message from ParseInitArguments; otherwise a bad SPEC gets the general init usage.
    if (error.rfind("bad adapter SPEC", 0) == 0) {
      err << kvsim::AdapterSpecHelp();
    } else {
      err << InitUsage();
    }
    return kBadUsage;
  }
  if (!kvsim::CreateStation(args[1], setup, &error)) {
    err << "kvsim init: " << error << "\n";
    return kFailed;
  }
  out << "Created station " << args[1] << " with " << setup.station.adapters.size()
      << " adapter(s)\n";
  return 0;
}

int Show(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "Usage: kvsim show DIR\n";
    return kBadUsage;
  }
  std::string error;
  if (!ShowStation(args[1], out, &error)) {
    err << "kvsim show: " << error << "\n";
    return kFailed;
  }
  return 0;
}

int Fault(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 4) {
    err << "Usage: kvsim fault DIR N FAULT | kvsim fault DIR N clear\n" << kvsim::FaultSpecHelp();
    return kBadUsage;
  }
  kvsim::StationDesc desc;
  std::string error;
  if (!kvsim::ReadStationDesc(args[1], &desc, &error)) {
    err << "kvsim fault: " << error << "\n";
    return kFailed;
  }
  uint64_t index = 0;
  // The number counts from 0, so a station with two adapters accepts 0 and 1.
  if (!kvsim::ParseNumber(args[2], &index) || index >= desc.adapters.size()) {
    err << "kvsim fault: no adapter " << args[2] << " in " << args[1] << "\n";
    return kBadUsage;
  }
  // A reference into desc, so the changes below are part of what ReplaceStationDesc writes.
  kvsim::AdapterDesc& adapter = desc.adapters[index];
  if (args[3] == "clear") {
    adapter.faults.clear();
  } else {
    kvsim::FaultDesc fault;
    if (!kvsim::ParseFaultSpec(args[3], &fault, &error)) {
      err << "kvsim fault: " << error << "\n" << kvsim::FaultSpecHelp();
      return kBadUsage;
    }
    adapter.faults.push_back(fault);
    // Checked against this adapter's chip before anything is written.
    if (std::string problem = kvsim::ValidateAdapter(adapter); !problem.empty()) {
      err << "kvsim fault: " << problem << "\n";
      return kBadUsage;
    }
  }
  // The only write in this command. Each refusal above returns before it, which leaves the station
  // as it was.
  if (!kvsim::ReplaceStationDesc(args[1], desc, &error)) {
    err << "kvsim fault: " << error << "\n";
    return kFailed;
  }
  // The count is the adapter's total after the change, so 0 after "clear".
  out << "Adapter " << index << ": " << adapter.faults.size() << " fault(s)\n";
  return 0;
}

}  // namespace

int RunKvsim(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << Usage();
    return kBadUsage;
  }
  const std::string& command = args[0];
  if (command == "init") {
    return Init(args, out, err);
  }
  if (command == "show") {
    return Show(args, out, err);
  }
  if (command == "fault") {
    return Fault(args, out, err);
  }
  // Help that was asked for goes to out with exit code 0; the same text after a mistake goes to
  // err with 2.
  if (command == "help" || command == "--help" || command == "-h") {
    out << Usage();
    return 0;
  }
  err << "kvsim: unknown command \"" << command << "\"\n" << Usage();
  return kBadUsage;
}

}  // namespace kvtools
