/*
 * Runs IdentifyChip against emulated adapters and checks its return code, the fields it fills in
 * and the lines it logs. A StationRun sets up the emulated chip and the context, OpenAdapter
 * brings the adapter to the state identification expects, and Identify makes the call with the
 * console captured. Faults and changed eFuse contents are put into the emulator before Identify
 * runs, so retries, refusals and the programming mark can be checked against exact values.
 */
#include "patch/adapter/chip_identify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diaglib/sim/emulator.h"
#include "patch/adapter/chip_marks.h"
#include "patch/adapter/product_model.h"
#include "patch/base/result_codes.h"
#include "tests/support/station_run.h"

namespace KV_UNITY_ID {

// Listed device `i`, opened and described as the search leaves it before identification.
Adapter OpenAdapter(size_t i) {
  // Value-initialised, so the identity fields start at zero and a later nonzero value must come
  // from identification.
  Adapter adapter{};
  std::vector<KvlDeviceEntry> table = kvsim::testing::ListDevices();
  // EXPECT_LT does not stop the function; at() then throws on a bad index instead of reading past
  // the table.
  EXPECT_LT(i, table.size());
  adapter.Device = table.at(i);
  adapter.Device.Handle = API_Open(adapter.Device.DevicePath);
  EXPECT_NE(adapter.Device.Handle, KVL_INVALID_HANDLE);
  EXPECT_NE(API_GetAdapterInfo(&adapter.Device), 0u);
  return adapter;
}

uint32_t Identify(StationRun& run, Adapter& adapter) {
  StdoutCapture console;
  return IdentifyChip(run.context(), &adapter);
}

// The text sits in every second byte of LotCode, so 12 bytes give 6 characters. A chip without a
// lot code yields six NUL characters.
std::string LotText(const Adapter& adapter) {
  std::string text;
  for (size_t i = 0; i < adapter.LotCode.size(); i += 2) {
    text += static_cast<char>(adapter.LotCode[i]);
  }
  return text;
}

// Every product model the emulator makes, in every IC revision it comes in, is identified as
// that model under its own brand and refused under the other.
TEST(IdentifyChip, EveryProductModelUnderBothBrands) {
  for (const kvsim::ProductModel& product : kvsim::Products()) {
    for (int ic = 0; ic < 16; ++ic) {
      if (!kvsim::HasIcCode(product, ic)) {
        continue;
      }
      // The lot text is four digits after LT, so product 7 gives LT1007, which is exactly the six
      // characters LotText returns.
      const std::string spec = "chip=" + kvsim::CompactName(product) + ",ic=" + std::to_string(ic) +
                               ",lot=LT" + std::to_string(1000 + product.index);
      const bool partnerProduct = product.index == 28;
      for (bool partnerBrand : {false, true}) {
        StationRun run({spec}, partnerBrand);
        Adapter adapter = OpenAdapter(0);
        // Accepted when both flags agree: product 28 under the partner brand, or another product
        // under the standard one. The mixed pairs are refused.
        const uint32_t expected =
            partnerProduct == partnerBrand ? 0u : uint32_t{E_PG_NOT_SUPPORT_NIC};
        EXPECT_EQ(Identify(run, adapter), expected) << spec << " partner " << partnerBrand;
        EXPECT_EQ(adapter.DiagEnabled, 1u) << spec;
        EXPECT_EQ(adapter.Family, static_cast<int32_t>(product.family)) << spec;
        EXPECT_EQ(adapter.IcCode, ic) << spec;
        EXPECT_EQ(adapter.UnknownChip, 0u) << spec;
        EXPECT_EQ(adapter.ProductIndex, product.index) << spec;
        EXPECT_EQ(adapter.UnsupportedRev, 0u) << spec;
        // A refused product ends IdentifyChip before ReadChipMarks, so the marks are checked for
        // accepted adapters only. The checks above hold for refused ones too, because the identity
        // is stored before the brand is judged.
        if (expected != 0) {
          continue;
        }
        EXPECT_EQ(adapter.BcdDevID, kvsim::FindIc(ic)->bcd_device) << spec;
        EXPECT_EQ(adapter.ChipPackagingVer, product.default_packaging) << spec;
        const bool lot = kvsim::FindIc(ic)->lot_code_register != 0;
        EXPECT_EQ(LotText(adapter),
                  lot ? "LT" + std::to_string(1000 + product.index) : std::string(6, '\0'))
            << spec;
        const bool markInEfuse =
            product.family == kvsim::Family::k3320 || product.family == kvsim::Family::k3330;
        // A chip never programmed has its write counter intact: bit 0 of byte 191.
        EXPECT_EQ(adapter.EfuseMarkBit, markInEfuse ? 0 : kNoMarkBit) << spec;
      }
    }
  }
}

// For the 3320 and 3330 chips the expected PCRID is the whole register word, such as 0x80 for
// version 4 of KVL3330BvB. For KVL3360 and J2500U it is the decoded field, so version 7 goes with
// 2 and version 8 with 3. KVL3480EPU has no packaging row and keeps 0 for both.
TEST(IdentifyChip, PackagingVersionAndRegisterPerChip) {
  struct Case {
    const char* spec;
    uint8_t version;
    uint32_t pcrid;
  };
  const Case cases[] = {
      {"chip=KVL3320B,pkg=1", 1, 0x08},   {"chip=KVL3320BN,pkg=4", 4, 0x00},
      {"chip=KVL3330vA,pkg=5", 5, 0x08},  {"chip=KVL3330vA,pkg=4", 4, 0x00},
      {"chip=KVL3330BvA,pkg=2", 2, 0x20}, {"chip=KVL3330BvA,pkg=3", 3, 0x40},
      {"chip=KVL3330BvB,pkg=4", 4, 0x80}, {"chip=KVL3330BvB,pkg=5", 5, 0x00},
      {"chip=KVL3360,pkg=7", 7, 2},       {"chip=J2500U,pkg=8", 8, 3},
      {"chip=KVL3480EPU", 0, 0},
  };
  for (const Case& c : cases) {
    // J2500U is the one partner product in the table and would be refused under the standard
    // brand.
    StationRun run({c.spec}, std::string(c.spec) == "chip=J2500U,pkg=8");
    Adapter adapter = OpenAdapter(0);
    ASSERT_EQ(Identify(run, adapter), 0u) << c.spec;
    EXPECT_EQ(adapter.ChipPackagingVer, c.version) << c.spec;
    EXPECT_EQ(adapter.PCRID, c.pcrid) << c.spec;
    char trace[64];
    std::snprintf(trace, sizeof trace, " ChipPackagingVer = %X\n PCRID = %X\n", c.version, c.pcrid);
    // Searching for the joined text also proves that the three trace lines follow each other
    // directly.
    EXPECT_NE(run.Log().find(std::string("GetChipPackeging...\n") + trace), std::string::npos)
        << c.spec;
  }
}

// The programming mark: the lowest bit of the write counter still intact, byte 191 first.
TEST(IdentifyChip, ProgrammingMarkFromTheWriteCounter) {
  struct Case {
    uint8_t byte191;
    uint8_t byte190;
    uint8_t markBit;
  };
  // 0xF8 has bits 0 to 2 burnt, so the mark is 3. With byte 191 at zero the search moves to byte
  // 190 and adds 8: 0xFE has bit 1 as its lowest set bit and gives 9, 0x80 gives 15.
  const Case cases[] = {
      {0xFF, 0xFF, 0}, {0xF8, 0xFF, 3},  {0x80, 0xFF, 7},
      {0x00, 0xFE, 9}, {0x00, 0x80, 15}, {0x00, 0x00, kNoMarkBit},
  };
  for (const Case& c : cases) {
    StationRun run({"chip=KVL3330vA"});
    run.sim(0).WithMedia([&](kvsim::AdapterMedia& m) {
      std::span<uint8_t> fuses = m[kvsim::Medium::kEfuse].bytes();
      fuses[191] = c.byte191;
      fuses[190] = c.byte190;
    });
    Adapter adapter = OpenAdapter(0);
    ASSERT_EQ(Identify(run, adapter), 0u);
    EXPECT_EQ(adapter.EfuseMarkBit, c.markBit) << int{c.byte191} << " " << int{c.byte190};
  }
}

TEST(IdentifyChip, TcrReadFailingTwiceIsRetried) {
  StationRun run({"chip=KVL3330vA"});
  // The first two TCR reads fail and the third succeeds, well within the five tries.
  run.AddFault(0, "transfer,dir=read,space=pla,addr=E612,count=2");
  Adapter adapter = OpenAdapter(0);
  ASSERT_EQ(Identify(run, adapter), 0u);
  EXPECT_EQ(adapter.IcCode, 7);
  EXPECT_EQ(adapter.ProductIndex, 7);
  const std::string log = run.Log();
  EXPECT_NE(log.find("ReadUshort TCR fail\nGet chip type fail! Count = 1 TCRValue = 0x0\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Get chip type fail! Count = 2 TCRValue = 0x0\n"), std::string::npos);
  EXPECT_NE(log.find("Retry TCR!!! Count = 3 TCRValue = 0x5C10\n"), std::string::npos) << log;
  // A fourth count would mean that the loop went on after a good read.
  EXPECT_EQ(log.find("Count = 4"), std::string::npos);
}

// Every failed try waits a second before the next one or before giving up, the last included.
TEST(IdentifyChip, EveryFailedTryWaits) {
  struct Case {
    const char* name;
    const char* fault;
    uint32_t waitedMs;
  };
  // The waits are 1000 ms each, so two failures add up to 2000 and five to 5000.
  const Case cases[] = {
      {"TCR read fails twice", "transfer,dir=read,space=pla,addr=E612,count=2", 2000},
      {"TCR never readable", "transfer,dir=read,space=pla,addr=E612,count=ever", 5000},
  };
  for (const Case& c : cases) {
    StationRun run({"chip=KVL3330vA"});
    run.AddFault(0, c.fault);
    Adapter adapter = OpenAdapter(0);
    // Zeroed after opening, so that the sum covers identification alone.
    run.context()->QuickWaitedMs = 0;
    Identify(run, adapter);
    EXPECT_EQ(run.context()->QuickWaitedMs, c.waitedMs) << c.name;
  }
}

TEST(IdentifyChip, RefusalsGiveTheirCodes) {
  struct Case {
    const char* name;
    const char* spec;
    const char* fault;  // null: none; "unplug": gone after opening
    uint32_t result;
    const char* message;
  };
  // The rows roughly follow the order of the steps. The lot code row needs a chip with IC code 13
  // or 14, whose lot code lies at C048, and the eFuse row needs a family that keeps its mark in
  // the eFuse.
  const Case cases[] = {
      {"diagnostic mode refused", "chip=KVL3330vA", "unplug", E_PG_API_ENABLE_DIAG, ""},
      {"TCR never readable", "chip=KVL3330vA", "transfer,dir=read,space=pla,addr=E612,count=ever",
       E_PG_NOT_SUPPORT_NIC, "Get chip type fail! Count = 5 TCRValue = 0x0\nCan not Get TCR!!! \n"},
      {"option register unreadable", "chip=KVL3330AM",
       "transfer,dir=read,space=usb,addr=D81A,count=ever", kIdentifyRegisterFailed, ""},
      {"packaging register unreadable", "chip=KVL3330AM",
       "transfer,dir=read,space=pla,addr=DC00,count=ever", kIdentifyRegisterFailed,
       "GetChipPackeging failed!!!\n"},
      {"lot code unreadable", "chip=KVL3360", "transfer,dir=read,space=usb,addr=C048,count=ever",
       kIdentifyRegisterFailed, ""},
      {"eFuse busy for ever", "chip=KVL3330vA", "efuse-busy,cmd=read", E_PG_EFUSE_READ_FAIL,
       "EFuse read access flag not changed.\n"},
      {"partner product under the standard brand", "chip=J2500U", nullptr, E_PG_NOT_SUPPORT_NIC,
       ""},
  };
  for (const Case& c : cases) {
    StationRun run({c.spec});
    Adapter adapter = OpenAdapter(0);
    if (c.fault != nullptr && std::string(c.fault) == "unplug") {
      // Unplugged after OpenAdapter, so that opening still works and enabling diagnostic mode is
      // the call that fails.
      run.sim(0).Unplug();
    } else if (c.fault != nullptr) {
      run.AddFault(0, c.fault);
    }
    EXPECT_EQ(Identify(run, adapter), c.result) << c.name;
    EXPECT_NE(run.Log().find(c.message), std::string::npos) << c.name << ":\n" << run.Log();
  }
}

// The bcdDevice 0x0100 sends ReadChipType to the 32-bit request. The chip belongs to neither eFuse
// mark family, so its mark is kNoMarkBit without an eFuse read.
TEST(IdentifyChip, DashChipIsReadThroughItsOwnTcrRequest) {
  StationRun run({"chip=KVL3480EPU"});
  Adapter adapter = OpenAdapter(0);
  ASSERT_EQ(Identify(run, adapter), 0u);
  EXPECT_EQ(run.context()->BcdDevice, 0x0100u);
  EXPECT_EQ(adapter.Family, FAMILY_3480);
  EXPECT_EQ(adapter.IcCode, 12);
  EXPECT_EQ(adapter.ProductIndex, 26);
  EXPECT_EQ(adapter.BcdDevID, 0x0100);
  EXPECT_EQ(adapter.EfuseMarkBit, kNoMarkBit);
  const std::string log = run.Log();
  EXPECT_NE(log.find("bcdDevice = 00000100\n"), std::string::npos);
  EXPECT_NE(log.find("DashTcrValue = 50100000, TmpTCR = 5000,ICVerID = 10\nCHIP_KVL3480EPU\n"),
            std::string::npos)
      << log;
}

TEST(IdentifyChip, IcNameShownOnlyWhenAskedFor) {
  for (uint32_t show : {0u, 1u}) {
    StationRun run({"chip=KVL3330BvA"});
    run.context()->Flags.ShowIcVersion = show;
    Adapter adapter = OpenAdapter(0);
    ASSERT_EQ(Identify(run, adapter), 0u);
    // Comparing the two conditions checks both directions: the name is present with the flag and
    // absent without it.
    EXPECT_EQ(run.Log().find("KR1331A\n") != std::string::npos, show != 0);
  }
}

}  // namespace KV_UNITY_ID
