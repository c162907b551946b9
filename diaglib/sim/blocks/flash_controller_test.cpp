// The emulated SPI flash behind the chip's flash interface, driven through the library's
// register requests with the sequences the tool uses (see testing/flash_driver.h).
#include "diaglib/sim/blocks/flash_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diaglib/sim/testing/flash_driver.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::FlashChipFacts;
using testing::FlashDriver;
using testing::OpenDevice;
using testing::ReadLe;
using testing::TestStation;
using testing::WriteLe;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kWren = 0x06;
constexpr uint8_t kRead = 0x03;
constexpr uint8_t kProgram = 0x02;

// Builds the bytes of one SPI transaction: the opcode, then the low 24 bits of the address with
// the high byte first, then the data. Addressed(0x03, 0x12300) gives 03 01 23 00. Address bits
// above 23 are dropped without notice.
Bytes Addressed(uint8_t opcode, uint32_t address, const Bytes& data = {}) {
  Bytes b{opcode, static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
          static_cast<uint8_t>(address)};
  for (uint8_t byte : data) {
    b.push_back(byte);
  }
  return b;
}

// The step of 7 is odd, so any run of 256 bytes holds each value exactly once, and a byte that is
// shifted, dropped or wrapped within a page shows up in a comparison. The sequence repeats after
// 256 bytes.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) {
    b[i] = static_cast<uint8_t>(seed + i * 7);
  }
  return b;
}

// Reads the stored image directly, with no register traffic, so it costs no modelled bus transfers
// and works whatever state the part is in. The bytes are copied inside the callback because the
// span is only a view; the range must lie inside the image.
Bytes FlashBytes(EmulatedAdapter& adapter, size_t at, size_t n) {
  return adapter.WithMedia([&](AdapterMedia& m) {
    auto bytes = m[Medium::kFlash].bytes().subspan(at, n);
    return Bytes(bytes.begin(), bytes.end());
  });
}

// Writes the image behind the part's back: no write enable, no busy time, and bits may go from 0
// to 1, which a program command cannot do. The content must fit between `at` and the end of the
// image.
void SetFlash(EmulatedAdapter& adapter, size_t at, const Bytes& content) {
  adapter.WithMedia([&](AdapterMedia& m) {
    std::copy(content.begin(), content.end(), m[Medium::kFlash].bytes().begin() + at);
  });
}

// The pointer is used after the callback has returned, so the adapter and its chip must still be
// alive at that point.
FlashController* ControllerOf(EmulatedAdapter& adapter) {
  return adapter.WithChip([](Chip& chip) { return chip.Find<FlashController>(); });
}

// --- Identification by bit-bang, on every family.

struct IdCase {
  const char* name;
  const char* spec;
  FlashChipFacts facts;
  Bytes id;
};

// GoogleTest finds this overload by name when it reports a parameter; without it a failure would
// show the struct as raw bytes.
void PrintTo(const IdCase& c, std::ostream* out) {
  *out << c.name;
}

class BitBangIdentification : public ::testing::TestWithParam<IdCase> {};

// The all-zero cases come from two different places in Drive: with no part fitted it returns a low
// data-in line at once, and with the interface not enabled it neither selects nor clocks the part.
TEST_P(BitBangIdentification, AnswersTheJedecIdentification) {
  TestStation station({GetParam().spec});
  KvlDeviceEntry d = OpenDevice(0);
  FlashDriver flash(d, GetParam().facts);
  EXPECT_EQ(flash.ReadId(), GetParam().id);
}

// The lambda at the end turns `name` into the last part of the test name, so names have to be
// unique and hold only characters GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Flash, BitBangIdentification,
    ::testing::Values(
        IdCase{"FastEthernetMx",
               "chip=KVL3320B,flash=MX25L8006E",
               testing::kFastEthernet,
               {0xC2, 0x20, 0x14}},
        IdCase{"GigabitWinbond",
               "chip=KVL3330vA,flash=W25Q32BV",
               testing::kGigabitGen1,
               {0xEF, 0x40, 0x16}},
        IdCase{"GigabitGen3Issi",
               "chip=KVL3330BvB,flash=Pm25LQ032C",
               testing::kGigabitGen3,
               {0x7F, 0x9D, 0x46}},
        IdCase{
            "TwoAndAHalfSst", "chip=KVL3360,flash=SST25VF080B", testing::k2500, {0xBF, 0x25, 0x8E}},
        IdCase{"DashDefault", "chip=KVL3480EPU", testing::kDash, {0xEF, 0x40, 0x15}},
        IdCase{"UnknownPart",
               "chip=KVL3330vC,flash=unknown",
               testing::kGigabitGen2,
               {0x5A, 0x40, 0x14}},
        IdCase{"NoFlashFitted", "chip=KVL3330vA,flash=none", testing::kGigabitGen1, {0, 0, 0}},
        // Without the extra enable the interface of these chips stays dead.
        IdCase{"ExtraEnableMissing",
               "chip=KVL3360,flash=W25Q80BV",
               FlashChipFacts{false, 0xD380, 0x2000, 0x3000, 3, 0xC000, 0xFE},
               {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlashBitBang, DataInFollowsTheRisingClockEdgeBitByBit) {
  TestStation station({"chip=KVL3330vA,flash=W25Q80BV"});
  KvlDeviceEntry d = OpenDevice(0);
  FlashDriver flash(d, testing::kGigabitGen1);
  flash.Enable(false);
  // 0x9F: 1 bits as 0x90, 0xB0; 0 bits as 0x80, 0xA0; then the answer, MSB first.
  WriteLe(d, KVL_SPACE_PLA, 0xE81D, 1, 0xC0);
  // 0xC0 drives the pins with chip select released. Clearing bit 6 selects the part while the
  // clock is still low, so the first rising edge that follows carries the first command bit.
  WriteLe(d, KVL_SPACE_PLA, 0xE81D, 1, 0x80);
  for (int bit = 7; bit >= 0; --bit) {
    // Moves the current bit to bit 4, the data-out line. For 0x9F, bit 7 gives 0x10 and bit 6
    // gives 0x00.
    const uint32_t b = ((0x9Fu >> bit) & 1) << 4;
    // This write lowers the clock and the next one raises it. Drive clocks the part only when the
    // clock goes from low to high, so without the low phase the following bit would be lost.
    WriteLe(d, KVL_SPACE_PLA, 0xE81D, 1, 0x80 | b);
    WriteLe(d, KVL_SPACE_PLA, 0xE81D, 1, 0xA0 | b);
  }
  std::string bits;
  for (int i = 0; i < 8; ++i) {
    WriteLe(d, KVL_SPACE_PLA, 0xE81D, 1, 0x80);
    WriteLe(d, KVL_SPACE_PLA, 0xE81D, 1, 0xA0);
    // The controller latches data-in on the rising edge and keeps it until the next one, so the
    // bit has to be read after the 0xA0 write. Reading before it would return the previous bit.
    bits += (ReadLe(d, KVL_SPACE_PLA, 0xE81D, 1) & 0x08) ? '1' : '0';
  }
  EXPECT_EQ(bits, "11101111");  // 0xEF
}

// --- The part's state machine, driven by bit-bang (legacy transport).

class FlashPartTest : public ::testing::Test {
 protected:
  // Relies on the order of the members below: the station is built first, by its default
  // initializer, so there is an adapter to open when OpenDevice runs.
  FlashPartTest() : d_(OpenDevice(0)), flash_(d_, testing::kGigabitGen1) { flash_.Enable(true, 1); }
  EmulatedAdapter& adapter() { return station_.adapter(0); }
  // The write enable goes out as a transaction of its own and is needed before each program,
  // because the program clears the latch. A failed ASSERT here returns only from this helper; the
  // test body carries on with the failure recorded.
  void Program(uint32_t address, const Bytes& data) {
    flash_.BitBang({kWren}, 0);
    flash_.BitBang(Addressed(kProgram, address, data), 0);
    ASSERT_GT(flash_.WaitIdle(), 0);
  }
  // Takes the whole command, since a sector or block erase carries an address while a chip erase
  // is the opcode alone.
  void Erase(const Bytes& command) {
    flash_.BitBang({kWren}, 0);
    flash_.BitBang(command, 0);
    ASSERT_GT(flash_.WaitIdle(), 0);
  }
  Bytes ReadBack(uint32_t address, size_t n) {
    return flash_.BitBang(Addressed(kRead, address), n);
  }

  TestStation station_{"chip=KVL3330vA,flash=W25Q80BV"};
  KvlDeviceEntry d_;
  FlashDriver flash_;
};

TEST_F(FlashPartTest, ProgramsAPageAndReadsItBack) {
  const Bytes data = Pattern(256, 0x11);
  Program(0x12300, data);
  EXPECT_EQ(ReadBack(0x12300, 256), data);
  EXPECT_EQ(FlashBytes(adapter(), 0x12300, 256), data);  // the image is the storage
  // The first byte of the next page still has its erased value, so the program did not run past
  // its 256 bytes.
  EXPECT_EQ(FlashBytes(adapter(), 0x12400, 1), Bytes{0xFF});
}

TEST_F(FlashPartTest, ProgramWrapsInsideItsPage) {
  // 32 bytes from page offset 0xF0: the last 16 land at the start of the same page.
  const Bytes data = Pattern(32, 0x40);
  // 0x20F0 + 32 would end at 0x2110, but only 16 bytes fit before 0x2100. The other 16 go to
  // 0x2000-0x200F, and 0x2100, where a linear write would have put them, stays erased.
  Program(0x20F0, data);
  EXPECT_EQ(FlashBytes(adapter(), 0x20F0, 16), Bytes(data.begin(), data.begin() + 16));
  EXPECT_EQ(FlashBytes(adapter(), 0x2000, 16), Bytes(data.begin() + 16, data.end()));
  EXPECT_EQ(FlashBytes(adapter(), 0x2100, 16), Bytes(16, 0xFF));
}

TEST_F(FlashPartTest, ProgramOnlyClearsBits) {
  Program(0x100, {0x0F, 0xF0});
  Program(0x100, {0xF3, 0x3C});
  // Programming ANDs the new data into the old: 0x0F & 0xF3 = 0x03 and 0xF0 & 0x3C = 0x30.
  EXPECT_EQ(ReadBack(0x100, 2), (Bytes{0x03, 0x30}));
}

// The command carries an address in the middle of the unit, so the test also shows that the part
// rounds it down to the unit's start.
TEST_F(FlashPartTest, EraseSetsItsUnitToFFAndNothingBeyond) {
  struct Case {
    const char* name;
    uint8_t opcode;
    uint32_t inside;
    uint32_t unit;
  };
  for (const Case& c :
       {Case{"sector", 0x20, 0x15123, 0x1000}, Case{"block", 0xD8, 0x2ABCD, 0x10000}}) {
    SCOPED_TRACE(c.name);
    // Works because the unit is a power of two: 0x15123 becomes 0x15000 for the 4 KB sector, and
    // 0x2ABCD becomes 0x20000 for the 64 KB block.
    const uint32_t base = c.inside & ~(c.unit - 1);
    // Clears the unit and one byte on either side of it. The two outer bytes must still be 0x00
    // after the erase, which catches an erase that is too wide or starts at the wrong place.
    SetFlash(adapter(), base - 1, Bytes(c.unit + 2, 0x00));
    Erase(Addressed(c.opcode, c.inside));
    EXPECT_EQ(FlashBytes(adapter(), base, c.unit), Bytes(c.unit, 0xFF));
    EXPECT_EQ(FlashBytes(adapter(), base - 1, 1), Bytes{0x00});
    EXPECT_EQ(FlashBytes(adapter(), base + c.unit, 1), Bytes{0x00});
  }
}

TEST_F(FlashPartTest, ChipEraseByEitherOpcode) {
  for (uint8_t opcode : {0x60, 0xC7}) {
    // Done anew for each opcode, because the first erase leaves 0xFF everywhere and the second
    // would then pass without doing anything.
    SetFlash(adapter(), 0, Bytes(16, 0));
    SetFlash(adapter(), 1024 * 1024 - 16, Bytes(16, 0));
    Erase({opcode});
    EXPECT_EQ(FlashBytes(adapter(), 0, 16), Bytes(16, 0xFF));
    EXPECT_EQ(FlashBytes(adapter(), 1024 * 1024 - 16, 16), Bytes(16, 0xFF));
  }
}

TEST_F(FlashPartTest, WriteEnableLatchIsNeededAndClearedByEveryProgramAndErase) {
  flash_.BitBang(Addressed(kProgram, 0x300, {0x00}), 0);  // no write enable: ignored
  // One poll means the part was already idle at the first look, so the program never started.
  EXPECT_EQ(flash_.WaitIdle(), 1);
  EXPECT_EQ(ReadBack(0x300, 1), Bytes{0xFF});
  for (const Bytes& command : {Addressed(kProgram, 0x300, {0x00}), Addressed(0x20, 0x1000),
                               Addressed(0xD8, 0x10000), Bytes{0xC7}}) {
    flash_.BitBang({kWren}, 0);
    EXPECT_EQ(flash_.ReadStatus() & 0x02, 0x02);
    flash_.BitBang(command, 0);
    // Status bit 1 is the write enable latch. It is checked before waiting for idle, so the latch
    // must drop when the command is accepted, not when the work ends. The cast to int makes the
    // opcode print as a number, not a character.
    EXPECT_EQ(flash_.ReadStatus() & 0x02, 0x00) << std::hex << int{command[0]};
    ASSERT_GT(flash_.WaitIdle(), 0);
  }
}

TEST_F(FlashPartTest, BusyPartIgnoresEverythingButTheStatusRead) {
  // Puts a marker in the block about to be erased. Its return to 0xFF at the end shows that the
  // erase ran through despite the commands sent meanwhile.
  Program(0x400, {0xAA});
  flash_.BitBang({kWren}, 0);
  flash_.BitBang(Addressed(0xD8, 0x0000), 0);  // 150 ms of block erase
  ASSERT_EQ(flash_.ReadStatus() & 0x01, 0x01);
  // Modelled time advances with the register transfers, so this write enable, the program and the
  // identification must all fit inside the 150 ms erase. Adding longer commands here could let the
  // erase finish first.
  flash_.BitBang({kWren}, 0);
  flash_.BitBang(Addressed(kProgram, 0x2000, {0x00}), 0);
  EXPECT_EQ(flash_.BitBang({0x9F}, 3), (Bytes{0, 0, 0}));  // not even the identification
  // More than one poll proves that the part was still busy after the identification, and so during
  // the commands before it.
  EXPECT_GT(flash_.WaitIdle(), 1);
  EXPECT_EQ(flash_.ReadStatus() & 0x02, 0x00);  // the write enable sent while busy was lost
  EXPECT_EQ(ReadBack(0x2000, 1), Bytes{0xFF});
  EXPECT_EQ(ReadBack(0x400, 1), Bytes{0xFF});
}

// The limits are the modelled duration divided by the cost of a poll: 150 ms at about 10 ms each
// is 15 polls, inside 12 to 17. A page program is over by the first poll. Changing the transfer
// time or the number of transfers per poll shifts all the limits.
TEST_F(FlashPartTest, BusyLastsTheModelledTimeOfEachOperation) {
  // Each status poll costs about 40 transfers of 250 us: ~10 ms of modelled time.
  struct Case {
    const char* name;
    Bytes command;
    int min_polls;
    int max_polls;
  };
  const Case cases[] = {
      {"page program", Addressed(kProgram, 0x500, {0x00}), 1, 1},
      {"sector erase", Addressed(0x20, 0x1000), 3, 6},
      {"block erase", Addressed(0xD8, 0x10000), 12, 17},
      {"chip erase of 1 MB", {0x60}, 200, 260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flash_.BitBang({kWren}, 0);
    flash_.BitBang(c.command, 0);
    const int polls = flash_.WaitIdle();
    EXPECT_GE(polls, c.min_polls);
    EXPECT_LE(polls, c.max_polls);
  }
}

TEST_F(FlashPartTest, CommandNeedsWholeBytesBeforeChipSelectRises) {
  flash_.BitBang({kWren}, 0);
  // A sector erase with one address byte missing does nothing and keeps the latch.
  flash_.BitBang({0x20, 0x00, 0x10}, 0);
  // The exact value matters: bit 1 set means the latch survived, bit 0 clear means that no erase
  // started.
  EXPECT_EQ(flash_.ReadStatus(), 0x02);
}

TEST_F(FlashPartTest, ReadWrapsAtTheEndOfThePart) {
  SetFlash(adapter(), 1024 * 1024 - 2, {0x12, 0x34});
  SetFlash(adapter(), 0, {0x56});
  // Unlike a program, which wraps inside its page, a read runs on through the part: the last two
  // bytes, then address 0.
  EXPECT_EQ(ReadBack(1024 * 1024 - 2, 3), (Bytes{0x12, 0x34, 0x56}));
}

// --- Hardware command buffers and the read engine, on each controller generation.

struct TransportCase {
  const char* name;
  const char* spec;
  FlashChipFacts facts;
};

void PrintTo(const TransportCase& c, std::ostream* out) {
  *out << c.name;
}

class HardwareTransport : public ::testing::TestWithParam<TransportCase> {
 protected:
  HardwareTransport()
      : station_({GetParam().spec}), d_(OpenDevice(0)), flash_(d_, GetParam().facts) {}
  TestStation station_;
  KvlDeviceEntry d_;
  FlashDriver flash_;
};

TEST_P(HardwareTransport, ErasesProgramsAndReadsBackThroughTheEngine) {
  // Programming can only clear bits, so starting from zeros makes the later comparisons fail if
  // the erase did nothing.
  SetFlash(station_.adapter(0), 0x3000, Bytes(0x1000, 0x00));
  const Bytes page = Pattern(256, 3);
  // The two lengths cover both alignments of a descriptor group, which is a count byte, opcode,
  // three address bytes and the data. 99 data bytes make 104, already even; 100 make 105, so the
  // controller steps over one byte to reach the next even offset.
  const Bytes odd = Pattern(99, 5);
  const Bytes even = Pattern(100, 9);
  // Belongs before any switch to waveform mode with bit 15 set: there, writing 0 to 0xD380 or
  // 0xD384 plays the buffer instead of freeing it.
  flash_.ClearCommandFlags();
  flash_.Enable(true, GetParam().facts.command_mode);
  ASSERT_TRUE(flash_.HandOver(FlashDriver::EraseDescriptor(0x20, 0x3000), false));
  // While a buffer runs, its flag reads back the length handed over. The erase itself takes five
  // bytes: count 4, the opcode and three address bytes. The zeros after it give a count of 0,
  // where RunCommands stops.
  EXPECT_EQ(flash_.CommandFlag(false), 12u);  // busy while the sector erases
  // More than one poll is required, so the flag must have been seen busy at least once and not
  // cleared as soon as it was written.
  ASSERT_GT(flash_.WaitCommandFlag(false), 1);
  // Two page descriptors batched into one buffer, then two short ones in the other.
  Bytes batch = FlashDriver::ProgramDescriptor(0x3000, page);
  const Bytes second = FlashDriver::ProgramDescriptor(0x3100, page);
  batch.insert(batch.end(), second.begin(), second.end());
  // The four extra bytes are zero padding after the last group, which RunCommands takes as the end
  // of the descriptors.
  ASSERT_TRUE(flash_.HandOver(batch, false, batch.size() + 4));
  Bytes shorts = FlashDriver::ProgramDescriptor(0x3200, odd);
  const Bytes tail = FlashDriver::ProgramDescriptor(0x3300, even);
  shorts.insert(shorts.end(), tail.begin(), tail.end());
  // Leaves at least two bytes of padding and rounds down to a multiple of four: 210 descriptor
  // bytes give 215, then 212. Buffer B may be handed over while A is pending, since each has its
  // own flag and B's work is queued behind A's.
  ASSERT_TRUE(flash_.HandOver(shorts, true, (shorts.size() + 2 + 3) & ~3u));
  ASSERT_GT(flash_.WaitCommandFlag(false), 0);
  ASSERT_GT(flash_.WaitCommandFlag(true), 0);
  flash_.Disable(true);

  // The read engine needs the interface enabled and neither the bit-bang nor the waveform pins
  // holding chip select; it does not look at the controller mode.
  flash_.Enable(false);
  EXPECT_EQ(flash_.EngineRead(0x3000, 256), page);
  EXPECT_EQ(flash_.EngineRead(0x3100, 256), page);
  const Bytes read = flash_.EngineRead(0x3200, 512);
  EXPECT_EQ(Bytes(read.begin(), read.begin() + 99), odd);
  // The byte after the odd page is still erased, so the count byte was taken as length minus one:
  // 98 stands for 99 data bytes. Offset 356 below is the same check for the page at 0x3300, being
  // 256 + 100.
  EXPECT_EQ(read[99], 0xFF);
  EXPECT_EQ(Bytes(read.begin() + 256, read.begin() + 356), even);
  EXPECT_EQ(read[356], 0xFF);
  flash_.Disable(false);
  EXPECT_EQ(ControllerOf(station_.adapter(0))->protocol_errors(), 0u);
}

TEST_P(HardwareTransport, CommandBuffersStayIdleWithoutTheControllerEnabled) {
  flash_.ClearCommandFlags();
  flash_.Enable(false);  // interface on, controller mode and bit 15 off
  ASSERT_TRUE(flash_.HandOver(FlashDriver::EraseDescriptor(0xD8, 0), false));
  // With the controller off, a written flag is merely stored. It keeps its length and never turns
  // to 0, so the wait gives up after its 1000 tries and returns -1.
  EXPECT_EQ(flash_.WaitCommandFlag(false, 1000), -1);
}

TEST_P(HardwareTransport, PowerOnFlagsAndTheSetUpThatFreesThem) {
  // The waveform flags come up played out; command buffers with flags of their own come up
  // free, those sharing the waveform flags are free once the set-up has cleared them.
  EXPECT_EQ(ReadLe(d_, KVL_SPACE_PLA, 0xD380, 4), 0x80u);
  EXPECT_EQ(ReadLe(d_, KVL_SPACE_PLA, 0xD384, 4), 0x80u);
  // The controller keeps four flags; power-on sets the pair at 0xD380 to 0x80 and the pair at
  // 0xD390 to 0. Which pair the command buffers use depends on the chip's layout.
  EXPECT_EQ(flash_.CommandFlag(false), GetParam().facts.command_flag_a == 0xD380 ? 0x80u : 0u);
  flash_.ClearCommandFlags();
  EXPECT_EQ(flash_.CommandFlag(false), 0u);
  EXPECT_EQ(flash_.CommandFlag(true), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Flash, HardwareTransport,
    ::testing::Values(
        TransportCase{"FastEthernet", "chip=KVL3320B,flash=W25Q16CV/W25Q16JV",
                      testing::kFastEthernet},
        TransportCase{"GigabitGen1", "chip=KVL3330vA,flash=MX25L8006E", testing::kGigabitGen1},
        TransportCase{"GigabitGen2", "chip=KVL3330vC,flash=GD25Q16B", testing::kGigabitGen2},
        TransportCase{"GigabitGen3", "chip=KVL3330BvA,flash=W25Q80BV", testing::kGigabitGen3},
        TransportCase{"TwoAndAHalf", "chip=KVL3360,flash=MX25L3205D", testing::k2500},
        // Both command buffers in one window, the read buffer over the TCR's power-on place.
        TransportCase{"Dash", "chip=KVL3480EPU,flash=W25Q32BV", testing::kDash}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlashCommandBuffers, WrongControllerModeRunsNothing) {
  TestStation station({"chip=KVL3330vA,flash=W25Q80BV"});
  KvlDeviceEntry d = OpenDevice(0);
  FlashDriver flash(d, testing::kGigabitGen1);
  flash.ClearCommandFlags();
  flash.Enable(true, 3);  // generation 1 runs its command buffers in mode 10 only
  ASSERT_TRUE(flash.HandOver(FlashDriver::ProgramDescriptor(0, {0x00}), false));
  EXPECT_EQ(flash.WaitCommandFlag(false, 1000), -1);
  EXPECT_EQ(FlashBytes(station.adapter(0), 0, 1), Bytes{0xFF});
}

TEST(FlashCommandBuffers, HandOverOfABufferStillRunningIsCounted) {
  TestStation station({"chip=KVL3330BvB,flash=W25Q80BV"});
  KvlDeviceEntry d = OpenDevice(0);
  FlashDriver flash(d, testing::kGigabitGen3);
  flash.ClearCommandFlags();
  flash.Enable(true, 3);
  ASSERT_TRUE(flash.HandOver(FlashDriver::EraseDescriptor(0xD8, 0), false));
  // Goes to the same buffer while its 64 KB erase is running. Write first settles a run that has
  // finished, then counts an error if the flag is still pending, so the first command has to be a
  // slow one.
  ASSERT_TRUE(flash.HandOver(FlashDriver::EraseDescriptor(0xD8, 0x10000), false));
  EXPECT_EQ(ControllerOf(station.adapter(0))->protocol_errors(), 1u);
}

TEST(FlashReadEngine, FullReadLandsAtTheFamilysBufferAndWrapsOnThePart) {
  TestStation station({"chip=KVL3330vBseries,flash=W25X40CV"});
  KvlDeviceEntry d = OpenDevice(0);
  FlashDriver flash(d, testing::kGigabitGen1);
  const Bytes content = Pattern(512, 0x21);
  SetFlash(station.adapter(0), 512 * 1024 - 256, Bytes(content.begin(), content.begin() + 256));
  SetFlash(station.adapter(0), 0, Bytes(content.begin() + 256, content.end()));
  flash.Enable(false);
  // The range starts 256 bytes before the end of the 512 KB part, so the second half of the data
  // comes from address 0.
  EXPECT_EQ(flash.EngineRead(512 * 1024 - 256, 512), content);
  // The length register holds words minus one: 512 / 4 - 1 = 127. It shows that all 512 bytes were
  // asked for in one run, so the wrap took place in the part and not through a second read.
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xDF01, 1), 127u);
}

// --- Waveform buffers.

class WaveformTransport : public ::testing::Test {
 protected:
  WaveformTransport() : d_(OpenDevice(0)), flash_(d_, testing::kGigabitGen3) {
    flash_.Enable(true, 1);
  }
  TestStation station_{"chip=KVL3330BvB,flash=GD25Q80B"};
  KvlDeviceEntry d_;
  FlashDriver flash_;
};

// One waveform byte carries one SPI bit: 0x40 is a 0 and 0x62 a 1, each with the clock low and
// then high. The 261 bytes sent need at least 2088 waveform bytes, or 33 buffers of 64, so the
// program works only if chip select stays low from one buffer to the next.
TEST_F(WaveformTransport, PlaysAPageProgramSpreadOverManyBuffers) {
  const Bytes data = Pattern(256, 0x33);
  ASSERT_TRUE(
      flash_.PlayWaveform(FlashDriver::Waveform({{kWren}, Addressed(kProgram, 0x7700, data)})));
  ASSERT_GT(flash_.WaitIdle(), 0);
  EXPECT_EQ(FlashBytes(station_.adapter(0), 0x7700, 256), data);
  EXPECT_EQ(ControllerOf(station_.adapter(0))->protocol_errors(), 0u);
}

TEST(FlashWaveform, BuffersStayUnplayedWithoutTheControllerBit) {
  TestStation station({"chip=KVL3330vA,flash=W25Q80BV"});
  KvlDeviceEntry d = OpenDevice(0);
  FlashDriver flash(d, testing::kGigabitGen1);
  flash.Enable(false);
  const uint32_t mode = ReadLe(d, KVL_SPACE_PLA, 0xE83C, 4);
  WriteLe(d, KVL_SPACE_PLA, 0xE83C, 4, mode | 0x10000);  // waveform mode, but bit 15 clear
  EXPECT_FALSE(flash.PlayWaveform(FlashDriver::Waveform({{kWren}})));
  // The flag still holds the 0 that handed the buffer over. Only playing the buffer would turn it
  // to 0x80.
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xD380, 4), 0u);
}

TEST_F(WaveformTransport, FillerInsideATransactionBreaksIt) {
  // A buffer of 0x88 between the address and the data releases chip select: the program is
  // cut off after its address and does nothing.
  Bytes wave = FlashDriver::Waveform({{kWren}});
  const Bytes head = FlashDriver::Waveform({Addressed(kProgram, 0x100)});
  wave.insert(wave.end(), head.begin(), head.end() - 1);  // no release yet
  // Fills up to 128 bytes, two whole buffers, so the data bits below start in a third one.
  wave.resize(128, 0x88);
  const Bytes data = FlashDriver::Waveform({{0x00}});
  // Skips the first byte of the new waveform. The data bits then select the part afresh, and their
  // 0x00 is taken as the opcode of a new transaction, not as program data.
  wave.insert(wave.end(), data.begin() + 1, data.end());
  ASSERT_TRUE(flash_.PlayWaveform(wave));
  flash_.WaitIdle();
  EXPECT_EQ(FlashBytes(station_.adapter(0), 0x100, 1), Bytes{0xFF});
}

TEST_F(WaveformTransport, BytesThatAreNoPinStatePairAreCounted) {
  Bytes wave = FlashDriver::Waveform({{kWren}});
  // Each nibble of 0x60 and 0x42 is a pin state found in the allowed bytes, but the data line
  // changes between the two halves. The check is made on whole bytes, so each adds one error.
  wave.push_back(0x60);
  wave.push_back(0x42);
  ASSERT_TRUE(flash_.PlayWaveform(wave));
  EXPECT_EQ(ControllerOf(station_.adapter(0))->protocol_errors(), 2u);
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
