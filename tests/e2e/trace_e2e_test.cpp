// patch-trace.jsonl as an MES reads it: patch64 on emulated stations, each line taken with a
// JSON parser alone, its content digests compared with the station's images.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "patch/base/sha256.h"
#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

using nlohmann::json;

// The built-in job's options, on every adapter.
const std::vector<std::string> kEveryAdapter = {"/efuse",   "/log",     "/all",    "/nchkct",
                                                "/nchkver", "/cfgnchg", "/nchkac", "/sptool",
                                                "/du2sphy", "/u2undev"};

std::string Digest(const std::string& bytes) {
  return Sha256Hex(Sha256({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

uint32_t BurntBits(const std::string& before, const std::string& after) {
  uint32_t bits = 0;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    bits += static_cast<uint32_t>(
        std::popcount(static_cast<uint8_t>(static_cast<uint8_t>(before[i]) & ~after[i])));
  }
  return bits;
}

class TraceE2e : public ::testing::Test {
 protected:
  std::filesystem::path WorkDir() const { return root_.Path() / "x64"; }
  std::filesystem::path TraceFile() const { return WorkDir() / "patch-trace.jsonl"; }

  void SetUp() override {
    std::filesystem::create_directories(WorkDir());
    root_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  }

  void Kvsim(const std::vector<std::string>& arguments) {
    const ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, arguments, WorkDir(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
  void MakeStation(const std::vector<std::string>& specs) {
    std::vector<std::string> init{"init", "sim"};
    for (const std::string& spec : specs) {
      init.insert(init.end(), {"--adapter", spec});
    }
    Kvsim(init);
  }

  ProcessOutcome Run(const std::vector<std::string>& arguments) {
    ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, WorkDir(), {}, root_.Path() / "console.txt");
    ExpectNoEfuseViolations(WorkDir() / "sim");
    return run;
  }

  std::string Efuse(size_t adapter) const {
    return ReadWholeFile(
        (WorkDir() / "sim/adapters" / std::to_string(adapter) / "efuse.bin").string());
  }
  std::vector<std::string> Efuses(size_t count) const {
    std::vector<std::string> images;
    for (size_t i = 0; i < count; ++i) {
      images.push_back(Efuse(i));
    }
    return images;
  }

  std::string TraceText() const { return ReadWholeFile(TraceFile().string()); }

  // Every line of the file, each parsed on its own; a line that does not parse, or a file
  // that does not end with a line end, fails the test.
  std::vector<json> Records() const {
    const std::string text = TraceText();
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "a torn last line";
    std::vector<json> records;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
      const json record = json::parse(text.substr(start, end - start), nullptr, false);
      EXPECT_FALSE(record.is_discarded()) << text.substr(start, end - start);
      records.push_back(record);
      start = end + 1;
    }
    return records;
  }

  // The record's eFuse digests are those of the images before and after the run, and the
  // bits it counts as burnt are those that went from 1 to 0 between them.
  static void ExpectMedium(const json& record, const std::string& before,
                           const std::string& after) {
    ASSERT_EQ(record["media"].size(), 1u) << record;
    const json& medium = record["media"][0];
    EXPECT_EQ(medium["medium"], "efuse");
    EXPECT_EQ(medium["size"], before.size());
    EXPECT_EQ(medium["sha256_before"], Digest(before));
    EXPECT_EQ(medium["sha256_after"], Digest(after));
    EXPECT_EQ(record["bits_burnt"], BurntBits(before, after));
  }

  TempDir root_;
};

TEST_F(TraceE2e, GoodRunLeavesOneRecordPerAdapterWithTheImagesDigests) {
  MakeStation({"chip=KVL3330vA,hub=1,port=2", "chip=KVL3330vA,hub=1,port=1"});
  const std::vector<std::string> before = Efuses(2);
  const ProcessOutcome run = Run(kEveryAdapter);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> after = Efuses(2);
  const std::vector<json> records = Records();
  ASSERT_EQ(records.size(), 2u) << TraceText();
  std::vector<std::string> argv{"patch64"};
  argv.insert(argv.end(), kEveryAdapter.begin(), kEveryAdapter.end());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("adapter " + std::to_string(i));
    const json& r = records[i];
    EXPECT_EQ(r["schema"], 1);
    EXPECT_EQ(r["run_id"], records[0]["run_id"]);
    EXPECT_EQ(r["run_id"].get<std::string>().size(), 32u);
    EXPECT_EQ(r["adapter"], i);
    EXPECT_EQ(r["hub"], 1);
    // Adapters are numbered by hub and port.
    EXPECT_EQ(r["port"], i + 1);
    EXPECT_EQ(r["target"], "efuse");
    EXPECT_EQ(r["result"], 0);
    EXPECT_EQ(r["result_name"], "PG_SUCCESS");
    EXPECT_EQ(r["tool_version"], "2.0.10.4");
    // The program's own name is whatever the system gave it; the options follow it.
    std::vector<std::string> got = r["argv"].get<std::vector<std::string>>();
    ASSERT_FALSE(got.empty());
    got.front() = "patch64";
    EXPECT_EQ(got, argv);
    EXPECT_FALSE(r["station"].get<std::string>().empty());
    EXPECT_LE(r["start"].get<std::string>(), r["end"].get<std::string>());
    EXPECT_GE(r["duration_ms"], 0);
    EXPECT_NE(before[i], after[i]) << "the run burnt nothing";
    ExpectMedium(r, before[i], after[i]);
    EXPECT_TRUE(r["node_id_before"].is_string());
    EXPECT_TRUE(r["node_id_after"].is_string());
  }
  EXPECT_NE(records[0]["node_id_before"], records[1]["node_id_before"]);
}

// A failed adapter among good ones: every line parses, the failed adapter's record carries
// the code its result line shows, and the digests are those of the images as the run left
// them, for the good and the failed adapter alike.
TEST_F(TraceE2e, FailedAdapterCarriesItsCodeAndTheImagesDigests) {
  MakeStation({"chip=KVL3330vA,hub=1,port=1", "chip=KVL3330vA,hub=1,port=2",
               "chip=KVL3330vA,hub=1,port=3"});
  Kvsim({"fault", "sim", "2", "efuse-unburnable,pos=0-FF,bits=FF"});
  const std::vector<std::string> before = Efuses(3);
  const ProcessOutcome run = Run(kEveryAdapter);
  const std::vector<std::string> after = Efuses(3);
  ASSERT_NE(run.exitCode, 0) << run.output;
  const std::vector<json> records = Records();
  ASSERT_EQ(records.size(), 3u) << TraceText();
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("adapter " + std::to_string(i));
    EXPECT_EQ(records[i]["result"], 0);
    ExpectMedium(records[i], before[i], after[i]);
  }
  const json& failed = records[2];
  EXPECT_EQ(failed["result"], run.exitCode) << failed;
  EXPECT_NE(failed["result_name"], "PG_SUCCESS");
  EXPECT_EQ(failed["result_name"].get<std::string>().rfind("E_PG_", 0), 0u) << failed;
  ExpectMedium(failed, before[2], after[2]);
  const std::string log = ReadPatch64Text(WorkDir() / "patch.log");
  char line[32];
  std::snprintf(line, sizeof line, "#02 Result = 0x%02X", run.exitCode);
  EXPECT_NE(log.find(line), std::string::npos) << log;
}

// The EEPROM flow: the digests of the part before and after, the bytes it changed, the CFG
// as the job read it (the write-back moves it on afterwards), and the node ID the adapter runs
// with after the write.
TEST_F(TraceE2e, EepromWriteRecordsTheCfgAndTheNewNodeId) {
  MakeStation({"chip=KVL3330AM,eeprom=93c56"});
  const std::string cfg =
      "NODEID = 02 5A 11 00 00 10\r\nENDID = 02 5A 11 00 00 20\r\nVID = 3A 7E\r\n"
      "PID = 33 31\r\nVERSION_INFO = 1.019\r\n";
  root_.Write("x64/EE3330vB.cfg", cfg);
  const std::string image = (WorkDir() / "sim/adapters/0/eeprom.bin").string();
  const std::string before = ReadWholeFile(image);
  const ProcessOutcome run = Run({"/eeprom", "/w", "/93c56", "/#", "0", "/log"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string after = ReadWholeFile(image);
  ASSERT_NE(ReadWholeFile((WorkDir() / "EE3330vB.cfg").string()), cfg) << "the CFG did not move on";
  const std::vector<json> records = Records();
  ASSERT_EQ(records.size(), 1u) << TraceText();
  const json& r = records[0];
  EXPECT_EQ(r["target"], "eeprom");
  EXPECT_EQ(r["cfg_file"], "EE3330vB.cfg");
  EXPECT_EQ(r["cfg_sha256"], Digest(cfg));
  EXPECT_EQ(r["node_id_after"], "02:5A:11:00:00:10");
  ASSERT_EQ(r["media"].size(), 1u) << r;
  EXPECT_EQ(r["media"][0]["medium"], "eeprom");
  EXPECT_EQ(r["media"][0]["sha256_before"], Digest(before));
  EXPECT_EQ(r["media"][0]["sha256_after"], Digest(after));
  size_t changed = 0;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    changed += before[i] != after[i] ? 1 : 0;
  }
  EXPECT_GT(changed, 0u);
  EXPECT_EQ(r["bytes_changed"], changed);
  EXPECT_TRUE(r["bits_burnt"].is_null());
}

// The serial number each medium's content holds before and after the job: none on a fresh
// part, the CFG's after the first write, and on the EEPROM, written again with /wrsn from a
// CFG with another SN line, that one after the second.
TEST_F(TraceE2e, RecordsTheSerialNumberTheContentHoldsBeforeAndAfter) {
  struct Case {
    const char* name;
    const char* medium;
    const char* cfgFile;
    std::vector<std::string> arguments;
    std::vector<const char*> snLines;  // one run each
    std::vector<const char*> serials;  // before the first run, after each run
  };
  const Case cases[] = {
      {"efuse",
       "chip=KVL3330AM",
       "EF3330vB.cfg",
       {"/efuse", "/w", "/#", "0", "/log"},
       {"00 00 10"},
       {nullptr, "000010"}},
      {"eeprom",
       "chip=KVL3330AM,eeprom=93c56",
       "EE3330vB.cfg",
       {"/eeprom", "/w", "/93c56", "/wrsn", "/#", "0", "/log"},
       {"00 00 10", "00 00 2A"},
       {nullptr, "000010", "00002A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(WorkDir() / "sim");
    std::filesystem::remove(TraceFile());
    MakeStation({c.medium});
    for (const char* sn : c.snLines) {
      root_.Write(std::string("x64/") + c.cfgFile,
                  std::string("NODEID = 02 5A 11 00 00 10\r\nENDID = 02 5A 11 00 00 20\r\nSN = ") +
                      sn + "\r\nVID = 3A 7E\r\nVERSION_INFO = 1.019\r\n");
      const ProcessOutcome outcome = Run(c.arguments);
      ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
    }
    const std::vector<json> records = Records();
    ASSERT_EQ(records.size(), c.snLines.size()) << TraceText();
    for (size_t run = 0; run < records.size(); ++run) {
      const json& r = records[run];
      const char* before = c.serials[run];
      EXPECT_EQ(r["serial_before"], before != nullptr ? json(before) : json()) << r;
      EXPECT_EQ(r["serial_after"], json(c.serials[run + 1])) << r;
    }
  }
}

// Runs append: the earlier lines stay byte for byte, each run has its own id, and the second
// run's content before is the first one's after.
TEST_F(TraceE2e, RunsAppendAndNeverRewrite) {
  MakeStation({"chip=KVL3330vA"});
  ASSERT_EQ(Run({}).exitCode, 0);
  const std::string first = TraceText();
  ASSERT_EQ(Run({}).exitCode, 0);
  const std::string both = TraceText();
  ASSERT_EQ(both.compare(0, first.size(), first), 0) << both;
  const std::vector<json> records = Records();
  ASSERT_EQ(records.size(), 2u) << both;
  EXPECT_NE(records[0]["run_id"], records[1]["run_id"]);
  EXPECT_EQ(records[1]["media"][0]["sha256_before"], records[0]["media"][0]["sha256_after"]);
  EXPECT_EQ(records[1]["media"][0]["sha256_after"], Digest(Efuse(0)));
}

// A trace that cannot be written is said on the console and in the log, and the run's
// outcome stays what the adapters did: the eFuse holds its records and the exit code says so.
TEST_F(TraceE2e, UnwritableTraceIsReportedAndLeavesTheResult) {
  MakeStation({"chip=KVL3330vA"});
  std::filesystem::create_directories(TraceFile());
  const std::string before = Efuse(0);
  const ProcessOutcome run = Run({});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(before, Efuse(0));
  const std::string message = "#0 The trace record was not written: ";
  EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("patch-trace.jsonl"), std::string::npos) << run.output;
  EXPECT_NE(ReadPatch64Text(WorkDir() / "patch.log").find(message), std::string::npos);
}

}  // namespace KV_UNITY_ID
