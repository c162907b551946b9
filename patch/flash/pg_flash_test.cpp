#include "patch/flash/pg_flash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "tests/support/flash_test_nic.h"
#include "tests/support/job_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

constexpr size_t kW25q16Bytes = 2 * 1024 * 1024;
const std::string kStation = std::string("chip=KVL3330vC,flash=") + kTestFlashPart;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<uint8_t> FlashOf(JobRun& run) {
  return run.sim(0).WithMedia([](kvsim::AdapterMedia& m) {
    std::span<uint8_t> bytes = m[kvsim::Medium::kFlash].bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  });
}

void SetFlash(JobRun& run, size_t at, const std::vector<uint8_t>& data) {
  run.sim(0).WithMedia([&](kvsim::AdapterMedia& m) {
    std::span<uint8_t> bytes = m[kvsim::Medium::kFlash].bytes();
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<ptrdiff_t>(at));
  });
}

// A stand-in ISO file of `size` bytes (its header fields where an ISO keeps them).
std::vector<uint8_t> WriteIso(const std::filesystem::path& path, size_t size) {
  std::vector<uint8_t> bytes = Pattern(size, 5);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
  return bytes;
}

// The flash image of `iso`: header, file, erased rest. A file too short for the header fields
// gives zero bytes for them.
std::vector<uint8_t> ImageOf(const std::vector<uint8_t>& iso, size_t flashBytes) {
  std::vector<uint8_t> image(flashBytes, 0xFF);
  for (size_t i = 0; i < 4; ++i) {
    image[i] = 32848 + i < iso.size() ? iso[32848 + i] : 0;
    image[4 + i] = 32934 + i < iso.size() ? iso[32934 + i] : 0;
  }
  std::copy(iso.begin(), iso.end(), image.begin() + 4096);
  return image;
}

std::vector<uint8_t> Range(const std::vector<uint8_t>& bytes, size_t at, size_t length) {
  return {bytes.begin() + static_cast<ptrdiff_t>(at),
          bytes.begin() + static_cast<ptrdiff_t>(at + length)};
}

class PgFlashTest : public ::testing::Test {
 protected:
  // Runs /flash with `command` on adapter 0 at the info level; returns the adapter's result.
  int32_t Flash(JobRun& run, std::vector<std::string> command) {
    std::vector<std::string> options{"/flash", "/#", "0", "/dbgmsg", "10"};
    options.insert(options.end(), command.begin(), command.end());
    EXPECT_EQ(run.Run(options), 0u);
    return run.Result(0);
  }
  std::string Iso() const { return (dir_.Path() / "image.iso").string(); }

  TempDir dir_;
};

TEST_F(PgFlashTest, InfoNamesThePartAndItsSize) {
  JobRun run({kStation});
  EXPECT_EQ(Flash(run, {"/info"}), 0);
  EXPECT_TRUE(Contains(run.Console(), "#0  Flash ID : W25Q16CV/W25Q16JV\n")) << run.Console();
  EXPECT_TRUE(Contains(run.Console(), "#0 FlashSize = 2MBytes\n")) << run.Console();
  EXPECT_TRUE(Contains(run.Console(), "#0  PG Flash is Successful!!!\n")) << run.Console();
}

// The image must fit with its 4 KB header; /verify counts the file alone.
TEST_F(PgFlashTest, ImageSizeLimitsOfWriteAndVerify) {
  WriteIso(Iso(), kW25q16Bytes - 100);
  JobRun write({kStation});
  EXPECT_EQ(Flash(write, {"/wr", Iso()}), static_cast<int32_t>(E_PG_FLASH_SIZE_MISMATCH));
  EXPECT_TRUE(Contains(write.Console(), "#0 The File is larger than your flash size !!!\n"));
  JobRun verify({kStation});
  EXPECT_EQ(Flash(verify, {"/verify", Iso()}), static_cast<int32_t>(E_PG_FLASH_VERIFY_ERROR));
}

// An image ending exactly at a block boundary, and one just past it.
TEST_F(PgFlashTest, ImagesAtBlockBoundariesWriteAndVerify) {
  for (size_t size : {size_t{61440}, size_t{61440 + 1}, size_t{61440 + 65536}}) {
    const std::vector<uint8_t> iso = WriteIso(Iso(), size);
    JobRun run({kStation});
    EXPECT_EQ(Flash(run, {"/wr", Iso()}), 0) << size;
    EXPECT_TRUE(FlashOf(run) == ImageOf(iso, kW25q16Bytes)) << size;
    EXPECT_EQ(Flash(run, {"/verify", Iso()}), 0) << size;
  }
}

struct UnitCase {
  const char* name;
  std::vector<std::string> command;  // decimal unit number; the image file follows
  int32_t result;
  size_t changedAt;  // the flash range the command rewrites from the image
  size_t changedLength;
};

void PrintTo(const UnitCase& c, std::ostream* out) {
  *out << c.name;
}

class SingleUnitWrite : public PgFlashTest, public ::testing::WithParamInterface<UnitCase> {};

// The flash starts as a foreign pattern; only the unit written takes the image's bytes.
TEST_P(SingleUnitWrite, RewritesOnlyItsUnit) {
  const UnitCase& c = GetParam();
  const std::vector<uint8_t> iso = WriteIso(Iso(), 70000);
  const std::vector<uint8_t> image = ImageOf(iso, kW25q16Bytes);
  JobRun run({kStation});
  const std::vector<uint8_t> foreign = Pattern(kW25q16Bytes, 77);
  SetFlash(run, 0, foreign);
  std::vector<std::string> command = c.command;
  command.push_back(Iso());
  EXPECT_EQ(Flash(run, command), c.result) << run.Console();
  const std::vector<uint8_t> after = FlashOf(run);
  EXPECT_EQ(Range(after, c.changedAt, c.changedLength), Range(image, c.changedAt, c.changedLength));
  EXPECT_EQ(Range(after, 0, c.changedAt), Range(foreign, 0, c.changedAt));
  const size_t end = c.changedAt + c.changedLength;
  EXPECT_TRUE(Range(after, end, kW25q16Bytes - end) == Range(foreign, end, kW25q16Bytes - end));
}

INSTANTIATE_TEST_SUITE_P(
    Units, SingleUnitWrite,
    ::testing::Values(UnitCase{"HeaderSector", {"/wrs", "0"}, 0, 0, 4096},
                      UnitCase{"FirstIsoSector", {"/wrs", "1"}, 0, 4096, 4096},
                      // 70000 + 4096 bytes: the last sector holding data is 18, partly filled.
                      UnitCase{"LastPartialSector", {"/wrs", "18"}, 0, 18 * 4096, 4096},
                      UnitCase{
                          "SectorBeyondTheDataIsErased", {"/wrs", "19"}, 0x26, 19 * 4096, 4096},
                      UnitCase{"SectorAtTheCountWouldWrap", {"/wrs", "512"}, 0x26, 0, 0},
                      UnitCase{"BlockZero", {"/wrb", "0"}, 0, 0, 65536},
                      UnitCase{"PartialBlockOne", {"/wrb", "1"}, 0, 65536, 65536},
                      UnitCase{"BlockBeyondTheData", {"/wrb", "2"}, 0x26, 2 * 65536, 65536},
                      UnitCase{"BlockAtTheCountWouldWrap", {"/wrb", "32"}, 0x26, 0, 0}),
    [](const auto& info) { return info.param.name; });

struct EraseCase {
  const char* name;
  std::vector<std::string> command;
  int32_t result;
  size_t erasedAt;  // the range that reads 0xFF afterwards
  size_t erasedLength;
};

void PrintTo(const EraseCase& c, std::ostream* out) {
  *out << c.name;
}

class EraseCommand : public PgFlashTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(EraseCommand, ErasesOnlyItsRange) {
  const EraseCase& c = GetParam();
  JobRun run({kStation});
  const std::vector<uint8_t> foreign = Pattern(kW25q16Bytes, 31);
  SetFlash(run, 0, foreign);
  EXPECT_EQ(Flash(run, c.command), c.result) << run.Console();
  const std::vector<uint8_t> after = FlashOf(run);
  EXPECT_EQ(Range(after, c.erasedAt, c.erasedLength), std::vector<uint8_t>(c.erasedLength, 0xFF));
  EXPECT_EQ(Range(after, 0, c.erasedAt), Range(foreign, 0, c.erasedAt));
  const size_t end = c.erasedAt + c.erasedLength;
  EXPECT_TRUE(Range(after, end, kW25q16Bytes - end) == Range(foreign, end, kW25q16Bytes - end));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, EraseCommand,
    ::testing::Values(EraseCase{"WholeChip", {"/erase"}, 0, 0, kW25q16Bytes},
                      EraseCase{"Sector", {"/er", "3"}, 0, 3 * 4096, 4096},
                      EraseCase{"LastSector", {"/er", "511"}, 0, 511 * 4096, 4096},
                      EraseCase{"SectorPastTheEnd", {"/er", "512"}, 0x26, 0, 0},
                      EraseCase{"Block", {"/erb", "31"}, 0, 31 * 65536, 65536},
                      EraseCase{"BlockPastTheEnd", {"/erb", "32"}, 0x26, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(PgFlashTest, EraseOfAPartThatStaysBusyFails) {
  JobRun run({kStation});
  run.sim(0).AddFault([] {
    kvsim::FaultDesc fault;
    std::string error;
    EXPECT_TRUE(kvsim::ParseFaultSpec("flash-busy", &fault, &error)) << error;
    return fault;
  }());
  EXPECT_EQ(Flash(run, {"/erase"}), static_cast<int32_t>(E_PG_FLASH_ERASE_FAIL));
  EXPECT_TRUE(Contains(run.Console(), "#0 Flash erase is Failed !!!\n")) << run.Console();
}

TEST_F(PgFlashTest, SectorDumpShowsSixteenBytesALine) {
  JobRun run({kStation});
  SetFlash(run, 2 * 4096, {0x00, 0x01, 0xAB});
  EXPECT_EQ(Flash(run, {"/rd", "2"}), 0);
  const std::string expected =
      "Flash sector = 2\n00 01 AB FF FF FF FF FF FF FF FF FF FF FF FF FF \nFF FF";
  EXPECT_TRUE(Contains(run.Log(), expected)) << run.Log();
  EXPECT_TRUE(Contains(run.Console(), " Dump Flash Sector(2) OK !!!\n")) << run.Console();
}

// /dump writes every block to the log only; /rdb shows one block on the console too.
TEST_F(PgFlashTest, WholeFlashDumpGoesToTheLog) {
  JobRun run({kStation});
  SetFlash(run, 31 * 65536, {0x5A});
  EXPECT_EQ(Flash(run, {"/dump"}), 0);
  EXPECT_TRUE(Contains(run.Log(), "Flash block = 31\n5A FF FF")) << run.Log().substr(0, 200);
  EXPECT_FALSE(Contains(run.Console(), "5A FF FF"));
  EXPECT_TRUE(Contains(run.Console(), " Dump Flash OK !!!\n")) << run.Console();
  EXPECT_EQ(Flash(run, {"/rdb", "31"}), 0);
  EXPECT_TRUE(Contains(run.Console(), "--- Dump Flash Block(31) ---\n")) << run.Console();
  EXPECT_TRUE(Contains(run.Console(), "\n5A FF FF FF")) << run.Console();
  EXPECT_EQ(Flash(run, {"/rdb", "33"}), static_cast<int32_t>(E_PG_FLASH_SIZE_MISMATCH));
}

// The whole flash goes into the chip's flash bin file, byte for byte.
TEST_F(PgFlashTest, BinDumpIsTheWholeFlash) {
  JobRun run({kStation});
  const std::vector<uint8_t> foreign = Pattern(kW25q16Bytes, 99);
  SetFlash(run, 0, foreign);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  EXPECT_EQ(Flash(run, {"/b"}), 0);
  std::filesystem::current_path(previous);
  const std::string name = run.context()->BinFileName;
  std::ifstream file(dir_.Path() / name, std::ios::binary);
  const std::vector<uint8_t> dumped((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
  EXPECT_TRUE(dumped == foreign) << name << " " << dumped.size();
}

TEST_F(PgFlashTest, ItemCommandsDoNothingOnChipsWithoutItems) {
  JobRun run({kStation});
  EXPECT_EQ(Flash(run, {"/vidpid", "3A7E", "1234"}), 0);
  EXPECT_TRUE(Contains(run.Console(), "#0  PG Flash is Successful!!!\n")) << run.Console();
  EXPECT_TRUE(FlashOf(run) == std::vector<uint8_t>(kW25q16Bytes, 0xFF));
}

// /all runs one thread per adapter, each on its own copy of the run context; every adapter gets
// the whole image and its own result.
TEST_F(PgFlashTest, AllAdaptersInParallelEachGetTheImage) {
  const std::vector<uint8_t> iso = WriteIso(Iso(), 90000);
  JobRun run({kStation + ",hub=1,port=1", kStation + ",hub=1,port=2",
              std::string("chip=KVL3360,hub=1,port=3,flash=") + kTestFlashPart});
  EXPECT_EQ(run.Run({"/flash", "/wr", Iso(), "/all"}), 0u);
  ASSERT_EQ(run.context()->Parallel, 1u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(run.Result(i), 0) << i;
    const std::vector<uint8_t> flash = run.sim(i).WithMedia([](kvsim::AdapterMedia& m) {
      std::span<uint8_t> bytes = m[kvsim::Medium::kFlash].bytes();
      return std::vector<uint8_t>(bytes.begin(), bytes.end());
    });
    EXPECT_TRUE(flash == ImageOf(iso, kW25q16Bytes)) << i;
  }
  EXPECT_EQ(run.Run({"/flash", "/verify", Iso(), "/all"}), 0u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(run.Result(i), 0) << i;
  }
}

// A driver too old for the chip takes transfers of at most 64 bytes: the job falls back to the
// software waveform with short transfers and still writes the image.
TEST_F(PgFlashTest, AnOldDriverWritesWithShortTransfers) {
  const std::vector<uint8_t> iso = WriteIso(Iso(), 40000);
  JobRun run({kStation + ",driver=80000,maxlen=64"});
  EXPECT_EQ(Flash(run, {"/wr", Iso()}), 0) << run.Console();
  EXPECT_TRUE(Contains(run.Console(), "Korvane USB NIC driver verion mismatch !!!\n"));
  EXPECT_TRUE(Contains(run.Console(), " SW waveform gen,")) << run.Console();
  EXPECT_TRUE(FlashOf(run) == ImageOf(iso, kW25q16Bytes));
}

// An adapter lost in the middle of writing ends the command at once: no retry pass erases and
// rewrites a chip that is gone, and the result is a failure.
TEST_F(PgFlashTest, AnAdapterLostWhileWritingIsNotRetried) {
  WriteIso(Iso(), 300000);
  JobRun run({kStation});
  kvsim::FaultDesc fault;
  std::string error;
  ASSERT_TRUE(kvsim::ParseFaultSpec("unplug,after=26000", &fault, &error)) << error;
  run.sim(0).AddFault(fault);
  EXPECT_EQ(Flash(run, {"/wr", Iso()}), static_cast<int32_t>(E_PG_FLASH_PROGRAM_FAILED));
  EXPECT_TRUE(Contains(run.Log(), "#0 PG Flash Failed !!! Not retry \n")) << run.Log();
  EXPECT_FALSE(Contains(run.Console(), "retry 1-times")) << run.Console();
}

struct LostStatusCase {
  const char* name;
  const char* mode;  // empty: hardware command mode
  int at;            // the write whose status is lost
};

void PrintTo(const LostStatusCase& c, std::ostream* out) {
  *out << c.name;
}

class LostStatus : public PgFlashTest, public ::testing::WithParamInterface<LostStatusCase> {};

// A write that reached the part but reported failure on the way back: the command either goes
// on or retries, and ends with the whole image on the flash.
TEST_P(LostStatus, TheImageStillEndsUpWhole) {
  const LostStatusCase& c = GetParam();
  const std::vector<uint8_t> iso = WriteIso(Iso(), 36000);
  JobRun run({kStation});
  kvsim::FaultDesc fault;
  std::string error;
  ASSERT_TRUE(kvsim::ParseFaultSpec("flash-status-lost,at=" + std::to_string(c.at) + ",count=1",
                                    &fault, &error))
      << error;
  run.sim(0).AddFault(fault);
  std::vector<std::string> command{"/wr", Iso()};
  if (*c.mode != '\0') {
    command.push_back(c.mode);
  }
  EXPECT_EQ(Flash(run, command), 0) << run.Console();
  EXPECT_TRUE(FlashOf(run) == ImageOf(iso, kW25q16Bytes));
}

INSTANTIATE_TEST_SUITE_P(Modes, LostStatus,
                         ::testing::Values(LostStatusCase{"HardwareEarly", "", 3},
                                           LostStatusCase{"HardwareLate", "", 40},
                                           LostStatusCase{"WaveformEarly", "/swwf", 3},
                                           LostStatusCase{"WaveformLate", "/swwf", 200},
                                           LostStatusCase{"BitBang", "/legacywf", 10}),
                         [](const auto& info) { return info.param.name; });

struct TransportCase {
  const char* name;
  const char* driver;  // a station setting, or empty
  const char* mode;    // the transport option, or empty
  bool commandBuffers;
  bool waveformBuffers;
};

void PrintTo(const TransportCase& c, std::ostream* out) {
  *out << c.name;
}

class TransportChoice : public PgFlashTest, public ::testing::WithParamInterface<TransportCase> {};

// The job picks its transport once, after the options and the driver check have had their say,
// and the whole command goes through it: the hand-overs show which one carried the write, and
// the image ends up whole either way.
TEST_P(TransportChoice, TheWholeCommandGoesThroughTheChosenTransport) {
  const TransportCase& c = GetParam();
  const std::vector<uint8_t> iso = WriteIso(Iso(), 6000);
  JobRun run({std::string("chip=KVL3330vC,") + c.driver + "flash=" + kTestFlashPart});
  std::vector<std::string> options{"/flash", "/#", "0", "/dbgmsg", "18", "/wr", Iso()};
  if (*c.mode != '\0') {
    options.push_back(c.mode);
  }
  ASSERT_EQ(run.Run(options), 0u);
  EXPECT_EQ(run.Result(0), 0) << run.Console();
  const std::string trace = run.Console();
  EXPECT_EQ(Contains(trace, "#0 FlashWriteRegisterHW ====>"), c.commandBuffers);
  EXPECT_EQ(Contains(trace, "#0 FlashWriteRegisterSW ====>"), c.waveformBuffers);
  EXPECT_TRUE(FlashOf(run) == ImageOf(iso, kW25q16Bytes));
}

INSTANTIATE_TEST_SUITE_P(Modes, TransportChoice,
                         ::testing::Values(TransportCase{"CommandBuffers", "", "", true, false},
                                           TransportCase{"Waveform", "", "/swwf", false, true},
                                           TransportCase{"BitBang", "", "/legacywf", false, false},
                                           TransportCase{"DriverTooOld", "driver=80000,", "", false,
                                                         true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace KV_UNITY_ID
