// The flash parts as the parts themselves behave (identification, size, the quirks of the SST,
// Atmel and Micron parts), the flash faults a station can inject, and the flash image as the
// part's storage on disk. All through the library's register requests.
#include "diaglib/sim/blocks/spi_flash.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "diaglib/sim/station/fault_text.h"
#include "diaglib/sim/station/station_files.h"
#include "diaglib/sim/testing/flash_driver.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::FlashDriver;
using testing::OpenDevice;
using testing::TempDir;
using testing::TestStation;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kWren = 0x06;
constexpr uint8_t kWrdi = 0x04;
constexpr uint8_t kWrsr = 0x01;
constexpr uint8_t kEwsr = 0x50;
constexpr uint8_t kRead = 0x03;
constexpr uint8_t kProgram = 0x02;
constexpr uint8_t kWordProgram = 0xAD;

// Lays out a command as it goes over the wire: opcode, 24-bit address with the high byte first,
// then the data. Addressed(0x02, 0x1200, {0x00, 0x01}) gives 02 00 12 00 00 01; address bits above
// 23 are dropped.
Bytes Addressed(uint8_t opcode, uint32_t address, const Bytes& data = {}) {
  Bytes b{opcode, static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
          static_cast<uint8_t>(address)};
  for (uint8_t byte : data) {
    b.push_back(byte);
  }
  return b;
}

// Returns the parsed fault by value so it can be written inline in AddFault. A spec that does not
// parse is reported without stopping the test, which then runs on with whatever the parser left in
// the fault.
FaultDesc Fault(const char* text) {
  FaultDesc fault;
  std::string error;
  EXPECT_TRUE(ParseFaultSpec(text, &fault, &error)) << text << ": " << error;
  return fault;
}

// One adapter with the part `flash` on a gigabit chip, driven by bit-bang.
class PartFixture {
 public:
  // Members are initialised in declaration order, so the station exists before device 0 is opened,
  // and the device before the driver that uses it. Reordering the private members would break
  // this.
  explicit PartFixture(const std::string& flash)
      : station_({"chip=KVL3330vA,flash=" + flash}),
        d_(OpenDevice(0)),
        flash_(d_, testing::kGigabitGen1) {
    flash_.Enable(true, 1);
  }
  EmulatedAdapter& adapter() { return station_.adapter(0); }
  FlashDriver& flash() { return flash_; }
  // Sends `command` after a write enable and waits for the part.
  void Write(const Bytes& command, uint8_t enable = kWren) {
    // The enable goes out as its own transfer because the part acts on a command only when chip
    // select rises, so the latch has to be set before the next one begins.
    flash_.BitBang({enable}, 0);
    flash_.BitBang(command, 0);
    // A positive result is also expected when the part refused the command, since it is then
    // simply idle; the protection tests rely on that. On failure ASSERT leaves this helper only,
    // and the calling test continues.
    ASSERT_GT(flash_.WaitIdle(), 0);
  }
  Bytes Read(uint32_t address, size_t n) { return flash_.BitBang(Addressed(kRead, address), n); }

 private:
  TestStation station_;
  KvlDeviceEntry d_;
  FlashDriver flash_;
};

// --- Every part of the table, as it answers and as large as it is.

TEST(FlashParts, EveryPartAnswersItsIdentificationAndHasItsSize) {
  for (const FlashPart& part : FlashParts()) {
    SCOPED_TRACE(part.name);
    // A new station for each part gives each one its own storage, erased to 0xFF.
    PartFixture p(part.name);
    p.flash().Disable(true);
    EXPECT_EQ(p.flash().ReadId(), (Bytes{part.manufacturer, part.memory_type, part.capacity}));
    p.flash().Enable(false);
    // The last byte of the part is the one before address 0 comes round again.
    const size_t size = p.adapter().WithMedia([](AdapterMedia& m) {
      // Writes straight into the storage, past the part's commands, so neither write enable nor
      // protection matters here.
      m[Medium::kFlash].bytes().back() = 0x5A;
      return m[Medium::kFlash].size();
    });
    EXPECT_EQ(size, part.Size());
    // Two bytes from the last address: 0x5A proves the read starts at the very end, and the 0xFF
    // after it is the erased byte at address 0.
    EXPECT_EQ(p.Read(static_cast<uint32_t>(size - 1), 2), (Bytes{0x5A, 0xFF}));
  }
}

// --- Parts that power up protected.

struct ProtectedCase {
  const char* name;
  const char* flash;
  // The whole status byte right after power-up: 0x1C has bits 2 to 4 set, 0x0C bits 2 and 3, both
  // with busy and latch clear.
  uint8_t power_on_status;
  Bytes unprotect;  // what clears the protection, after `enable`
  uint8_t enable;
};

// GoogleTest finds this overload through the type's namespace and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const ProtectedCase& c, std::ostream* out) {
  *out << c.name;
}

class ProtectedPart : public ::testing::TestWithParam<ProtectedCase> {};

TEST_P(ProtectedPart, EraseAndProgramDoNothingUntilTheProtectionIsCleared) {
  const ProtectedCase& c = GetParam();
  PartFixture p(c.flash);
  // The two addresses start from opposite values: 0x00 at 0x1000 would show an erase, and the
  // untouched 0xFF at 0x2000 would show a program. The 4 KB sector ends at 0x1FFF, so the erase
  // cannot disturb the second check.
  p.adapter().WithMedia([](AdapterMedia& m) { m[Medium::kFlash].bytes()[0x1000] = 0x00; });
  EXPECT_EQ(p.flash().ReadStatus(), c.power_on_status);
  p.Write(Addressed(0x20, 0x1000));
  p.Write(Addressed(kProgram, 0x2000, {0x00}));
  EXPECT_EQ(p.Read(0x1000, 1), Bytes{0x00});
  EXPECT_EQ(p.Read(0x2000, 1), Bytes{0xFF});

  p.Write(c.unprotect, c.enable);
  // Zero means more than cleared protection: the status write has also finished and used up the
  // latch.
  EXPECT_EQ(p.flash().ReadStatus(), 0x00);
  p.Write(Addressed(0x20, 0x1000));
  p.Write(Addressed(kProgram, 0x2000, {0x00}));
  EXPECT_EQ(p.Read(0x1000, 1), Bytes{0xFF});
  EXPECT_EQ(p.Read(0x2000, 1), Bytes{0x00});
}

TEST_P(ProtectedPart, StatusWriteWithoutItsEnableChangesNothing) {
  PartFixture p(GetParam().flash);
  // Sent raw, because Write would put an enable in front of it.
  p.flash().BitBang(GetParam().unprotect, 0);
  EXPECT_EQ(p.flash().ReadStatus(), GetParam().power_on_status);
}

TEST_P(ProtectedPart, FaultKeepsTheProtectionSet) {
  const ProtectedCase& c = GetParam();
  PartFixture p(c.flash);
  p.adapter().AddFault(Fault("flash-protected"));
  p.Write(c.unprotect, c.enable);
  // The mask 0x3C keeps bits 2 to 5 and drops busy and latch, so the check does not depend on what
  // the refused status write did to the latch.
  EXPECT_EQ(p.flash().ReadStatus() & 0x3C, c.power_on_status & 0x3C);
  p.Write(Addressed(kProgram, 0x2000, {0x00}));
  EXPECT_EQ(p.Read(0x2000, 1), Bytes{0xFF});
}

// The SST part is listed twice because it accepts a status write after either 0x50 or 0x06. The
// names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Flash, ProtectedPart,
    ::testing::Values(
        ProtectedCase{"SstByEnableWriteStatus", "SST25VF080B", 0x1C, {kWrsr, 0x00}, kEwsr},
        ProtectedCase{"SstByWriteEnable", "SST25VF080B", 0x1C, {kWrsr, 0x00}, kWren},
        ProtectedCase{"AtmelGlobalUnprotect", "AT26DF081A", 0x0C, {kWrsr, 0x00}, kWren}),
    [](const auto& info) { return std::string(info.param.name); });

// Every other part takes either chip erase command.
TEST(FlashParts, OtherPartsEraseTheChipWith60h) {
  for (const FlashPart& part : FlashParts()) {
    // These parts are left out because the bare 0x06 and 0x60 sent below are not expected to erase
    // them: they either lack the command or carry one of the flagged protection schemes.
    if (part.Has(kFlashNoChipErase60) || part.Has(kFlashProtectGlobal) ||
        part.Has(kFlashProtectBits)) {
      continue;
    }
    SCOPED_TRACE(part.name);
    PartFixture p(part.name);
    p.adapter().WithMedia([](AdapterMedia& m) { m[Medium::kFlash].bytes()[0x10] = 0x00; });
    p.Write({0x60});
    EXPECT_EQ(p.Read(0x10, 1), Bytes{0xFF});
  }
}

TEST(FlashParts, OtherPartsPowerUpUnprotectedButHonourTheirProtectionBits) {
  PartFixture p("W25Q16CV/W25Q16JV");
  EXPECT_EQ(p.flash().ReadStatus(), 0x00);
  // Here the protection comes from a status write and not from power-up; 0x1C sets bits 2 to 4,
  // after which the program below must leave 0xFF.
  p.Write({kWrsr, 0x1C});
  EXPECT_EQ(p.flash().ReadStatus(), 0x1C);
  p.Write(Addressed(kProgram, 0x40, {0x00}));
  EXPECT_EQ(p.Read(0x40, 1), Bytes{0xFF});
}

// --- The byte-programming part.

class BytePart : public ::testing::Test {
 protected:
  // The SST part powers up with status 0x1C, so without this status write the programs in the
  // tests below would do nothing.
  BytePart() : p_("SST25VF080B") { p_.Write({kWrsr, 0x00}, kEwsr); }
  PartFixture p_;
};

TEST_F(BytePart, PageProgramWritesOneByteOnly) {
  // Only 0x11 lands; the two further data bytes must leave 0x301 and 0x302 erased.
  p_.Write(Addressed(kProgram, 0x300, {0x11, 0x22, 0x33}));
  EXPECT_EQ(p_.Read(0x300, 3), (Bytes{0x11, 0xFF, 0xFF}));
}

TEST_F(BytePart, WordProgramAdvancesTheAddressUntilWriteDisable) {
  p_.Write(Addressed(kWordProgram, 0x401, {0x01, 0x02}));  // address bit 0 is ignored
  // Bit 6 (0x40) reports the running sequence and bit 1 (0x02) the latch.
  EXPECT_EQ(p_.flash().ReadStatus() & 0x42, 0x42);         // in the sequence, latch kept
  // A continuation carries neither an address nor a new write enable, just the next two bytes,
  // which go to 0x402 and 0x403.
  p_.flash().BitBang({kWordProgram, 0x03, 0x04}, 0);
  ASSERT_GT(p_.flash().WaitIdle(), 0);
  // Inside the sequence other commands are ignored.
  EXPECT_EQ(p_.flash().BitBang({0x9F}, 3), (Bytes{0, 0, 0}));
  // Write disable ends the sequence and clears the latch, so the status returns to zero and
  // ordinary reads work again.
  p_.flash().BitBang({kWrdi}, 0);
  EXPECT_EQ(p_.flash().ReadStatus(), 0x00);
  EXPECT_EQ(p_.Read(0x400, 5), (Bytes{0x01, 0x02, 0x03, 0x04, 0xFF}));
  // A word after the sequence ended is not programmed.
  p_.flash().BitBang({kWordProgram, 0x00, 0x00}, 0);
  EXPECT_EQ(p_.Read(0x404, 2), (Bytes{0xFF, 0xFF}));
}

// The M25P40 knows neither 0x20 nor 0x60: only 0xD8 and 0xC7 erase it.
TEST(FlashParts, PartWithoutSectorEraseIgnores20hAnd60h) {
  PartFixture p("M25P40");
  p.adapter().WithMedia(
      [](AdapterMedia& m) { std::fill_n(m[Medium::kFlash].bytes().begin(), 0x20000, uint8_t{0}); });
  p.flash().BitBang({kWren}, 0);
  p.flash().BitBang(Addressed(0x20, 0x1000), 0);
  EXPECT_EQ(p.flash().ReadStatus(), 0x02);  // not a command: nothing started, latch kept
  EXPECT_EQ(p.Read(0x1000, 1), Bytes{0x00});
  // No new write enable is needed: the ignored 0x20 did not use up the latch.
  p.flash().BitBang({0x60}, 0);
  EXPECT_EQ(p.flash().ReadStatus(), 0x02);
  EXPECT_EQ(p.Read(0x0000, 1), Bytes{0x00});
  p.Write(Addressed(0xD8, 0x10000));
  EXPECT_EQ(p.Read(0x10000, 1), Bytes{0xFF});
  // 0xFFFF is the last byte of the block below, so it shows that 0xD8 stopped at its own block.
  EXPECT_EQ(p.Read(0xFFFF, 1), Bytes{0x00});
  p.Write({0xC7});
  EXPECT_EQ(p.Read(0x0000, 1), Bytes{0xFF});
}

// --- Faults.

struct ProgramFaultCase {
  const char* name;
  // Pages are hexadecimal and count 256 bytes each: page=12 covers 0x1200 to 0x12FF.
  const char* fault;
  const char* outcomes;  // per attempt on page 0x12: 1 programmed, 0 left unchanged
};

void PrintTo(const ProgramFaultCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgramFault : public ::testing::TestWithParam<ProgramFaultCase> {};

TEST_P(ProgramFault, PagesFailByThePattern) {
  PartFixture p("W25Q80BV");
  p.adapter().AddFault(Fault(GetParam().fault));
  std::string outcomes;
  // The length of the expected string sets the number of attempts.
  for (size_t attempt = 0; attempt < std::string(GetParam().outcomes).size(); ++attempt) {
    // Programming can only clear bits, so without this erase the data of an earlier success would
    // remain and make a failed attempt look good.
    p.Write(Addressed(0x20, 0x1000));
    p.Write(Addressed(kProgram, 0x1200, {0x00, 0x01}));
    outcomes += p.Read(0x1200, 2) == Bytes{0x00, 0x01} ? '1' : '0';
  }
  EXPECT_EQ(outcomes, GetParam().outcomes);
  // Page 0x13 lies outside the page ranges of the cases below, yet in the same sector, so the last
  // erase has prepared it.
  p.Write(Addressed(kProgram, 0x1300, {0x00}));  // the next page is not affected
  EXPECT_EQ(p.Read(0x1300, 1), Bytes{0x00});
}

// Without a count the fault strikes once, giving 011; count=3 fails three attempts and then lets
// them through, giving 00011; count=ever does not run out.
INSTANTIATE_TEST_SUITE_P(
    Flash, ProgramFault,
    ::testing::Values(ProgramFaultCase{"Once", "flash-program,page=12", "011"},
                      ProgramFaultCase{"ThreeTimes", "flash-program,page=10-12,count=3", "00011"},
                      ProgramFaultCase{"Always", "flash-program,page=12,count=ever", "0000"},
                      ProgramFaultCase{"OtherPage", "flash-program,page=14,count=ever", "11"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlashFaults, PartThatStaysBusyNeverClearsItsStatusOrTheCommandFlag) {
  TestStation station({"chip=KVL3330BvA,flash=W25Q80BV"});
  station.adapter(0).AddFault(Fault("flash-busy,at=2"));
  KvlDeviceEntry d = OpenDevice(0);
  FlashDriver flash(d, testing::kGigabitGen3);
  flash.ClearCommandFlags();
  flash.Enable(true, 3);
  // The flag passed to HandOver is the one WaitCommandFlag is asked about afterwards: false for
  // the first descriptor, true for the second.
  ASSERT_TRUE(flash.HandOver(FlashDriver::ProgramDescriptor(0x100, {0x00}), false));
  EXPECT_GT(flash.WaitCommandFlag(false), 0);  // the first program ends
  ASSERT_TRUE(flash.HandOver(FlashDriver::ProgramDescriptor(0x200, {0x00}), true));
  // The fault's at=2 picks the second program, so its flag does not arrive and the wait gives up
  // with -1.
  EXPECT_EQ(flash.WaitCommandFlag(true, 5000), -1);
  flash.Disable(true);
  flash.Enable(false);
  // After leaving the command buffer the status is polled directly, and the busy bit must still be
  // set.
  EXPECT_EQ(flash.WaitIdle(200), -1);
}

TEST(FlashFaults, LostStatusFailsTheTransferThatCarriedAWriteWhichStillLands) {
  struct Case {
    const char* name;
    bool hardware;
  };
  for (const Case& c : {Case{"command buffer", true}, Case{"bit-bang", false}}) {
    SCOPED_TRACE(c.name);
    TestStation station({"chip=KVL3330BvA,flash=W25Q80BV"});
    station.adapter(0).AddFault(Fault("flash-status-lost"));
    KvlDeviceEntry d = OpenDevice(0);
    FlashDriver flash(d, testing::kGigabitGen3);
    if (c.hardware) {
      flash.ClearCommandFlags();
      flash.Enable(true, 3);
      ASSERT_TRUE(flash.HandOver(FlashDriver::ProgramDescriptor(0x100, {0x12}), false));
      // HandOver succeeds while the write that carried the program reports failure; the flag wait
      // that follows shows that the program ran all the same.
      EXPECT_FALSE(flash.last_write_ok());
      EXPECT_GT(flash.WaitCommandFlag(false), 0);
      ASSERT_TRUE(flash.HandOver(FlashDriver::ProgramDescriptor(0x101, {0x34}), true));
      // The fault is spent after one lost status, so the second program reports normally.
      EXPECT_TRUE(flash.last_write_ok());
      EXPECT_GT(flash.WaitCommandFlag(true), 0);
    } else {
      flash.Enable(true, 1);
      flash.BitBang({kWren}, 0);
      EXPECT_TRUE(flash.last_write_ok());  // only a program or erase can lose its status
      flash.BitBang(Addressed(kProgram, 0x100, {0x12, 0x34}), 0);
      EXPECT_FALSE(flash.last_write_ok());
      ASSERT_GT(flash.WaitIdle(), 0);
    }
    // Both paths must leave the same two bytes, whether sent as two one-byte descriptors or as one
    // page program.
    const Bytes stored = station.adapter(0).WithMedia([](AdapterMedia& m) {
      auto b = m[Medium::kFlash].bytes();
      return Bytes{b[0x100], b[0x101]};
    });
    EXPECT_EQ(stored, (Bytes{0x12, 0x34}));
  }
}

// --- The image on disk is the part's storage.

TEST(FlashImage, EveryProgramReachesFlashBinAtOnceAndSurvivesAReopen) {
  TempDir tmp;
  const std::string dir = tmp / "st";
  StationSetup setup;
  AdapterSetup a;
  std::string error;
  ASSERT_TRUE(ParseAdapterSpec("chip=KVL3360,flash=MX25L8006E", 0, &a, &error)) << error;
  setup.station.adapters.push_back(a.desc);
  // Kept in step with the adapter list, one entry for each adapter.
  setup.selective_suspend.push_back(a.selective_suspend);
  ASSERT_TRUE(CreateStation(dir, setup, &error)) << error;
  const std::string image = dir + "/adapters/0/flash.bin";
  // Reads the file anew through its own stream on each call, so it sees what reached the image and
  // not the station's view of it. The range must lie inside the file.
  auto file_bytes = [&image](size_t at, size_t n) {
    std::ifstream in(image, std::ios::binary);
    Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Bytes(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + n));
  };
  {
    auto station = Station::Open(dir, &error);
    ASSERT_NE(station, nullptr) << error;
    UseStation(station);
    KvlDeviceEntry d = OpenDevice(0);
    FlashDriver flash(d, testing::k2500);
    flash.Enable(true, 1);
    flash.BitBang({kWren}, 0);
    flash.BitBang(Addressed(kProgram, 0xFFF00, {0xC3, 0x3C}), 0);
    // Checked before WaitIdle, so the data has to be in the file without waiting for the part to
    // report idle.
    EXPECT_EQ(file_bytes(0xFFF00, 3), (Bytes{0xC3, 0x3C, 0xFF}));  // before any close
    ASSERT_GT(flash.WaitIdle(), 0);
    // Detaches the first station before its pointer leaves the scope, so the checks below run on
    // one opened again from the directory.
    UseStation(nullptr);
  }
  auto station = Station::Open(dir, &error);
  ASSERT_NE(station, nullptr) << error;
  UseStation(station);
  KvlDeviceEntry d = OpenDevice(0);
  FlashDriver flash(d, testing::k2500);
  flash.Enable(false);
  EXPECT_EQ(flash.EngineRead(0xFFF00, 4), (Bytes{0xC3, 0x3C, 0xFF, 0xFF}));
  UseStation(nullptr);
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
