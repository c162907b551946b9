// The eFuse flow as the operator and the launcher run it: patch64 in <station>/x64 on an
// emulated station in x64/sim, the eFuse image looked at between runs. After every run the
// station must show no program command the silicon would refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/efuse_audit_check.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

// Runs patch64 against an emulated adapter and compares its eFuse image byte by byte with what the
// command should have burnt. A test makes a station with MakeStation, or lets the run make the
// default one, and may plant bytes with SetFuses or weak fuses with AddFault before it calls Run.
// Run checks the station for refused program commands and returns the exit code, console text and
// patch.log; Fuses then reads the image file afresh. A blank byte is 0xFF and burning takes bits
// to 0, so voided bytes read 0x00.
const std::string kRecordEnd = "\n" + std::string(73, '*') + "\n\n";

// The U2 unknown-device sequence the built-in job adds, and its other records.
const std::vector<uint8_t> kU2Sequence = {
    0x40, 0xFC, 0x27, 0xA0, 0x47, 0xF8, 0x00, 0x01, 0xE0, 0x02, 0xC2, 0x00, 0xBA, 0xEC, 0x11,
    0x27, 0xEA, 0x08, 0xE4, 0x11, 0x00, 0x00, 0x28, 0xFC, 0x83, 0x00, 0x40, 0xFC, 0x38, 0x01};
// The two middle bytes are the address B41E, by which /clrpara finds this record in
// ClearParameterVoidsTheRecord.
const std::vector<uint8_t> kSuspendPhyRecord = {0x40, 0xB4, 0x1E, 0x02};
// On a freshly patched chip 4 + 30 bytes stand before this record, so it starts at offset 34 and
// its 7 bytes end at 40.
const std::vector<uint8_t> kVersionRecord = {0x23, 0xE8, 0x18, 0x0A, 0x02, 0xFB, 0x03};
// Exclusive end of the record area: records lie in 0 to 0xB9, and the record searches stop here.
constexpr size_t kMainLimit = 0xBA;
// Each kind of trouble burns its own bit to 0, so the marks add up: 0xFD after a recovery, 0xF9
// when the retries ran out as well, 0xFE after a failed pre-read.
constexpr size_t kStatusByte = 0xBD;
constexpr size_t kFirstCountByte = 0xBF;

struct Outcome {
  int exitCode = -1;
  std::string console;
  std::string log;
};

// GoogleTest builds a new fixture for each test, so tests share no image; the runs within one test
// work on the same image, one after the other.
class EfuseE2e : public ::testing::Test {
 protected:
  std::filesystem::path WorkDir() const { return station_.Path() / "x64"; }
  std::filesystem::path EfuseBin() const { return WorkDir() / "sim/adapters/0/efuse.bin"; }

  // The x64 folder must exist before a process can start in it. The configuration file belongs one
  // level above it, in the station folder.
  void SetUp() override {
    std::filesystem::create_directories(WorkDir());
    station_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  }

  // Makes a one-adapter station in x64/sim. It has to come before SetFuses and AddFault, which
  // change the files of an existing station. A failed ASSERT_ leaves only this helper; the test
  // body goes on.
  void MakeStation(const std::string& spec) {
    const ProcessOutcome made = RunProcess(KV_KVSIM_PATH, {"init", "sim", "--adapter", spec},
                                           WorkDir(), {}, station_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
  // Numbers in a fault are hexadecimal: pos=1E is offset 30. The fault must be in place before the
  // Run that should meet it.
  void AddFault(const std::string& fault) {
    const ProcessOutcome added = RunProcess(KV_KVSIM_PATH, {"fault", "sim", "0", fault}, WorkDir(),
                                            {}, station_.Path() / "kvsim.txt");
    ASSERT_EQ(added.exitCode, 0) << added.output;
  }

  // Without arguments patch64 runs its built-in job. Callers compare the end of the log, where the
  // result record of the latest run stands.
  Outcome Run(const std::vector<std::string>& arguments = {}) {
    const ProcessOutcome run =
        RunProcess(Patch64Program(), arguments, WorkDir(), {}, station_.Path() / "console.txt");
    // Done here rather than in the tests, so that runs which are expected to fail are held to the
    // same rule.
    ExpectNoEfuseViolations(WorkDir() / "sim");
    return {run.exitCode, run.output, ReadPatch64Text(WorkDir() / "patch.log")};
  }

  std::vector<uint8_t> Fuses() const {
    // A missing file gives an empty vector, not an error, so tests that index the result directly
    // depend on the image being there.
    std::ifstream file(EfuseBin(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
  }
  // Changes the image file directly, past the emulated programming, so it leaves no write count or
  // status behind. The image must exist and `at` plus the number of bytes must stay within it,
  // because std::copy does not grow the vector.
  void SetFuses(size_t at, const std::vector<uint8_t>& bytes) const {
    std::vector<uint8_t> fuses = Fuses();
    std::copy(bytes.begin(), bytes.end(), fuses.begin() + static_cast<long>(at));
    // Opening with in and out together keeps the existing file and overwrites it in place; out
    // alone would truncate it first.
    std::ofstream(EfuseBin(), std::ios::binary | std::ios::in | std::ios::out)
        .write(reinterpret_cast<const char*>(fuses.data()), static_cast<long>(fuses.size()));
  }

  // Bytes at..at+n-1 of `v`, as many as it holds: a run that left no image fails the
  // comparisons instead of ending the test program.
  static std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
    // Both ends are clamped: with 10 bytes, at = 8 and n = 4 give bytes 8 and 9, and an `at`
    // beyond the end gives an empty result.
    const size_t from = std::min(at, v.size());
    const size_t to = std::min(at + n, v.size());
    return std::vector<uint8_t>(v.begin() + static_cast<long>(from),
                                v.begin() + static_cast<long>(to));
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  static bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  TempDir station_;
};

// The launcher's run on the station the library makes by itself.
TEST_F(EfuseE2e, BuiltInJobPatchesTheDefaultStationOnce) {
  const Outcome first = Run();
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_TRUE(Contains(first.console, "Patch OK!!!\n")) << first.console;
  EXPECT_TRUE(EndsWith(first.log, "Patch OK!!!\n\n#00 Result = 0x00" + kRecordEnd)) << first.log;

  const std::vector<uint8_t> fuses = Fuses();
  // Stops the test before the direct indexing below, which reaches up to this byte.
  ASSERT_GT(fuses.size(), kFirstCountByte) << "no eFuse image in the default station";
  EXPECT_EQ(Slice(fuses, 0, 4), kSuspendPhyRecord);
  EXPECT_EQ(Slice(fuses, 4, kU2Sequence.size()), kU2Sequence) << "in one piece";
  EXPECT_EQ(Slice(fuses, 34, kVersionRecord.size()), kVersionRecord);
  EXPECT_EQ(fuses[41], 0xFF) << "nothing else in the main area";
  // Blank 0xFF with its lowest bit burnt gives 0xFE: the whole job counts as one write, although
  // it added several records.
  EXPECT_EQ(fuses[kFirstCountByte], 0xFE) << "one more write-count bit";
  EXPECT_EQ(fuses[kStatusByte], 0xFF) << "no error recorded";

  const Outcome second = Run();
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_TRUE(Contains(second.console, "Patch OK!!!\n")) << second.console;
  EXPECT_TRUE(EndsWith(second.log, "\n#00 Result = 0x00" + kRecordEnd)) << second.log;
  // Comparing the whole image also covers the count and status bytes, so a run with nothing to add
  // must not count as a write.
  EXPECT_EQ(Fuses(), fuses) << "the second run burns nothing";
}

TEST_F(EfuseE2e, Ic6ChipThatHasBothPatchesGetsNothing) {
  MakeStation("chip=KVL3330vA,ic=6");
  // Only the two patches are planted, 34 bytes without the version record. The unchanged image
  // then shows that the version record is not added on its own.
  std::vector<uint8_t> present = kSuspendPhyRecord;
  present.insert(present.end(), kU2Sequence.begin(), kU2Sequence.end());
  SetFuses(0, present);
  const std::vector<uint8_t> before = Fuses();
  const Outcome run = Run();
  EXPECT_TRUE(Contains(run.console, "Patch OK!!!\n")) << run.console;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x00" + kRecordEnd)) << run.log;
  EXPECT_EQ(Fuses(), before);
}

// The built-in job is for the gigabit family: other chips are refused before any burn.
TEST_F(EfuseE2e, BuiltInJobRefusesOtherFamiliesWithoutBurning) {
  for (const char* chip : {"chip=KVL3360", "chip=KVL3320B"}) {
    SCOPED_TRACE(chip);
    // Each chip starts from a new station, so the first chip's image and settings cannot reach the
    // second.
    std::filesystem::remove_all(WorkDir() / "sim");
    MakeStation(chip);
    const std::vector<uint8_t> before = Fuses();
    const Outcome run = Run();
    EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x13" + kRecordEnd)) << run.log;
    // The comparison takes in the status byte too: this refusal leaves no mark, unlike the failed
    // pre-read in StrayByteBehindTheDataStopsTheJob.
    EXPECT_EQ(Fuses(), before);
  }
}

TEST_F(EfuseE2e, WeakCellRecordIsBurntOutAndAppendedAgain) {
  MakeStation("chip=KVL3330vA,ic=7");
  // Offset 0xC holds sequence byte 8, 0xE0. Its bit 0 has to be burnt to 0, so the write depends
  // on the weak fuse.
  AddFault("efuse-weak,pos=C,bits=01");  // inside the U2 sequence's second record (8..18)
  const Outcome run = Run();
  EXPECT_TRUE(Contains(run.console, "Patch OK!!!\n")) << run.console;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x00" + kRecordEnd)) << run.log;
  const std::vector<uint8_t> fuses = Fuses();
  EXPECT_EQ(Slice(fuses, 4, 4), Slice(kU2Sequence, 0, 4));
  EXPECT_EQ(Slice(fuses, 8, 11), std::vector<uint8_t>(11, 0x00)) << "the damaged record";
  // The rewrite resumes at the damaged record, not at the start of the sequence: 30 - 4 = 26 bytes
  // are left, and 8 + 11 = 19 is the first offset behind the voided record.
  EXPECT_EQ(Slice(fuses, 19, 26), Slice(kU2Sequence, 4, 26)) << "written again behind it";
  EXPECT_EQ(fuses[kStatusByte], 0xFD) << "the recovery is recorded";
}

// The record is 11 bytes long and each failed attempt is voided, so the next one starts 11 bytes
// on: offsets 8, 19, 30 and 41, in hexadecimal 8, 13, 1E and 29. The first byte, 0x47, has bit
// 0x08 at 0, so each attempt needs exactly the fuse made weak.
TEST_F(EfuseE2e, SpentRetryBudgetFailsTheRun) {
  MakeStation("chip=KVL3330vA,ic=7");
  // Each attempt at the U2 sequence's second record starts on a weak fuse.
  for (const char* fault : {"efuse-weak,pos=8,bits=08", "efuse-weak,pos=13,bits=08",
                            "efuse-weak,pos=1E,bits=08", "efuse-weak,pos=29,bits=08"}) {
    AddFault(fault);
  }
  const Outcome run = Run();
  EXPECT_TRUE(Contains(run.console, "Patch Failed!!!\n")) << run.console;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x48" + kRecordEnd)) << run.log;
  const std::vector<uint8_t> fuses = Fuses();
  // Four attempts of 11 bytes fill 8 to 51. Offset 52 still being blank shows that there was no
  // fifth attempt.
  EXPECT_EQ(Slice(fuses, 8, 44), std::vector<uint8_t>(44, 0x00)) << "every attempt burnt out";
  EXPECT_EQ(fuses[52], 0xFF);
  EXPECT_EQ(fuses[kStatusByte], 0xF9) << "recovery and retries exceeded";
}

TEST_F(EfuseE2e, StrayByteBehindTheDataStopsTheJob) {
  MakeStation("chip=KVL3330vA,ic=7");
  // Leaves 64 blank bytes in front of the stray one, so the used area has a gap.
  SetFuses(0x40, {0x20});
  const Outcome run = Run();
  EXPECT_TRUE(Contains(run.console, "Patch Failed!!!\n")) << run.console;
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x4A" + kRecordEnd)) << run.log;
  const std::vector<uint8_t> fuses = Fuses();
  EXPECT_EQ(Slice(fuses, 0, 0x40), std::vector<uint8_t>(0x40, 0xFF)) << "nothing written";
  // The refused job still burns this status bit, which is why the check above covers only the
  // bytes before the stray one and not the whole image.
  EXPECT_EQ(fuses[kStatusByte], 0xFE) << "the failed pre-read is recorded";
}

TEST_F(EfuseE2e, RecoveryBurnsTheStrayByteOut) {
  MakeStation("chip=KVL3330vA,ic=7");
  SetFuses(0x03, {0x20});
  const Outcome run = Run({"/efuse", "/rec", "/#", "0", "/log"});
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x00" + kRecordEnd)) << run.log;
  const std::vector<uint8_t> fuses = Fuses();
  // The blank bytes 0 to 2 in front of the stray byte are burnt as well, which closes the gap and
  // leaves four fillers.
  EXPECT_EQ(Slice(fuses, 0, 4), std::vector<uint8_t>(4, 0x00));
  EXPECT_EQ(fuses[kMainLimit], 0xFF);
}

// Only the node ID bytes the eFuse does not hold yet are written.
TEST_F(EfuseE2e, NodeIdWritesOnlyTheMissingBytes) {
  MakeStation("chip=KVL3330vA,ic=7");
  // In this record 0x22 leads three data bytes for address C000: 02 C5 A1, the first half of the
  // node ID written below.
  SetFuses(0, {0x22, 0xC0, 0x00, 0x02, 0xC5, 0xA1});  // bytes 0-2 of the node ID
  const Outcome write = Run({"/efuse", "/#", "0", "/nodeid", "02C5A1112233", "/log"});
  EXPECT_TRUE(EndsWith(write.log, "\n#00 Result = 0x00" + kRecordEnd)) << write.log;
  // The new record carries only 11 22 33, and its address moves on by the three bytes already
  // held, from C000 to C003.
  EXPECT_EQ(Slice(Fuses(), 6, 6), (std::vector<uint8_t>{0x22, 0xC0, 0x03, 0x11, 0x22, 0x33}));
  const std::vector<uint8_t> after = Fuses();
  const Outcome again = Run({"/efuse", "/#", "0", "/nodeid", "02C5A1112233", "/log"});
  EXPECT_TRUE(EndsWith(again.log, "\n#00 Result = 0x00" + kRecordEnd)) << again.log;
  EXPECT_EQ(Fuses(), after) << "the same node ID again burns nothing";
}

// In the address 03C5A1112233 the lowest bit of the first byte is set, which marks a group
// address; 02 at the same place is an individual one. Both cases run on one station, so a record
// burnt by either shows in the single comparison at the end.
TEST_F(EfuseE2e, IdentityItemsRefusedBeforeAnyBurn) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* record;
  };
  const Case cases[] = {
      {"group address", {"/nodeid", "03C5A1112233"}, "\n#00 Result = 0x45"},
      {"product ID of another family", {"/vidpid", "3A7E", "3320"}, "\n#00 Result = 0x46"},
  };
  MakeStation("chip=KVL3330vA,ic=7");
  const std::vector<uint8_t> before = Fuses();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments{"/efuse", "/#", "0", "/log"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome run = Run(arguments);
    EXPECT_TRUE(EndsWith(run.log, c.record + kRecordEnd)) << run.log;
  }
  const std::vector<uint8_t> after = Fuses();
  // Only the record area is compared; the bytes from 0xBA on are left out of this check.
  EXPECT_EQ(Slice(after, 0, kMainLimit), Slice(before, 0, kMainLimit)) << "no record burnt";
}

TEST_F(EfuseE2e, ContentByteGoesOnlyIntoABlankByte) {
  MakeStation("chip=KVL3330vA,ic=7");
  const Outcome first = Run({"/efuse", "/#", "0", "/c", "10", "5A", "/log"});
  EXPECT_TRUE(EndsWith(first.log, "\n#00 Result = 0x00" + kRecordEnd)) << first.log;
  EXPECT_EQ(Fuses()[0x10], 0x5A);
  // Burning 0x5A to 0x00 would only clear bits, so the fuses could take it. The refusal with 0x4F
  // comes from the rule that the byte must be blank.
  const Outcome second = Run({"/efuse", "/#", "0", "/c", "10", "00", "/log"});
  EXPECT_TRUE(EndsWith(second.log, "\n#00 Result = 0x4F" + kRecordEnd)) << second.log;
  EXPECT_EQ(Fuses()[0x10], 0x5A);
}

// A record command on a DWORD chip: the record and the version record, each padded to whole
// DWORDs; block 1 stays untouched.
TEST_F(EfuseE2e, PlaRecordOnADwordChip) {
  MakeStation("chip=KVL3360");
  const Outcome run = Run({"/efuse", "/#", "0", "/wpla", "E818", "ABCD", "/log"});
  EXPECT_TRUE(EndsWith(run.log, "\n#00 Result = 0x00" + kRecordEnd)) << run.log;
  const std::vector<uint8_t> fuses = Fuses();
  // The first record has 5 bytes and gets 3 zeros, the version record has 7 and gets 1, so each
  // takes 8. Offset 16 must be blank, which shows that nothing follows them.
  EXPECT_EQ(Slice(fuses, 0, 17),
            (std::vector<uint8_t>{0x21, 0xE8, 0x18, 0xAB, 0xCD, 0, 0, 0, 0x23, 0xD3, 0xA0, 0x0A,
                                  0x02, 0xFB, 0x03, 0, 0xFF}));
  EXPECT_EQ(Slice(fuses, 0x400, 0x400), std::vector<uint8_t>(0x400, 0xFF));
}

// Voiding a record burns it to fillers; the records around it stay.
TEST_F(EfuseE2e, ClearParameterVoidsTheRecord) {
  const Outcome job = Run();
  // The job must have succeeded, because the expected image below relies on the B41E record lying
  // at offsets 0 to 3.
  ASSERT_TRUE(EndsWith(job.log, "\n#00 Result = 0x00" + kRecordEnd)) << job.log;
  const std::vector<uint8_t> before = Fuses();
  const Outcome clear = Run({"/efuse", "/#", "0", "/clrpara", "2", "B41E", "/log"});
  EXPECT_TRUE(EndsWith(clear.log, "\n#00 Result = 0x00" + kRecordEnd)) << clear.log;
  std::vector<uint8_t> expected = before;
  std::fill(expected.begin(), expected.begin() + 4, 0x00);
  EXPECT_EQ(Fuses(), expected);
}

// /clrif takes back out what /usbif /iftypec wrote on a chip-code-9 adapter: the patch records
// and the whole Type-C sequence are burnt to fillers, the rest stays.
TEST_F(EfuseE2e, ClearUsbIfTakesBackTheUsbIfPatches) {
  // Works in two runs: the first writes the patches, whose places are then searched in the image,
  // and the second must void exactly those places. The expected image is the one between the runs
  // with three ranges set to 0x00, so a change to the count byte or to an unrelated record fails
  // the test too.
  MakeStation("chip=KVL3330vC");
  const std::vector<uint8_t> gphyPatch = {0x80, 0xA4, 0x00, 0x18, 0x00};  // GPHY 0xA400 = 0x1800
  const std::vector<uint8_t> typeCHead = {0x5F, 0xF8, 0x00};              // USB 0xF800, 32 bytes
  const std::vector<uint8_t> usbPatch = {0x40, 0xC0, 0xC9, 0x00};         // USB 0xC0C9 = 0x00
  // Length of the whole Type-C sequence. Its first record alone takes 3 + 32 = 35 bytes, so
  // voiding just that one would leave 47 behind.
  constexpr size_t kTypeCBytes = 82;
  std::ofstream(WorkDir() / "EF3330vC.cfg", std::ios::binary)
      << "NODEID = 02 4B 56 00 00 20\nVERSION_INFO = 1.019\n";
  const Outcome set = Run({"/efuse", "/#", "0", "/w", "/usbif", "/iftypec", "/cfgnchg", "/log"});
  ASSERT_TRUE(EndsWith(set.log, "\n#00 Result = 0x00" + kRecordEnd)) << set.log;
  const std::vector<uint8_t> before = Fuses();
  // End of the searches, and also what std::search returns when it finds nothing; the ASSERT_NE
  // checks below compare with it.
  const auto main = before.begin() + kMainLimit;
  const auto gphy = std::search(before.begin(), main, gphyPatch.begin(), gphyPatch.end());
  const auto typeC = std::search(before.begin(), main, typeCHead.begin(), typeCHead.end());
  ASSERT_NE(gphy, main);
  const auto usb = std::search(before.begin(), main, usbPatch.begin(), usbPatch.end());
  ASSERT_NE(typeC, main);
  ASSERT_NE(usb, main);

  const Outcome clear =
      Run({"/efuse", "/#", "0", "/w", "/clrif", "/iftypec", "/cfgnchg", "/log", "/dbgmsg", "30"});
  EXPECT_TRUE(EndsWith(clear.log, "\n#00 Result = 0x00" + kRecordEnd)) << clear.log;
  EXPECT_TRUE(Contains(clear.log, "Efuse Clear USB-IF\n")) << clear.log;
  EXPECT_TRUE(Contains(clear.log, "\nClear USB IF Usb Type C Compliance patch\n")) << clear.log;
  EXPECT_TRUE(Contains(clear.console, " Clear USB IF Usb Type C Compliance patch\n"))
      << clear.console;
  std::vector<uint8_t> expected = before;
  // The search results point into `before`, so they are turned into offsets before they are used
  // on the copy.
  std::fill_n(expected.begin() + (gphy - before.begin()), gphyPatch.size(), 0x00);
  std::fill_n(expected.begin() + (typeC - before.begin()), kTypeCBytes, 0x00);
  std::fill_n(expected.begin() + (usb - before.begin()), usbPatch.size(), 0x00);
  EXPECT_EQ(Fuses(), expected);
}

}  // namespace KV_UNITY_ID
