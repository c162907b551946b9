/*
 * Checks the option parser from outside: argument vectors go in, and the result code, the context
 * fields and the printed text are compared. Two parameterized suites pin the code for accepted and
 * refused input, while the single tests look at what a parse leaves in the context. Most of those
 * go through Parsed, which expects success and keeps the arguments alive; tests that expect a
 * refusal or prepare the context call ParseArguments themselves. A last test feeds random mixtures
 * built from the option table, so a new row joins it without further work.
 */
#include "patch/run/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "patch/base/command_codes.h"
#include "patch/base/debug_levels.h"
#include "patch/base/result_codes.h"
#include "patch/run/built_in_job.h"
#include "patch/run/option_table.h"
#include "tests/support/arg_vector.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// One row of the parameterized suites. The entries exclude the program name, and expected is the
// exact result code, with 0 for success.
struct ParseCase {
  const char* name;
  std::vector<std::string> entries;
  uint32_t expected;
};

// GoogleTest prints the parameter of a failing case through this operator. It has to stay in the
// namespace of ParseCase to be found by argument-dependent lookup; without it the report would
// show raw bytes.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
  return out << c.name;
}

class ParseArgumentsCodes : public ::testing::TestWithParam<ParseCase> {};

// One body serves both suites, so accepted cases simply expect 0. The arguments are declared
// before the context and are therefore destroyed after it, which matters because the context may
// hold pointers into them.
TEST_P(ParseArgumentsCodes, GivesTheCodeOfTheRule) {
  ArgVector args(GetParam().entries);
  auto context = CreateIoRequest(nullptr);
  StdoutCapture quiet;
  EXPECT_EQ(ParseArguments(args.Span(), context.get()), GetParam().expected);
}

// 66 hexadecimal digits make 33 bytes, one more than the 32 bytes (64 digits) that the accepted
// suite passes to "/wpla".
const std::string k33Bytes(66, 'A');
// 2500 bytes of data, used with a "/wreg" byte count of 2 to show that surplus data is refused and
// not cut to the count.
const std::string kLongData(5000, 'A');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Accepted, ParseArgumentsCodes, ::testing::Values(
    ParseCase{"NoOptionsMeansWrite", {}, 0},
    ParseCase{"UpperCaseName", {"/W"}, 0},
    ParseCase{"MixedCaseName", {"/VmAc"}, 0},
    ParseCase{"LogAndOneAdapter", {"/log", "/#", "1"}, 0},
    ParseCase{"EfuseEepromTypeForFss", {"/efuse", "/93c46", "/w", "/wreepfss"}, 0},
    ParseCase{"FlashWriteOnAll", {"/flash", "/wr", "f.iso", "/all"}, 0},
    ParseCase{"ReadRegister", {"/rreg", "1", "E000", "2", "/#", "0"}, 0},
    ParseCase{"WriteRegisterWithData", {"/wreg", "1", "E000", "2", "ABCD", "/#", "0"}, 0},
    ParseCase{"WriteRegisterWithoutData", {"/#", "0", "/wreg", "1", "E000", "2"}, 0},
    ParseCase{"WritePla", {"/wpla", "C000", "ABCD"}, 0},
    ParseCase{"WritePla32Bytes", {"/wpla", "C000", std::string(64, 'F')}, 0},
    ParseCase{"UphyKindAboveOneNotConverted", {"/wuphy", "2", "12", "ZZ"}, 0},
    ParseCase{"ClearParaMaskOnly", {"/clrpara", "8"}, 0},
    ParseCase{"ClearParaMaskBeforeOption", {"/clrpara", "8", "/log"}, 0},
    ParseCase{"ClearParaMaskAndValue", {"/clrpara", "8", "C000"}, 0},
    ParseCase{"LanCfgClearBit", {"/lancfg", "80000001"}, 0},
    ParseCase{"FlashSizeAtLimit", {"/flash", "/fhsize", "512", "/info"}, 0},
    ParseCase{"NodeId", {"/barmac", "001122334455"}, 0},
    ParseCase{"VidPid", {"/vidpid", "3A7E", "c001"}, 0},
    ParseCase{"ProductString28", {"/prodstr", std::string(28, 'x')}, 0},
    ParseCase{"ProductStringPrintable", {"/prodstr", " Station ~ 7!"}, 0},
    ParseCase{"DashOcpFullAddress", {"/wdshocp", "FFFFFFFF", "AB"}, 0},
    ParseCase{"EffreepAfterWrite", {"/w", "/effreep", "/efuse"}, 0}));

// Bad arguments do not all share one code, and these rows pin which option gives which. A
// malformed "/vidpid" gives E_PG_ACTION_CONFLICT, while a malformed "/nodeid" gives
// E_PG_FORMAT_MISMATCH. Several rows sit just past a limit that the accepted suite reaches: 29
// characters against 28 for "/prodstr", 511 against 512 for "/fhsize", and 100000000 against
// FFFFFFFF for the "/wdshocp" address. When a limit moves, both suites have to move with it.
INSTANTIATE_TEST_SUITE_P(Refused, ParseArgumentsCodes, ::testing::Values(
    // Unknown entries.
    ParseCase{"SimilarName", {"/wx"}, E_PG_COMMAND_UNKNOWN},
    ParseCase{"EmptyEntry", {""}, E_PG_COMMAND_UNKNOWN},
    ParseCase{"NoSlash", {"w"}, E_PG_COMMAND_UNKNOWN},
    ParseCase{"OverLongName", {std::string(10000, 'w')}, E_PG_COMMAND_UNKNOWN},
    ParseCase{"StrayNumber", {"/w", "7"}, E_PG_COMMAND_UNKNOWN},
    // Two commands.
    ParseCase{"WriteThenRead", {"/w", "/r"}, E_PG_ACTION_CONFLICT},
    ParseCase{"ReadThenBin", {"/r", "/b"}, E_PG_ACTION_CONFLICT},
    ParseCase{"TwoFlashCommands", {"/erase", "/info"}, E_PG_ACTION_CONFLICT},
    ParseCase{"WriteThenErase", {"/w", "/erase"}, E_PG_ACTION_CONFLICT},
    ParseCase{"WriteThenDump", {"/w", "/dump"}, E_PG_ACTION_CONFLICT},
    ParseCase{"FlashWriteThenBin", {"/flash", "/wr", "f", "/b"}, E_PG_ACTION_CONFLICT},
    ParseCase{"ReadThenEffreep", {"/r", "/effreep"}, E_PG_ACTION_CONFLICT},
    ParseCase{"WriteThenNodeId", {"/w", "/barmac", "001122334455"}, E_PG_ACTION_CONFLICT},
    ParseCase{"ContentByteMissing", {"/c"}, E_PG_ACTION_CONFLICT},
    ParseCase{"ContentByteHalf", {"/c", "10"}, E_PG_ACTION_CONFLICT},
    ParseCase{"LanCfgMissing", {"/lancfg"}, E_PG_ACTION_CONFLICT},
    ParseCase{"NodeIdMissing", {"/barmac"}, E_PG_ACTION_CONFLICT},
    ParseCase{"VidPidOneText", {"/vidpid", "3A7E"}, E_PG_ACTION_CONFLICT},
    ParseCase{"VidPidShortText", {"/vidpid", "3A7E", "C00"}, E_PG_ACTION_CONFLICT},
    ParseCase{"VidPidNotHex", {"/vidpid", "3A7E", "C0G1"}, E_PG_ACTION_CONFLICT},
    ParseCase{"VidPidSignedHex", {"/vidpid", "-3A7", "C001"}, E_PG_ACTION_CONFLICT},
    ParseCase{"VidPidFourBytesTwoCharacters", {"/vidpid", "3A7E", "\xC3\xA9\xC3\xA9"},
              E_PG_ACTION_CONFLICT},
    ParseCase{"BcdShort", {"/bcddev", "300"}, E_PG_ACTION_CONFLICT},
    ParseCase{"BcdNotHex", {"/bcddev", "30G0"}, E_PG_ACTION_CONFLICT},
    ParseCase{"BcdMissing", {"/bcddev"}, E_PG_ACTION_CONFLICT},
    ParseCase{"ProductString29", {"/prodstr", std::string(29, 'x')}, E_PG_ACTION_CONFLICT},
    ParseCase{"ProductString32", {"/prodstr", std::string(32, 'x')}, E_PG_ACTION_CONFLICT},
    ParseCase{"ProductStringNotAscii", {"/prodstr", "Caf\xC3\xA9"}, E_PG_ACTION_CONFLICT},
    ParseCase{"ProductStringControlCharacter", {"/prodstr", "Tab\tbed"}, E_PG_ACTION_CONFLICT},
    // Selection and combinations.
    ParseCase{"RegisterWithoutAdapter", {"/rreg", "1", "E000", "2"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"ResetWithoutAdapter", {"/rst"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"LedBlinkWithoutAdapter", {"/idnt"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"LedBlinkOnAll", {"/idnt", "/all"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"DebugModeWithoutAdapter", {"/kvndbg", "/efuse"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"AdapterAndAll", {"/#", "0", "/all"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"FssAndFhs", {"/wreepfss", "/wreffhs"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"BothFss", {"/wreepfss", "/wreffss"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"UsbIfAndClear", {"/usbif", "/clrif"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"MapDumpOnAll", {"/d", "/all"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"FlashBinOnAll", {"/flash", "/b", "/all"}, E_PG_INPUT_ARGS_ERROR},
    ParseCase{"FlashNodeIdOnAll", {"/flash", "/barmac", "001122334455", "/all"},
              E_PG_INPUT_ARGS_ERROR},
    // Targets.
    ParseCase{"FlashWithoutCommand", {"/flash"}, E_PG_NOT_SUPPORT_MODE},
    ParseCase{"EfuseWithEepromType", {"/efuse", "/93c46", "/w"}, E_PG_COMMAND_INVALID},
    ParseCase{"EfuseWithLegacyWaveform", {"/efuse", "/legacywf"}, E_PG_COMMAND_INVALID},
    ParseCase{"EfuseWithFlashSize", {"/efuse", "/fhsize", "512"}, E_PG_COMMAND_INVALID},
    ParseCase{"EepromWithEffreep", {"/eeprom", "/effreep"}, E_PG_COMMAND_INVALID},
    ParseCase{"IcInfoWithEeprom", {"/icinfo", "/eeprom"}, E_PG_COMMAND_INVALID},
    ParseCase{"FlashWithCfgUnchanged", {"/flash", "/info", "/cfgnchg"}, E_PG_COMMAND_INVALID},
    ParseCase{"FlashWithEepromType", {"/flash", "/info", "/twsi"}, E_PG_COMMAND_INVALID},
    // Bad or missing arguments.
    ParseCase{"LanCfgZero", {"/lancfg", "80000000"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"LanCfgNotHex", {"/lancfg", "XYZ"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"WriteRegisterDataTooShort", {"/#", "0", "/wreg", "1", "E000", "3", "ABCD"},
              E_PG_FORMAT_MISMATCH},
    ParseCase{"WriteRegisterOddData", {"/#", "0", "/wreg", "1", "E000", "2", "ABCDE"},
              E_PG_FORMAT_MISMATCH},
    ParseCase{"WriteRegisterOverLongData", {"/#", "0", "/wreg", "1", "E000", "2", kLongData},
              E_PG_FORMAT_MISMATCH},
    ParseCase{"WriteRegisterTwoArguments", {"/wreg", "1", "E000"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"WriteRegisterWideByteCount", {"/wreg", "1", "E000", "1FF", "AB", "/#", "0"},
              E_PG_FORMAT_MISMATCH},
    ParseCase{"ReadRegisterWideType", {"/rreg", "100", "E000", "2"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"ReadRegisterWideOffset", {"/rreg", "1", "10000", "2"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"PlaOddData", {"/wpla", "C000", "ABC"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"Pla33Bytes", {"/wpla", "C000", k33Bytes}, E_PG_FORMAT_MISMATCH},
    ParseCase{"PlaNoData", {"/wpla", "C000"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"PlaBadAddress", {"/wpla", "GGGG", "AB"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"UsbNonHexData", {"/wusb", "C000", "ABZZ"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"SwDefThreeDigits", {"/wswdef", "C000", "ABC"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"SwDefSixDigits", {"/wswdef", "C000", "ABCDEF"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"DashOcpWideAddress", {"/wdshocp", "100000000", "AB"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"UphyTwoArguments", {"/wuphy", "0", "12"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"Uphy20WideValue", {"/wuphy", "0", "12", "1FF"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"Uphy30WideValue", {"/wuphy", "1", "12", "1FFFF"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"ContentByteWideValue", {"/c", "10", "1FF"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"NodeIdTenDigits", {"/barmac", "0011223344"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"NodeIdNotHex", {"/nodeid", "00112233445G"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"AdapterMissing", {"/#"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"AdapterNotDecimal", {"/#", "x"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"AdapterNegative", {"/#", "-1"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"AdapterBeyond32Bits", {"/#", "4294967296"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"FlashSizeSmall", {"/fhsize", "511"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"EepromSizeMissing", {"/eepsize"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"EepromSizeNegative", {"/eepsize", "80000000"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"DbgMsgMissing", {"/dbgmsg"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"DbgMsgNotHex", {"/dbgmsg", "G"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"IsoNameMissing", {"/mkiso"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"FlashFileMissing", {"/wr"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"CompareFileMissing", {"/cpcfg"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"SectorFileMissing", {"/wrs", "1"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"SectorNotDecimal", {"/rd", "x"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"ClearParaMaskMissing", {"/clrpara"}, E_PG_FORMAT_MISMATCH},
    ParseCase{"ClearParaBadValue", {"/clrpara", "8", "10000"}, E_PG_FORMAT_MISMATCH}));
// clang-format on

// The context after a successful parse of `entries`.
std::unique_ptr<IoRequest> Parsed(std::initializer_list<std::string> entries,
                                  ArgVector** keep = nullptr) {
  static std::vector<std::unique_ptr<ArgVector>> alive;  // pointers into them stay valid
  // Each vector is held through its own unique_ptr, so growth of the list moves only the pointers
  // and a vector handed out earlier stays where it is.
  alive.push_back(std::make_unique<ArgVector>(entries));
  // Lends the vector to the caller, who must not delete it; the static list remains the owner.
  if (keep != nullptr) {
    *keep = alive.back().get();
  }
  auto context = CreateIoRequest(nullptr);
  StdoutCapture quiet;
  // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot stand in a
  // function that returns one. After a failed parse the caller still gets the context, and its own
  // checks run on as well.
  EXPECT_EQ(ParseArguments(alive.back()->Span(), context.get()), 0u);
  return context;
}

// Runs the built-in argument list through the real parser, so a change to that list or to a
// handler it uses shows up here. Element 0 is the program name and is passed separately, which is
// why the copied entries start at begin() + 1.
TEST(ParseArguments, BuiltInJobProgramsTheEfuseOfAdapterZero) {
  std::vector<std::string> entries(kBuiltInArguments.begin() + 1, kBuiltInArguments.end());
  ArgVector args(entries, kBuiltInArguments[0]);
  auto context = CreateIoRequest(nullptr);
  ASSERT_EQ(ParseArguments(args.Span(), context.get()), 0u);
  EXPECT_EQ(context->Command, CMD_WRITE);
  EXPECT_EQ(context->FlashCommand, CMD_NONE);
  EXPECT_EQ(context->PgTarget, uint32_t{PG_TARGET_EFUSE});
  EXPECT_EQ(context->SelectedNic, 0u);
  EXPECT_EQ(context->NicSelected, 1u);
  EXPECT_EQ(context->LogResult, 1u);
  EXPECT_EQ(context->Parallel, 0u);
  const OptionFlags& flags = context->Flags;
  // Seven flags at 1 add up to 7. If one of them stayed 0 the sum would be 6, though the failure
  // would not tell which one it was.
  EXPECT_EQ(flags.NoCheckContent + flags.NoCheckVersion + flags.CfgUnchanged + flags.NoCheckAc +
                flags.Sptool + flags.Du2sphy + flags.U2undev,
            7u);
  EXPECT_EQ(flags.All, 0u);
  // Both names depend on entry 0, which ParseArguments hands to SelectBrand before it reads any
  // option.
  EXPECT_STREQ(context->ProgramName.data(), "kvunicpg");
  EXPECT_STREQ(context->BrandName, "Korvane");
}

// Fills the context with values that a former parse could have left and shows that
// PrepareForParsing removes them. The leftover CMD_READ matters most: a second command is refused
// with E_PG_ACTION_CONFLICT, so a stale one could make a lone "/w" look like a conflict.
TEST(ParseArguments, StartsFromItsDefaultsWhateverAnEarlierPassLeft) {
  ArgVector args({"/w"});
  auto context = CreateIoRequest(nullptr);
  context->Flags.All = 1;
  context->Flags.Sptool = 1;
  context->Flags.NoCheckVersion = 1;
  context->Parallel = 1;
  context->DbgMsgGiven = 1;
  context->Flash.FlashSwWaveform = 1;
  context->Command = CMD_READ;
  ASSERT_EQ(ParseArguments(args.Span(), context.get()), 0u);
  EXPECT_EQ(context->Command, CMD_WRITE);
  EXPECT_EQ(context->Flags.All, 0u);
  EXPECT_EQ(context->Flags.Sptool, 0u);
  EXPECT_EQ(context->Flags.NoCheckVersion, 0u);
  EXPECT_EQ(context->Parallel, 0u);
  EXPECT_EQ(context->DbgMsgGiven, 0u);
  // These four are reset to working defaults and not all to zero: a register size of 4096, a block
  // unit of 1, and the buffered waveform on with the software waveform off.
  EXPECT_EQ(context->MaxRegSizeRW, 4096);
  EXPECT_EQ(context->Flash.FlashBlockUnit, 1);
  EXPECT_EQ(context->Flash.FlashBufferedWaveform, 1);
  EXPECT_EQ(context->Flash.FlashSwWaveform, 0);
  // PrepareForParsing does not touch the message level, so this is the value the context was
  // created with.
  EXPECT_EQ(context->DbgMsgLevel, uint32_t{DBG_NOTICE});
}

// Neither option names a command or a target, and PrepareForParsing sets both to 0. The write and
// the EEPROM target are therefore defaults that apply when the arguments leave them open.
TEST(ParseArguments, LogAndAdapterAloneWriteTheEeprom) {
  auto context = Parsed({"/log", "/#", "1"});
  EXPECT_EQ(context->Command, CMD_WRITE);
  EXPECT_EQ(context->PgTarget, uint32_t{PG_TARGET_EEPROM});
  EXPECT_EQ(context->SelectedNic, 1u);
}

// The counterpart of the EEPROM default: listing, help and image making end with target 0, so the
// default must not be given to every command.
TEST(ParseArguments, CommandsWithoutTargetKeepNone) {
  // The first list spells out its type because the loop variable cannot be deduced from bare
  // nested braces; the others then convert to it.
  for (auto entries : {std::initializer_list<std::string>{"/s"}, {"/h"}, {"/mkiso", "drv"}}) {
    auto context = Parsed(entries);
    EXPECT_EQ(context->PgTarget, 0u) << *entries.begin();
  }
}

// Three groups are told apart. "/r", "/d" and "/dump" turn off both the version and the content
// check; "/b", "/erase" and "/clrpara" turn off only the version check; "/w" and "/l" leave both
// on.
TEST(ParseArguments, ReadingCommandsSkipTheContentChecks) {
  struct Case {
    std::initializer_list<std::string> entries;
    uint32_t noVersion;
    uint32_t noContent;
  };
  const Case cases[] = {
      {{"/r"}, 1, 1}, {{"/d"}, 1, 1},     {{"/dump"}, 1, 1},
      {{"/b"}, 1, 0}, {{"/erase"}, 1, 0}, {{"/clrpara", "8"}, 1, 0},
      {{"/w"}, 0, 0}, {{"/l"}, 0, 0},
  };
  for (const Case& c : cases) {
    // A new context for each case is needed here: NoCheckContent is not among the flags cleared
    // before parsing, so the 1 set by "/r" could otherwise still be there when "/b" expects 0.
    auto context = Parsed(c.entries);
    EXPECT_EQ(context->Flags.NoCheckVersion, c.noVersion) << *c.entries.begin();
    EXPECT_EQ(context->Flags.NoCheckContent, c.noContent) << *c.entries.begin();
  }
}

// Without a selected adapter "/v" sets All by itself, whereas "/idnt" is refused in that
// situation. Naming adapter 2 keeps All at 0, since an adapter together with All is a conflict.
TEST(ParseArguments, ViewWithoutAdapterWorksOnAll) {
  EXPECT_EQ(Parsed({"/v"})->Flags.All, 1u);
  EXPECT_EQ(Parsed({"/vMAC", "/#", "2"})->Flags.All, 0u);
}

// Three things have to come together for Parallel to be 1: a suitable flash command, "/all", and
// flash as the sole target. "/verify" counts as suitable along with "/wr" and "/erase". The last
// three lines each break one condition: "/info" is the wrong command, "/all" is absent, or
// "/efuse" is given next to "/flash".
TEST(ParseArguments, OnlyFlashWritesAndErasesOnAllRunInParallel) {
  EXPECT_EQ(Parsed({"/flash", "/wr", "f.iso", "/all"})->Parallel, 1u);
  EXPECT_EQ(Parsed({"/flash", "/erase", "/all"})->Parallel, 1u);
  EXPECT_EQ(Parsed({"/flash", "/verify", "f.iso", "/all"})->Parallel, 1u);
  EXPECT_EQ(Parsed({"/flash", "/info", "/all"})->Parallel, 0u);
  EXPECT_EQ(Parsed({"/flash", "/wr", "f.iso"})->Parallel, 0u);
  EXPECT_EQ(Parsed({"/flash", "/efuse", "/wr", "f.iso", "/all"})->Parallel, 0u);
}

// Looks at the context after a refusal. "/erase" comes first and brings a flash code of its own;
// once "/info" collides with it the field must read CMD_NONE, so that neither command remains for
// code that reads the context despite the error.
TEST(ParseArguments, SecondFlashCommandLeavesNone) {
  ArgVector args({"/erase", "/info"});
  auto context = CreateIoRequest(nullptr);
  ASSERT_EQ(ParseArguments(args.Span(), context.get()), uint32_t{E_PG_ACTION_CONFLICT});
  EXPECT_EQ(context->FlashCommand, CMD_NONE);
}

// The order of the entries is essential. "/info" sets a flash command, and the size 100, below the
// minimum of 512, then has to clear it. With "/fhsize" first the parse would stop before "/info",
// and the field would be CMD_NONE from the initial reset, proving nothing.
TEST(ParseArguments, SmallFlashSizeClearsTheFlashCommand) {
  ArgVector args({"/flash", "/info", "/fhsize", "100"});
  auto context = CreateIoRequest(nullptr);
  ASSERT_EQ(ParseArguments(args.Span(), context.get()), uint32_t{E_PG_FORMAT_MISMATCH});
  EXPECT_EQ(context->FlashCommand, CMD_NONE);
}

// The numbers are hexadecimal without a prefix, and the third one is the byte count. With data
// given, "abcd" becomes the bytes AB and CD, exactly the 2 that were announced.
TEST(ParseArguments, WriteRegisterTakesItsDataOrFillsOnes) {
  auto given = Parsed({"/wreg", "1", "E000", "2", "abcd", "/#", "0"});
  EXPECT_EQ(given->Values.RegType, 1);
  EXPECT_EQ(given->Values.RegOffset, 0xE000);
  EXPECT_EQ(given->Values.RegBytes, 2);
  EXPECT_EQ(given->Values.RegData[0], 0xAB);
  EXPECT_EQ(given->Values.RegData[1], 0xCD);
  // The byte after the announced count stays 0, so the data is not padded with ones.
  EXPECT_EQ(given->Values.RegData[2], 0x00);

  // The adapter is chosen first so that "/wreg" ends the vector and no entry is left that could be
  // taken as data. The 3 announced bytes are then filled with FF and the fourth stays untouched.
  auto filled = Parsed({"/#", "0", "/wreg", "1", "E000", "3"});
  EXPECT_EQ(filled->Values.RegBytes, 3);
  EXPECT_EQ(filled->Values.RegData[0], 0xFF);
  EXPECT_EQ(filled->Values.RegData[2], 0xFF);
  EXPECT_EQ(filled->Values.RegData[3], 0x00);
}

// The argument carries two things: bit 31 asks for clearing and the lower 31 bits are the value.
// 80000001 splits into clear 1 and value 1, while 5 gives clear 0 and value 5.
TEST(ParseArguments, LanCfgBit31AsksForClearing) {
  struct Case {
    const char* text;
    uint32_t result;
    uint32_t value;
    uint32_t clear;
    uint32_t given;
  };
  // The columns are text, result, value, clear and given. In the third row nothing is left after
  // bit 31 is removed, so the parse is refused, yet LanCfgClear is already 1; LanCfgGiven is set
  // only for an accepted value.
  const Case cases[] = {
      {"80000001", 0, 1, 1, 1},
      {"5", 0, 5, 0, 1},
      {"80000000", E_PG_FORMAT_MISMATCH, 0, 1, 0},
      {"0", E_PG_FORMAT_MISMATCH, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ArgVector args({"/lancfg", c.text});
    auto context = CreateIoRequest(nullptr);
    StdoutCapture console;
    EXPECT_EQ(ParseArguments(args.Span(), context.get()), c.result) << c.text;
    EXPECT_EQ(context->Values.LanCfgValue, c.value) << c.text;
    EXPECT_EQ(context->Flags.LanCfgClear, c.clear) << c.text;
    EXPECT_EQ(context->Flags.LanCfgGiven, c.given) << c.text;
    bool warned = console.Text().find(
                      "For cmd /LanCfg, Please Assign a Value And This Value "
                      "Should Greater than 0\n") != std::string::npos;
    // The warning belongs to a value of 0 alone, with or without bit 31, so the two accepted rows
    // also prove that it stays away.
    EXPECT_EQ(warned, c.value == 0) << c.text;
  }
}

// The value after the mask is optional, and ClrParaSingleArg records whether it was there. Code
// that reads ClrParaValue has to look at that field first.
TEST(ParseArguments, ClearParaValueOnlyWhenASecondArgumentFollows) {
  auto single = Parsed({"/clrpara", "8"});
  EXPECT_EQ(single->Values.ClrParaMask, 8u);
  EXPECT_EQ(single->Values.ClrParaSingleArg, 1u);

  // An option name after the mask must not be taken as the value. "/log" remains in the cursor and
  // is handled as an option, which the LogResult check confirms. The mask "10" is hexadecimal,
  // that is 16.
  auto beforeOption = Parsed({"/clrpara", "10", "/log"});
  EXPECT_EQ(beforeOption->Values.ClrParaMask, 0x10u);
  EXPECT_EQ(beforeOption->Values.ClrParaSingleArg, 1u);
  EXPECT_EQ(beforeOption->LogResult, 1u);

  auto both = Parsed({"/clrpara", "8", "c000"});
  EXPECT_EQ(both->Values.ClrParaValue, 0xC000);
  EXPECT_EQ(both->Values.ClrParaSingleArg, 0u);
}

// The first argument is the kind and decides how wide the value may be. Kind 0 takes one byte, so
// FF passes here and 1FF is refused in the table above; kind 1 takes two bytes, so ABCD passes and
// 1FFFF is refused.
TEST(ParseArguments, UphyValueWidthFollowsTheKind) {
  auto uphy20 = Parsed({"/wuphy", "0", "12", "FF"});
  EXPECT_EQ(uphy20->Values.RecordKind, 0);
  EXPECT_EQ(uphy20->Values.RecordAddress, 0x12u);
  EXPECT_EQ(uphy20->Values.RecordValue, 0xFF);
  auto uphy30 = Parsed({"/wuphy", "1", "12", "ABCD"});
  EXPECT_EQ(uphy30->Values.RecordValue, 0xABCD);
  // A third entry is taken for every kind: the next option is still read as one.
  auto other = Parsed({"/wuphy", "2", "12", "ZZ", "/log"});
  // For kind 2 the entry "ZZ" is consumed but not converted, hence the 0. Left in the cursor, it
  // would be looked up as an option name and end the parse with E_PG_COMMAND_UNKNOWN.
  EXPECT_EQ(other->Values.RecordValue, 0);
  EXPECT_EQ(other->LogResult, 1u);
}

// Data bytes are stored in the order they are typed: ten digits give five bytes with 05 at index
// 4, and "1234" gives 12 and then 34, with no swap to little-endian.
TEST(ParseArguments, RecordCommandsKeepAddressAndBytes) {
  auto pla = Parsed({"/wpla", "c0de", "0102030405"});
  EXPECT_EQ(pla->Command, CMD_WRITE_PLA);
  EXPECT_EQ(pla->Values.RecordAddress, 0xC0DEu);
  // ASSERT ends the test on a wrong length, so the byte checks below never look at data that was
  // not stored.
  ASSERT_EQ(pla->Values.RecordDataLength, 5);
  EXPECT_EQ(pla->Values.RecordData[4], 0x05);
  auto swdef = Parsed({"/wswdef", "D000", "1234"});
  ASSERT_EQ(swdef->Values.RecordDataLength, 2);
  EXPECT_EQ(swdef->Values.RecordData[0], 0x12);
  EXPECT_EQ(swdef->Values.RecordData[1], 0x34);
  auto node = Parsed({"/nodeid", "a0b1c2d3e4f5"});
  EXPECT_EQ(node->Values.NodeId, (std::array<uint8_t, 6>{0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5}));
  // The row of "/nodeid" carries a command code and a flash code, and the flash code is set even
  // though "/flash" was not given.
  EXPECT_EQ(node->FlashCommand, CMD_NODE_ID);
}

// The conversion writes into the caller's own strings, so arguments must be in writable memory;
// string literals would not do. The context returned by Parsed is dropped at once, but the vector
// lives on in the static list and can still be read.
TEST(ParseArguments, HexadecimalArgumentsAreUpperCasedInPlace) {
  ArgVector* args = nullptr;
  Parsed({"/wpla", "c0de", "abcd"}, &args);
  // Entry 0 is the program and entry 1 the option name, so the address is entry 2 and the data
  // entry 3.
  EXPECT_EQ(args->Entry(2), "C0DE");
  EXPECT_EQ(args->Entry(3), "ABCD");
}

// File names are kept as pointers and not copied, so the argument vector has to outlive each use
// of the context. Their letter case is kept as well, unlike that of hexadecimal arguments.
TEST(ParseArguments, FileNamesPointIntoTheArguments) {
  ArgVector* args = nullptr;
  auto context = Parsed({"/flash", "/wrb", "3", "Image.iso"}, &args);
  EXPECT_EQ(context->FlashCommand, CMD_FLASH_WRITE_BLOCK);
  EXPECT_EQ(context->Flash.FlashBlockNumber, 3u);
  EXPECT_STREQ(context->Flash.FlashFileName, "Image.iso");
  // Compares addresses, where the line above compares text; a copy of the name would pass there
  // and fail here. Index 4 follows the program, "/flash", "/wrb" and the block number.
  EXPECT_EQ(context->Flash.FlashFileName, args->Span()[4]);
  EXPECT_STREQ(Parsed({"/cpcfg", "my.cfg"})->CompareCfgName, "my.cfg");
  EXPECT_STREQ(Parsed({"/mkiso", "drv"})->Values.ImageBaseName, "drv");
}

// Guards against a parser that stops after a fixed number of entries. Thirteen entries are
// accepted and the effect of the last one is checked.
TEST(ParseArguments, EveryEntryOfALongVectorIsExamined) {
  std::vector<std::string> entries{"/efuse",   "/log",     "/#",      "0",       "/nchkct",
                                   "/nchkver", "/cfgnchg", "/nchkac", "/sptool", "/du2sphy",
                                   "/u2undev", "/gptlow",  "/noburst"};
  {
    ArgVector args(entries);
    auto context = CreateIoRequest(nullptr);
    ASSERT_EQ(ParseArguments(args.Span(), context.get()), 0u);
    EXPECT_EQ(context->Flags.NoBurst, 1u);  // entry 13
  }
  // The unknown name becomes entry 14. A parser that ignored the tail of the vector would still
  // return 0, so only the refusal proves that this entry was read.
  entries.push_back("/bogus");
  ArgVector args(entries);
  auto context = CreateIoRequest(nullptr);
  EXPECT_EQ(ParseArguments(args.Span(), context.get()), uint32_t{E_PG_COMMAND_UNKNOWN});
}

// Each refusal must print its message once to the console and once to the log. The comparisons are
// exact, so extra output, such as echoed entries, fails the test too.
TEST(ParseArguments, RuleMessagesGoToConsoleAndLog) {
  struct Case {
    std::initializer_list<std::string> entries;
    const char* message;
  };
  const Case cases[] = {
      {{"/rreg", "1", "E000", "2"}, "Please select one NIC adapter.\n"},
      {{"/idnt"}, "Please select one NIC adapter.\n"},
      {{"/kvndbg"}, "Please select one NIC adapter.\n"},
      {{"/efuse", "/93c46", "/w"}, "Command is not supported for PG EFUSE.\n"},
      {{"/eeprom", "/intrbl"}, "Command is not supported for PG EEPROM.\n"},
      {{"/flash", "/info", "/wrsn"}, "Command is not supported for PG FLASH.\n"},
  };
  for (const Case& c : cases) {
    ArgVector args(c.entries);
    FILE* log = std::tmpfile();
    auto context = CreateIoRequest(log);
    StdoutCapture console;
    EXPECT_NE(ParseArguments(args.Span(), context.get()), 0u);
    EXPECT_EQ(console.Text(), c.message);
    // Returns to the start of the file. C also requires such a repositioning call between writing
    // to a stream and reading from it.
    std::rewind(log);
    // Zero-filled and read with one byte less than its size, so the text is terminated even if the
    // log holds more than 127 bytes.
    char logged[128] = {};
    EXPECT_GT(std::fread(logged, 1, sizeof logged - 1, log), 0u);
    EXPECT_STREQ(logged, c.message);
    // The stream was opened by the test and is closed by the test; a temporary file disappears on
    // closing.
    std::fclose(log);
  }
}

// Parses the same arguments twice with one context, first at the default level and then with
// DBG_INFO added. That works because the parser resets the command each time but leaves the
// message level alone.
TEST(ParseArguments, EntriesAreEchoedOnlyWithInfoLevel) {
  ArgVector args({"/log", "/w"});
  auto context = CreateIoRequest(nullptr);
  {
    StdoutCapture console;
    ASSERT_EQ(ParseArguments(args.Span(), context.get()), 0u);
    EXPECT_EQ(console.Text(), "");
  }
  context->DbgMsgLevel |= DBG_INFO;
  StdoutCapture console;
  ASSERT_EQ(ParseArguments(args.Span(), context.get()), 0u);
  // Each entry is followed by a space, including the last one, and the program name is not echoed.
  EXPECT_EQ(console.Text(), "/log /w ");
}

// Random mixtures of option names and argument-like entries: the parser answers with one
// of its codes and never reads or writes outside what it was given.
TEST(ParseArguments, RandomInputOnlyEverGivesParserCodes) {
  std::vector<std::string> words;
  for (const OptionRow& row : OptionTable()) {
    words.push_back(row.name);
  }
  // Entries that are not option names: empty and very long ones, odd digit counts, a number just
  // beyond 32 bits, and a text with printf conversions, which must be printed as plain data and
  // not used as a format.
  const std::string others[] = {"",
                                "/",
                                "0",
                                "1",
                                "E000",
                                "ABCD",
                                "ABC",
                                "zz",
                                "-1",
                                "FF",
                                "FFFFFFFF",
                                "100000000",
                                "512",
                                "f.iso",
                                "%s%n%d",
                                std::string(300, 'A'),
                                std::string(5000, '9')};
  words.insert(words.end(), std::begin(others), std::end(others));
  // The complete set of results that the declaration of ParseArguments promises. A handler that
  // returns a new code needs it added here and there.
  const std::set<uint32_t> parserCodes{0,
                                       E_PG_ACTION_CONFLICT,
                                       E_PG_INPUT_ARGS_ERROR,
                                       E_PG_COMMAND_INVALID,
                                       E_PG_COMMAND_UNKNOWN,
                                       E_PG_FORMAT_MISMATCH,
                                       E_PG_NOT_SUPPORT_MODE};
  // The fixed seed repeats the same rounds on each run with a given standard library, so a failure
  // can be reproduced. Adding an option changes the word list and with it the mixtures.
  std::mt19937 random(2019);
  // Both bounds are inclusive: a round has 0 to 16 entries, and the empty case is covered as well.
  // For the same reason the word index ends at size() - 1.
  std::uniform_int_distribution<size_t> length(0, 16);
  std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
  auto context = CreateIoRequest(nullptr);
  StdoutCapture quiet;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> entries(length(random));
    for (std::string& entry : entries) {
      entry = words[pick(random)];
    }
    ArgVector args(entries);
    // The context is shared by all rounds, but the arguments die at the end of each one. A full
    // reset drops file-name pointers into the previous vector and also the flags that
    // ParseArguments does not clear.
    InitIoRequest(*context, nullptr);
    uint32_t result = ParseArguments(args.Span(), context.get());
    // ASSERT stops at the first unexpected code, so the report is not flooded by the remaining
    // rounds.
    ASSERT_TRUE(parserCodes.count(result) != 0) << result;
    if (result == 0) {
      // Something to do: a command, or a flash sub-command on the flash target.
      EXPECT_TRUE(context->Command != CMD_NONE || context->FlashCommand != CMD_NONE);
    }
  }
}

}  // namespace KV_UNITY_ID
