#include "patch/adapter/chip_tested.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/adapter/chip_profile.h"
#include "patch/base/command_codes.h"
#include "patch/base/result_codes.h"
#include "tests/support/station_run.h"

namespace KV_UNITY_ID {

constexpr const char* kEngineeringSample = " - Engineering sample !!!\n";
constexpr const char* kMismatch =
    "Default Efuse Format Mismatch... !!!\nPlease Contact Korvane NIC FAE.. !!!\n";

// A PLA record for register 0xE814 with one data byte: production test's marker.
void PutMarker(StationRun& run, size_t at, uint8_t marker) {
  run.sim(0).WithMedia([&](kvsim::AdapterMedia& m) {
    std::span<uint8_t> fuses = m[kvsim::Medium::kEfuse].bytes();
    const uint8_t record[4] = {0x20, 0xE8, 0x14, marker};
    std::copy(record, record + 4, fuses.begin() + static_cast<std::ptrdiff_t>(at));
  });
}

// Identifies adapter 0 and loads its profile for an eFuse write, as the job does before it
// checks the chip.
void PrepareJob(StationRun& run) {
  ASSERT_EQ(run.Search(), 0u) << run.Log();
  // The DASH chip has no eFuse to program: its job would be a flash one.
  const bool dash = run.adapter(0).Family == FAMILY_3480;
  run.context()->Command = dash ? CMD_FLASH_INFO : CMD_WRITE;
  run.context()->PgTarget = dash ? PG_TARGET_FLASH : PG_TARGET_EFUSE;
  uint32_t result = 0;
  {
    StdoutCapture console;
    result = SetupChipProfile(run.context(), &run.adapter(0));
  }
  ASSERT_EQ(result, 0u) << run.Log();
}

struct Case {
  const char* spec;
  // Marker records put into the internal area before the run: {position, marker}.
  std::vector<std::pair<size_t, uint8_t>> markers;
  uint32_t skipMarker;
  uint32_t result;
  bool engineeringSample;
  const char* message;  // must be in the log; "" for nothing in particular
};

TEST(CheckChipTested, MarkersAndTheDefaultFormat) {
  const Case cases[] = {
      {"chip=KVL3330vA,tested=yes", {}, 0, 0, false, ""},
      {"chip=KVL3330vA,tested=es", {}, 0, 0, true, kEngineeringSample},
      {"chip=KVL3330vA,tested=no", {}, 0, 0, true, kEngineeringSample},
      {"chip=KVL3330vA,tested=foreign", {}, 0, E_PG_CHIP_NOT_TESTED, false, kMismatch},
      {"chip=KVL3330vA,tested=foreign", {}, 1, 0, true, "Skip cmdDummyBitPos check...\n"},
      {"chip=KVL3330BvB,tested=no", {{0xC8, 2}}, 0, 0, false, ""},
      {"chip=KVL3330BvB,tested=foreign", {{0xC8, 1}}, 0, 0, false, ""},
      {"chip=KVL3330BvB,tested=foreign", {{0xC8, 1}, {0xCC, 3}}, 0, 0, true, kEngineeringSample},
      // A marker outside the internal area does not count.
      {"chip=KVL3330BvB,tested=foreign", {{0x10, 1}}, 0, E_PG_CHIP_NOT_TESTED, false, kMismatch},
      {"chip=KVL3320B,tested=no", {}, 0, 0, true, kEngineeringSample},
      {"chip=KVL3310B,tested=foreign", {}, 0, E_PG_CHIP_NOT_TESTED, false, kMismatch},
      {"chip=KVL3360,tested=yes", {}, 0, 0, false, ""},
      {"chip=KVL3360,tested=es", {}, 0, 0, true, kEngineeringSample},
      // The scan uses the byte chips' read command, which DWORD chips do not complete.
      {"chip=KVL3360,tested=no",
       {},
       0,
       E_PG_CHIP_NOT_TESTED,
       false,
       "EFuse read access flag not changed.\n"},
      {"chip=KVL3480EPU", {}, 0, 0, false, ""},
  };
  for (const Case& c : cases) {
    StationRun run({c.spec});
    for (const auto& [at, marker] : c.markers) {
      PutMarker(run, at, marker);
    }
    PrepareJob(run);
    run.context()->Efuse.EfuseSkipMarker = c.skipMarker;
    uint32_t result = 0;
    {
      StdoutCapture console;
      result = CheckChipTested(run.context(), &run.adapter(0));
    }
    EXPECT_EQ(result, c.result) << c.spec;
    EXPECT_EQ(run.context()->EngineeringSample, c.engineeringSample ? 1u : 0u) << c.spec;
    EXPECT_NE(run.Log().find(c.message), std::string::npos) << c.spec << "\n" << run.Log();
    if (!c.engineeringSample) {
      EXPECT_EQ(run.Log().find(kEngineeringSample), std::string::npos) << c.spec;
    }
  }
}

// The default-format check reads only the words after each area's content, word by word.
TEST(CheckChipTested, DefaultFormatScanStartsAfterTheContent) {
  StationRun run({"chip=KVL3330vA,tested=no"});
  PrepareJob(run);
  const uint32_t autoloadEnd = run.context()->Efuse.EfuseAutoloadEnd;
  struct Case {
    uint32_t mainEnd;
    uint32_t internalEnd;
    uint64_t words;
  };
  const Case cases[] = {
      {0, 0xC8, autoloadEnd / 2 + (0x100 - 0xC8) / 2},
      {0x11, 0xC8, (autoloadEnd - 0x12) / 2 + (0x100 - 0xC8) / 2},  // odd: the next even position
      {0x12, 0xFF, (autoloadEnd - 0x12) / 2 + 0},
      {autoloadEnd, 0x100, 0},
  };
  for (const Case& c : cases) {
    run.sim(0).ResetStats();
    StdoutCapture console;
    EXPECT_TRUE(CheckDefaultEfuseFormat(run.context(), &run.adapter(0), c.mainEnd, c.internalEnd));
    // Each word: the command written, then at least one poll read; plus the gate's transfers.
    const kvsim::TransferStats stats = run.sim(0).stats();
    EXPECT_EQ(stats.writes, c.words + 2) << c.mainEnd << " " << c.internalEnd;
  }
}

}  // namespace KV_UNITY_ID
