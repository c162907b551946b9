// The seeded fault campaign: every flow that writes an adapter's storage runs through the real
// patch64 on kvsim stations, once without a fault for the goal and then once per seed with a
// fault drawn from that seed. Whatever the fault, a run may end with 0 only when the storage is
// what the fault-free run left; the storage stays what a real chip could hold; the result
// record is written and agrees with the exit code; the station's files stay whole.
//
//   KV_CAMPAIGN_CASES=N   seeds per flow (default: the CI size below)
//   KV_CAMPAIGN_SEED=S    replays seed S alone
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/campaign/campaign_faults.h"
#include "tests/campaign/campaign_station.h"
#include "tests/campaign/media_invariants.h"
#include "tests/support/efuse_audit_check.h"

namespace KV_UNITY_ID {

constexpr uint64_t kCiCases = 20;

// How the adapter's storage starts before each run.
enum class Start {
  kForeignFlash,     // the flash full of bytes no erased part holds
  kAsMade,           // as kvsim made it (a blank eFuse main area)
  kAfterBuiltInJob,  // the built-in job has patched the eFuse
  kEepromWritten,    // the EEPROM as a fault-free EEPROM /w of the station's CFG leaves it
  kEfuseWritten      // the eFuse as a fault-free eFuse /w of the station's CFG leaves it
};

struct Flow {
  const char* name;
  const char* spec;                    // the kvsim SPEC of adapter 0
  std::vector<std::string> arguments;  // patch64's
  Start start;
  bool transportModes;  // each case also draws the flash transport mode
  bool dwordEfuse;      // the eFuse cancels DWORDs in its second half
  std::vector<FaultMaker> faults;
  std::vector<std::string> inputs = {};  // files of the prepared folder the run reads
  const char* cfgFile = nullptr;         // a CFG the run moves on: old or new after any run
  uint64_t ciCases = kCiCases;
  // Faults that once ended in a false success, run on every campaign as they were drawn.
  std::vector<std::string> found = {};
  // The adapter already holds what the command writes: a success burns nothing at all.
  bool programmed = false;
};

void PrintTo(const Flow& flow, std::ostream* out) {
  *out << flow.name;
}

std::vector<FaultMaker> FlashFlowFaults() {
  std::vector<FaultMaker> faults(std::begin(kTransferFaults), std::end(kTransferFaults));
  faults.insert(faults.end(), std::begin(kFlashFaults), std::end(kFlashFaults));
  return faults;
}

std::vector<FaultMaker> EfuseFlowFaults() {
  std::vector<FaultMaker> faults(std::begin(kTransferFaults), std::end(kTransferFaults));
  faults.insert(faults.end(), std::begin(kEfuseFaults), std::end(kEfuseFaults));
  return faults;
}

std::vector<FaultMaker> EepromFlowFaults() {
  std::vector<FaultMaker> faults(std::begin(kTransferFaults), std::end(kTransferFaults));
  faults.insert(faults.end(), std::begin(kEepromFaults), std::end(kEepromFaults));
  return faults;
}

// The CFG files of the EEPROM and eFuse flows (the EEPROM's with CR LF, as saved on Windows).
constexpr const char* kEepromCfg = "EE3330vB.cfg";
constexpr const char* kEepromCfgText =
    "NODEID = 02 5A 11 00 00 10\r\n"
    "VID = 3A 7E\r\n"
    "PID = 33 31\r\n"
    "PRODUCT = Bench Adapter\r\n"
    "VERSION_INFO = 1.019\r\n";
constexpr const char* kEepromSpec = "chip=KVL3330AM,eeprom=93c56";
constexpr const char* kEfuseCfg = "EF3330vA.cfg";
constexpr const char* kEfuseCfgText =
    "NODEID = 02 4B 56 00 00 10\n"
    "MDISWAP = 01\n"
    "VERSION_INFO = 1.019\n";
// Each run of these flows takes a fraction of a second; CI runs a few seeds of each.
constexpr uint64_t kCiCasesFastFlow = 6;

const Flow kFlows[] = {
    {"FlashWrite",
     "chip=KVL3330vC,flash=M25P40",
     {"/flash", "/wr", "pkg.iso", "/#", "0", "/log"},
     Start::kForeignFlash,
     true,
     false,
     FlashFlowFaults()},
    // Programmed byte by byte in the software modes: seconds a run there, so hardware only.
    {"FlashWriteBytePart",
     "chip=KVL3330vC,flash=SST25VF080B",
     {"/flash", "/wr", "pkg.iso", "/#", "0", "/log"},
     Start::kForeignFlash,
     false,
     false,
     FlashFlowFaults()},
    {"FlashErase",
     "chip=KVL3330vC,flash=M25P40",
     {"/flash", "/erase", "/#", "0", "/log"},
     Start::kForeignFlash,
     true,
     false,
     FlashFlowFaults()},
    {"BuiltInJob", "chip=KVL3330vA,ic=7", {}, Start::kAsMade, false, false, EfuseFlowFaults()},
    {"EfuseClearParameter",
     "chip=KVL3330vA,ic=7",
     {"/efuse", "/#", "0", "/clrpara", "2", "B41E", "/log"},
     Start::kAfterBuiltInJob,
     false,
     false,
     EfuseFlowFaults(),
     {},
     nullptr,
     kCiCases,
     // Reads failing in the seek for the end of content after the failed clear: a counter bit
     // burnt for a write that was not made.
     {"transfer,dir=write,at=213,count=3,lost=status"}},
    {"EfuseNodeId",
     "chip=KVL3330vA,ic=7",
     {"/efuse", "/#", "0", "/nodeid", "02C5A1112233", "/log"},
     Start::kAsMade,
     false,
     false,
     EfuseFlowFaults()},
    {"EfusePlaRecordDwordChip",
     "chip=KVL3360",
     {"/efuse", "/#", "0", "/wpla", "E818", "ABCD", "/log"},
     Start::kAsMade,
     false,
     true,
     EfuseFlowFaults()},
    {"EepromWriteCfg",
     kEepromSpec,
     {"/eeprom", "/w", "/93c56", "/#", "0", "/log"},
     Start::kAsMade,
     false,
     false,
     EepromFlowFaults(),
     {kEepromCfg},
     kEepromCfg,
     kCiCasesFastFlow,
     // The write counter's word never takes the write; a failed read in the eFuse patch
     // selection's presence checks.
     {"eeprom-lost,word=7F-7F,count=4", "transfer,dir=write,at=838,count=1,lost=status"}},
    {"EepromClearParameter",
     kEepromSpec,
     {"/eeprom", "/clrpara", "2", "/93c56", "/#", "0", "/log"},
     Start::kEepromWritten,
     false,
     false,
     EepromFlowFaults(),
     {},
     nullptr,
     kCiCasesFastFlow,
     // A read failing in the seek for the end of content after the command.
     {"transfer,dir=any,at=5,p=0.004,seed=187303"}},
    {"EepromCompatPatch",
     kEepromSpec,
     {"/eeprom", "/compat", "/93c56", "/#", "0", "/log"},
     Start::kEepromWritten,
     false,
     false,
     EepromFlowFaults(),
     {},
     nullptr,
     kCiCasesFastFlow,
     // An eFuse read left running by a failed wait answered the next read (the type strap
     // record seemed present); a read failing in the version record's seek.
     {"transfer,dir=any,at=51,count=39", "transfer,dir=any,at=60,p=0.001,seed=996485"}},
    {"EepromMapLoad",
     kEepromSpec,
     {"/eeprom", "/l", "/93c56", "/#", "0", "/log"},
     Start::kAsMade,
     false,
     false,
     EepromFlowFaults(),
     {"EE3330vB.map"},
     nullptr,
     kCiCasesFastFlow},
    {"EfuseWriteCfg",
     "chip=KVL3330vA,ic=7",
     {"/efuse", "/w", "/#", "0", "/log"},
     Start::kAsMade,
     false,
     false,
     EfuseFlowFaults(),
     {kEfuseCfg},
     kEfuseCfg,
     kCiCasesFastFlow},
    {"EfuseMapLoad",
     "chip=KVL3330vA,ic=7",
     {"/efuse", "/l", "/#", "0", "/log"},
     Start::kAsMade,
     false,
     false,
     EfuseFlowFaults(),
     {"EF3330vA.map"},
     nullptr,
     kCiCasesFastFlow},
    // Re-runs on a programmed adapter.
    {"BuiltInJobRerun",
     "chip=KVL3330vA,ic=7",
     {},
     Start::kAfterBuiltInJob,
     false,
     false,
     EfuseFlowFaults(),
     {},
     nullptr,
     kCiCasesFastFlow,
     // A read failing in the U2 sequence's compare, and in the seek of an IC code 7 internal
     // record: each burnt again, with a success. Counted with the trace record's reading of
     // the whole eFuse before the flow (768 reads of 256 bytes).
     {"transfer,dir=read,space=pla,addr=DD00-DD03,at=1319,count=5",
      "transfer,dir=read,space=pla,addr=DD00-DD03,at=2469,count=5"},
     true},
    {"EfuseWriteCfgRerun",
     "chip=KVL3330vA,ic=7",
     {"/efuse", "/w", "/#", "0", "/log"},
     Start::kEfuseWritten,
     false,
     false,
     EfuseFlowFaults(),
     {kEfuseCfg},
     kEfuseCfg,
     kCiCasesFastFlow,
     {},
     true},
};

// The storage files an adapter may have; each one present is judged.
constexpr const char* kMedia[] = {"flash.bin", "efuse.bin", "eeprom.bin"};

// Where each flow's CFG node ID shows on its medium: the EEPROM's identification code and
// node-ID field, the eFuse's PLA record for 0xC000 with the six bytes (byte-access eFuse).
struct NodeIdMark {
  const char* cfgFile;
  const char* medium;
  std::string bytes;
  bool atStart;
};
const NodeIdMark kNodeIdMarks[] = {
    {kEepromCfg, "eeprom.bin", std::string("\x29\x81\x02\x5A\x11\x00\x00\x10", 8), true},
    {kEfuseCfg, "efuse.bin", std::string("\x25\xC0\x00\x02\x4B\x56\x00\x00\x10", 9), false},
};

bool HoldsNodeId(const NodeIdMark& mark, const std::string& content) {
  return mark.atStart ? content.compare(0, mark.bytes.size(), mark.bytes) == 0
                      : content.find(mark.bytes) != std::string::npos;
}

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// The flash transport mode of a case: mostly the hardware one; the legacy bit-banged mode takes
// seconds a run, so it comes up once in sixteen cases.
std::string TransportMode(CampaignRandom& random) {
  const uint64_t draw = Between(random, 0, 15);
  return draw == 0 ? "/legacywf" : draw <= 5 ? "/swwf" : "";
}

struct Figures {
  uint64_t cases = 0;
  uint64_t faultsInjected = 0;
  uint64_t failedRuns = 0;
  uint64_t invariantsChecked = 0;
};

struct Media {
  std::vector<std::string> content;  // in the order of kMedia; empty when absent
  std::string cfg;                   // the flow's CFG file, when it has one
};

class Campaign : public ::testing::TestWithParam<Flow> {
 protected:
  // The installer image every flash flow writes: built once, so that every case and the goal
  // write the same bytes.
  static void SetUpTestSuite() {
    image_ = new CampaignStation();
    ASSERT_TRUE(MakeInstallerImage(*image_));
    PrepareContentFiles();
  }

  // The CFG files, and the map files and the written EEPROM that fault-free runs make of them.
  static void PrepareContentFiles() {
    image_->Write(kEepromCfg, kEepromCfgText);
    image_->Write(kEfuseCfg, kEfuseCfgText);
    CampaignStation eeprom;
    ASSERT_TRUE(eeprom.Init(kEepromSpec));
    eeprom.CopyIn(image_->WorkDir() / kEepromCfg);
    ASSERT_EQ(eeprom.Run({"/eeprom", "/w", "/93c56", "/#", "0", "/cfgnchg"}).exitCode, 0);
    ASSERT_EQ(eeprom.Run({"/eeprom", "/d", "/93c56", "/#", "0"}).exitCode, 0);
    eeprom.CopyOut("EE3330vB.map", image_->WorkDir());
    eepromWritten_ = eeprom.Medium("eeprom.bin");
    CampaignStation efuse;
    ASSERT_TRUE(efuse.Init("chip=KVL3330vA,ic=7"));
    efuse.CopyIn(image_->WorkDir() / kEfuseCfg);
    ASSERT_EQ(efuse.Run({"/efuse", "/w", "/#", "0", "/cfgnchg"}).exitCode, 0);
    ASSERT_EQ(efuse.Run({"/efuse", "/d", "/#", "0"}).exitCode, 0);
    efuse.CopyOut("EF3330vA.map", image_->WorkDir());
  }
  static void TearDownTestSuite() {
    delete image_;
    image_ = nullptr;
  }

  // A fresh station for the flow, its storage as the flow starts from.
  void Prepare(const CampaignStation& station) {
    const Flow& flow = GetParam();
    ASSERT_TRUE(station.Init(flow.spec)) << flow.spec;
    station.CopyIn(image_->WorkDir() / "pkg.iso");
    if (flow.start == Start::kForeignFlash) {
      station.SetMedium("flash.bin", ForeignBytes(station.Medium("flash.bin").size()));
    }
    for (const std::string& input : flow.inputs) {
      station.CopyIn(image_->WorkDir() / input);
    }
    if (flow.start == Start::kEepromWritten) {
      station.SetMedium("eeprom.bin", eepromWritten_);
    }
    if (flow.start == Start::kAfterBuiltInJob) {
      ASSERT_EQ(station.Run({}).exitCode, 0) << "the built-in job before the flow";
    }
    if (flow.start == Start::kEfuseWritten) {
      ASSERT_EQ(station.Run({"/efuse", "/w", "/#", "0", "/cfgnchg"}).exitCode, 0)
          << "the eFuse /w before the flow";
    }
  }

  Media ReadMedia(const CampaignStation& station) const {
    Media media;
    for (const char* name : kMedia) {
      media.content.push_back(station.Medium(name));
    }
    if (GetParam().cfgFile != nullptr) {
      media.cfg = ReadWholeFile((station.WorkDir() / GetParam().cfgFile).string());
    }
    return media;
  }

  void Check(bool holds, const std::string& what, const std::string& where) {
    ++figures_.invariantsChecked;
    if (!holds) {
      ADD_FAILURE() << where << ": " << what;
    }
  }

  void RunCase(uint64_t seed, const Media& goal);
  void RunFault(const std::string& label, const std::string& fault, const std::string& mode,
                const std::string& where, const Media& goal);

  Figures figures_;
  static CampaignStation* image_;
  static std::string eepromWritten_;
};

CampaignStation* Campaign::image_ = nullptr;
std::string Campaign::eepromWritten_;

void Campaign::RunCase(uint64_t seed, const Media& goal) {
  const Flow& flow = GetParam();
  CampaignRandom random(seed);
  const FaultMaker& maker = flow.faults[Between(random, 0, flow.faults.size() - 1)];
  const std::string fault = maker.make(random);
  const std::string mode =
      flow.transportModes && !maker.slowInSoftwareModes ? TransportMode(random) : "";
  const std::string where = std::string(flow.name) + " seed " + std::to_string(seed) + " (" +
                            fault + (mode.empty() ? "" : " " + mode) + "; replay with " +
                            "KV_CAMPAIGN_SEED=" + std::to_string(seed) + ")";
  RunFault("seed " + std::to_string(seed), fault, mode, where, goal);
}

void Campaign::RunFault(const std::string& label, const std::string& fault, const std::string& mode,
                        const std::string& where, const Media& goal) {
  const Flow& flow = GetParam();
  CampaignStation station;
  Prepare(station);
  ASSERT_FALSE(HasFatalFailure()) << where;
  ASSERT_TRUE(station.AddFault(fault)) << where;
  ++figures_.cases;
  ++figures_.faultsInjected;
  const Media old = ReadMedia(station);
  std::vector<std::string> arguments = flow.arguments;
  if (!mode.empty()) {
    arguments.push_back(mode);
  }
  const auto started = std::chrono::steady_clock::now();
  const StationRun run = station.Run(arguments);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  const Media now = ReadMedia(station);
  std::printf("[campaign] %s %s: %s%s -> exit %d (%lld ms)\n", flow.name, label.c_str(),
              fault.c_str(), mode.empty() ? "" : (" " + mode).c_str(), run.exitCode,
              static_cast<long long>(took.count()));
  std::fflush(stdout);
  if (run.exitCode != 0) {
    ++figures_.failedRuns;
  }

  std::vector<int> codes;
  const bool recorded = ReadResultRecord(run.log, &codes);
  Check(recorded, "no result record at the end of patch.log:\n" + run.log, where);
  Check(recorded && run.exitCode == (ExpectedExitCode(codes) & 0xFF),
        "exit code " + std::to_string(run.exitCode) + " disagrees with the result record:\n" +
            run.log,
        where);
  for (size_t m = 0; m < std::size(kMedia); ++m) {
    const std::string medium = kMedia[m];
    if (run.exitCode == 0 && flow.programmed && medium == "efuse.bin") {
      const std::string burnt = SameContent(now.content[m], old.content[m]);
      Check(burnt.empty(), "success reported on a programmed adapter, but burnt: " + burnt, where);
    }
    if (run.exitCode == 0 && medium == "efuse.bin") {
      // A record written again after a weak cell lies elsewhere: what counts is what the
      // chip reads.
      const std::string live = LiveEfuseRecords(now.content[m], flow.dwordEfuse);
      const std::string meant = LiveEfuseRecords(goal.content[m], flow.dwordEfuse);
      Check(live == meant,
            "success reported, but the eFuse records differ from the fault-free run's: " +
                SameContent(live, meant),
            where);
    } else if (run.exitCode == 0 && medium == "eeprom.bin") {
      const std::string differs = SameEepromContent(now.content[m], goal.content[m]);
      Check(differs.empty(), "success reported, but eeprom.bin: " + differs, where);
    } else if (run.exitCode == 0) {
      const std::string differs = SameContent(now.content[m], goal.content[m]);
      Check(differs.empty(), "success reported, but " + medium + ": " + differs, where);
    }
    if (medium == "flash.bin" && !old.content[m].empty()) {
      const std::string torn = FlashPagesPhysical(old.content[m], now.content[m], goal.content[m]);
      Check(torn.empty(), torn, where);
    }
    if (medium == "efuse.bin" && !old.content[m].empty()) {
      const std::string burnt = EfuseBurnsPhysical(old.content[m], now.content[m], goal.content[m]);
      Check(burnt.empty(), burnt, where);
    }
  }
  if (flow.cfgFile != nullptr) {
    // The CFG hands out the next node ID only with a success, and is never torn.
    const bool whole = now.cfg == old.cfg || now.cfg == goal.cfg;
    Check(whole, std::string(flow.cfgFile) + " is neither the old nor the new one:\n" + now.cfg,
          where);
    Check(run.exitCode != 0 || now.cfg == goal.cfg,
          std::string("success reported, but ") + flow.cfgFile + " was not moved on", where);
    // A node ID that reached the adapter in this run, whatever failed after, is handed out.
    for (const NodeIdMark& mark : kNodeIdMarks) {
      const auto m = static_cast<size_t>(
          std::find_if(std::begin(kMedia), std::end(kMedia),
                       [&mark](const char* name) { return std::string(name) == mark.medium; }) -
          std::begin(kMedia));
      if (std::string(flow.cfgFile) != mark.cfgFile || flow.dwordEfuse ||
          HoldsNodeId(mark, old.content[m]) || !HoldsNodeId(mark, now.content[m])) {
        continue;
      }
      Check(now.cfg == goal.cfg,
            std::string(mark.medium) + " now holds the node ID, but " + flow.cfgFile +
                " still offers it",
            where);
    }
  }
  Check(station.FilesWhole(), "the station's files no longer read", where);
  // No flow here rewrites the UI configuration: it must be the old one, whole.
  Check(ReadWholeFile((station.Root() / "KvPGtoolUI.cfg").string()) == "GUI_MODE=0\n",
        "KvPGtoolUI.cfg changed", where);
  {
    SCOPED_TRACE(where);
    ExpectNoEfuseViolations(station.SimDir());
    ++figures_.invariantsChecked;
  }
}

TEST_P(Campaign, NoFaultEndsInAFalseSuccess) {
  const Flow& flow = GetParam();
  Media goal;
  {
    CampaignStation station;
    Prepare(station);
    ASSERT_FALSE(HasFatalFailure());
    const Media before = ReadMedia(station);
    const StationRun run = station.Run(flow.arguments);
    ASSERT_EQ(run.exitCode, 0) << "the fault-free run fails:\n" << run.console;
    goal = ReadMedia(station);
    if (flow.programmed) {
      ASSERT_EQ(goal.content, before.content) << "the fault-free re-run burns";
    }
  }
  const uint64_t only = EnvNumber("KV_CAMPAIGN_SEED", 0);
  const uint64_t cases = EnvNumber("KV_CAMPAIGN_CASES", flow.ciCases);
  // Said up front, so that a size set from outside (a long run, the sanitizer stage's smaller
  // one) is never taken for the CI size.
  const std::string size =
      only != 0 ? "seed " + std::to_string(only) + " alone" : "seeds 1-" + std::to_string(cases);
  std::printf("[campaign] %s: %s (the CI size is %llu seeds)\n", flow.name, size.c_str(),
              static_cast<unsigned long long>(flow.ciCases));
  for (uint64_t seed = only != 0 ? only : 1; seed <= (only != 0 ? only : cases); ++seed) {
    RunCase(seed, goal);
  }
  for (size_t i = 0; only == 0 && i < flow.found.size(); ++i) {
    const std::string label = "found " + std::to_string(i + 1);
    RunFault(label, flow.found[i], "",
             std::string(flow.name) + " " + label + " (" + flow.found[i] + ")", goal);
  }
  std::printf(
      "[campaign] %s: %llu cases, %llu faults injected, %llu runs failed, %llu invariants "
      "checked\n",
      flow.name, static_cast<unsigned long long>(figures_.cases),
      static_cast<unsigned long long>(figures_.faultsInjected),
      static_cast<unsigned long long>(figures_.failedRuns),
      static_cast<unsigned long long>(figures_.invariantsChecked));
  EXPECT_GT(figures_.cases, 0u) << "the campaign ran no case";
}

INSTANTIATE_TEST_SUITE_P(Flows, Campaign, ::testing::ValuesIn(kFlows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
