#include "patch/adapter/driver_version.h"

#include <gtest/gtest.h>

#include "patch/adapter/chip_profile.h"
#include "patch/base/command_codes.h"
#include "patch/base/result_codes.h"
#include "tests/support/station_run.h"

namespace KV_UNITY_ID {

// The driver version as the emulated driver reports it, judged for the identified chip with
// its profile loaded (which says whether the product carries customers' vendor IDs).
TEST(CheckDriverVersion, ReadsTheDriverAndJudgesIt) {
  constexpr uint32_t kTooOld = E_PG_CHECK_DRIVER_INST;
  struct Case {
    const char* spec;
    uint32_t os;
    uint32_t result;
    uint32_t version;  // DriverVersion afterwards
    uint8_t level;
  };
  const Case cases[] = {
      {"chip=KVL3330vA,driver=A0001", 7, 0, 0xA0001, 2},
      {"chip=KVL3330vA,driver=A0000", 7, kTooOld, 0xA0000, 0},
      {"chip=KVL3330vA,driver=70001", 5, 0, 0x70001, 1},
      // An OEM product under a customer's vendor ID may use the older partner driver.
      {"chip=KVL3330AM,vid=1234,driver=80013", 7, 0, 0x80013, 1},
      {"chip=KVL3330AM,driver=80013", 7, kTooOld, 0x80013, 0},
      {"chip=KVL3330vA,vid=1234,driver=80013", 7, kTooOld, 0x80013, 0},
      {"chip=KVL3320BM,vid=2F6B,driver=8000A", 7, 0, 0x8000A, 1},
      {"chip=KVL3320B,driver=8000A", 6, 0, 0x8000A, 1},
      {"chip=KVL3360,driver=0", 5, 0, 0, 2},
      {"chip=KVL3480EPU,driver=7000A", 5, 0, 0x7000A, 0},
      {"chip=KVL3480EPU,driver=80009", 7, kTooOld, 0x80009, 0},
      {"chip=KVL3330vA,driver=none", 7, E_PG_API_DRIVERVER, 0, 0},
  };
  for (const Case& c : cases) {
    StationRun run({c.spec});
    ASSERT_EQ(run.Search(), 0u) << c.spec;
    Adapter& adapter = run.adapter(0);
    const bool dash = adapter.Family == FAMILY_3480;
    run.context()->Command = dash ? CMD_FLASH_INFO : CMD_WRITE;
    run.context()->PgTarget = dash ? PG_TARGET_FLASH : PG_TARGET_EFUSE;
    uint32_t profile = 0;
    uint32_t result = 0;
    {
      StdoutCapture console;
      profile = SetupChipProfile(run.context(), &adapter);
      result = CheckDriverVersion(run.context(), &adapter, c.os);
    }
    ASSERT_EQ(profile, 0u) << c.spec;
    EXPECT_EQ(result, c.result) << c.spec;
    EXPECT_EQ(run.context()->DriverVersion, c.version) << c.spec;
    EXPECT_EQ(run.context()->DriSuppPGModeVer, c.level) << c.spec;
  }
}

}  // namespace KV_UNITY_ID
