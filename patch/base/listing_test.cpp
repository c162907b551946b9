/*
 * Runs the listing on hand-made adapters and compares the exact text on console and log, the
 * returned code and the Results slots. The fixture gives each test a fresh context with a
 * temporary file as its log. MakeAdapter supplies an adapter that passes every check, and a test
 * changes just the fields it is about. The table-driven tests cover the product names, the lot
 * codes and the refusals.
 */
#include "patch/base/listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "patch/base/brand.h"
#include "patch/base/debug_levels.h"
#include "patch/base/result_codes.h"
#include "tests/support/log_text.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

// The fixture passes a full path as the program name, while the header is expected to show its
// last part only.
const std::string kHeader = "Korvane, patch64, v2.0.10.4,03/18/2019\n\n";

// A gigabit adapter as the search leaves it after identification.
Adapter MakeAdapter(const char* description) {
  // Zeroing leaves UnknownChip and UnsupportedRev at 0, so the adapter is accepted until a test
  // sets one of them.
  Adapter adapter{};
  adapter.Device.DeviceKind = KVL_DEVICE_KIND_NIC;
  std::snprintf(adapter.Device.Description, sizeof adapter.Device.Description, "%s", description);
  const uint8_t mac[6] = {0x02, 0xC5, 0xA1, 0x36, 0x00, 0x01};
  std::memcpy(adapter.Device.MacAddress, mac, sizeof mac);
  adapter.Device.PortNo = 3;
  adapter.Device.HubNo = 1;
  adapter.Family = FAMILY_3330;
  adapter.IcCode = 7;
  adapter.ProductIndex = 7;
  adapter.ChipPackagingVer = 5;
  // Printed in hexadecimal, so the expected lines end in "10".
  adapter.EfuseMarkBit = 16;
  return adapter;
}

// Owns the log file and the context. List replaces console_ on each call, whereas the log keeps
// growing until a test empties it.
class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::tmpfile();
    context_ = CreateIoRequest(log_);
    SelectBrand(context_.get(), "/opt/station/x64/patch64");
    // Adapter lines are written at the info level, so that bit has to be on for them to show.
    context_->DbgMsgLevel |= DBG_INFO;
  }
  // The context only borrows the log pointer, so closing the file is left to the fixture.
  void TearDown() override { std::fclose(log_); }

  // Runs the listing; console text in `console_`.
  uint32_t List(uint32_t count) {
    StdoutCapture capture;
    uint32_t result = ListAdapters(context_.get(), count);
    console_ = capture.Text();
    return result;
  }

  // Console text of the chip details of `adapter`.
  std::string Details(const Adapter& adapter) {
    StdoutCapture capture;
    PrintChipDetails(context_.get(), adapter);
    return capture.Text();
  }

  std::string Log() { return LogText(log_); }

  FILE* log_ = nullptr;
  std::unique_ptr<IoRequest> context_;
  std::string console_;
};

// Twelve adapters carry the index past 9, which shows it is hexadecimal: #0A for the last filler
// and #0B for the second special adapter.
TEST_F(ListingTest, AcceptedAdaptersAreListedOnConsoleAndLog) {
  context_->Adapters[0] = MakeAdapter("Korvane USB GbE Family Controller");
  Adapter second = MakeAdapter("Second adapter");
  second.Family = FAMILY_3360;
  second.IcCode = 14;
  second.ProductIndex = 29;
  second.ChipPackagingVer = 0x8;
  // Letters stand at the even positions and digits at the odd ones, so the expected "AB CD EF"
  // proves that the odd bytes are skipped.
  std::memcpy(second.LotCode.data(), "A1B2C3D4E5F6", 12);
  second.Device.PortNo = 0xFFFF;
  second.Device.HubNo = 0x1234;
  second.EfuseMarkBit = 3;
  second.Device.MacAddress[5] = 0xAB;
  context_->Adapters[11] = second;
  for (uint32_t i = 1; i < 11; ++i) {
    context_->Adapters[i] = MakeAdapter("filler");
  }

  EXPECT_EQ(List(12), 0u);
  std::string first =
      "#00 Korvane USB GbE Family Controller (02:C5:A1:36:00:01) - KVL3330vA - 05 - N/A"
      " - 0003 - 0001 - 10\n";
  std::string last =
      "#0B Second adapter (02:C5:A1:36:00:AB) - KVL3360AG - 08 - AB CD EF - FFFF - 1234 - 03\n";
  EXPECT_TRUE(console_.starts_with(kHeader + first)) << console_;
  EXPECT_TRUE(console_.ends_with(last + "\n")) << console_;
  EXPECT_NE(console_.find("\n#0A filler"), std::string::npos);
  // The listing writes its header and adapter lines through separate console and log calls with
  // repeated formats. This comparison catches a change made to only one of the two.
  EXPECT_EQ(Log(), console_);
  for (uint32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(context_->Results[i], 0) << i;
  }
}

TEST_F(ListingTest, ProductNameFollowsFamilyIcCodeAndProduct) {
  struct Case {
    int32_t family;
    int32_t icCode;
    int32_t product;
    const char* name;  // empty: no name
  };
  // Several rows depend on table order. Family 3330 with product 18 is " - KVL3330BvA" under IC
  // code 10, whose row comes first, but " - KVL3330BM" under IC code 11. Product 14 has a name of
  // its own only under IC code 9, so with IC code 8 it falls to that code's general row. The last
  // three rows match no family.
  const Case cases[] = {
      {FAMILY_3480, 12, 26, " - KVL3480EPU"},
      {FAMILY_3480, 0, 0, " - KVL3480EPU"},
      {FAMILY_3320, 5, 6, " - KVL3310B"},  // the IC code decides before the product
      {FAMILY_3320, 5, 5, " - KVL3310B"},
      {FAMILY_3320, 4, 6, " - KVL3320BPU"},
      {FAMILY_3320, 4, 3, " - KVL3320BM"},
      {FAMILY_3320, 3, 2, " - KVL3320BN"},
      {FAMILY_3320, 4, 4, " - KVL3320BNM"},
      {FAMILY_3320, 4, 1, " - KVL3320B"},
      {FAMILY_3320, 3, 0, " - KVL3320B"},
      {FAMILY_3330, 6, 7, " - KVL3330vA"},
      {FAMILY_3330, 7, 9, " - KVL3330vA"},
      {FAMILY_3330, 8, 9, " - KVL3330AM"},
      {FAMILY_3330, 8, 10, " - KVL3340vA"},
      {FAMILY_3330, 8, 11, " - KVL3330AD"},
      {FAMILY_3330, 8, 8, " - KVL3330vBSeries"},
      {FAMILY_3330, 8, 14, " - KVL3330vBSeries"},
      {FAMILY_3330, 9, 14, " - KVL3330AMvB"},
      {FAMILY_3330, 9, 13, " - KVL3340vB"},
      {FAMILY_3330, 9, 15, " - KVL3330ADvB"},
      {FAMILY_3330, 9, 12, " - KVL3330vC"},
      {FAMILY_3330, 9, 9, " - KVL3330vC"},
      {FAMILY_3330, 10, 18, " - KVL3330BvA"},
      {FAMILY_3330, 11, 18, " - KVL3330BM"},
      {FAMILY_3330, 11, 19, " - KVL3330BDvA"},
      {FAMILY_3330, 11, 20, " - KVL3330BHvA"},
      {FAMILY_3330, 11, 21, " - KVL3330BND"},
      {FAMILY_3330, 11, 22, " - KVL3380vA"},
      {FAMILY_3330, 11, 23, " - KVL3380AHvA"},
      {FAMILY_3330, 11, 24, " - KVL3380vASeries"},
      {FAMILY_3330, 11, 25, " - KVL3340BvB"},
      {FAMILY_3330, 11, 17, " - KVL3330BvB"},
      {FAMILY_3330, 11, 9, " - KVL3330BvB"},
      {FAMILY_3330, 5, 0, " - KVL3330BvB"},
      {FAMILY_3360, 14, 28, " - J2500U"},
      {FAMILY_3360, 13, 29, " - KVL3360AG"},
      {FAMILY_3360, 14, 27, " - KVL3360"},
      {FAMILY_3360, 3, 0, " - KVL3360"},
      {0, 7, 7, ""},
      {32, 9, 12, ""},
      {FAMILY_3330 | FAMILY_3320, 7, 7, ""},
  };
  for (const Case& c : cases) {
    Adapter adapter = MakeAdapter("x");
    adapter.Family = c.family;
    adapter.IcCode = c.icCode;
    adapter.ProductIndex = c.product;
    adapter.ChipPackagingVer = 0x4;
    // Including the packaging column pins the end of the name, so " - KVL3330BM" cannot pass for a
    // longer name. For an empty name it proves that the line starts with the packaging version.
    std::string expected = std::string(c.name) + " - 04 - ";
    std::string details = Details(adapter);
    EXPECT_TRUE(details.starts_with(expected))
        << c.family << "/" << c.icCode << "/" << c.product << ": " << details;
  }
}

TEST_F(ListingTest, LotCodeOnlyForChipsThatCarryOne) {
  struct Case {
    int32_t icCode;
    const char* shown;
  };
  // Covers both ends of the range, 8 and 14, their neighbours 7 and 15, and the gap at 12 with a
  // code on each side of it.
  const Case cases[] = {
      {7, " - N/A - "},       {8, " - AC EG IK - "},  {11, " - AC EG IK - "}, {12, " - N/A - "},
      {13, " - AC EG IK - "}, {14, " - AC EG IK - "}, {15, " - N/A - "},      {0, " - N/A - "},
  };
  for (const Case& c : cases) {
    Adapter adapter = MakeAdapter("x");
    adapter.IcCode = c.icCode;
    std::memcpy(adapter.LotCode.data(), "ABCDEFGHIJKL", 12);
    std::string details = Details(adapter);
    // The packaging version in front and the separator behind tie the match to the lot code
    // column.
    EXPECT_NE(details.find(std::string(" - 05") + c.shown), std::string::npos)
        << c.icCode << ": " << details;
  }
}

TEST_F(ListingTest, DescriptionFillingItsWholeFieldIsNotOverread) {
  Adapter adapter = MakeAdapter("");
  // Fills the field to its last byte and leaves no terminating zero, so only the field's size can
  // stop the output, after 200 characters.
  std::memset(adapter.Device.Description, 'D', sizeof adapter.Device.Description);
  StdoutCapture capture;
  PrintAdapterLine(context_.get(), adapter, 0x1F);
  EXPECT_EQ(capture.Text(), "#1F " + std::string(200, 'D') + " (02:C5:A1:36:00:01)");
}

// One row of the refusal table: the fields set on the middle adapter, the option, and the outcome.
// An expected value of 0 means the adapter is accepted and the listing goes on.
struct RefusalCase {
  const char* name;
  uint16_t deviceKind;
  uint32_t unknownChip;
  uint32_t unsupportedRev;
  uint32_t newChip;
  uint32_t expected;
  const char* console;  // after the header and the adapter before it
};

// GoogleTest finds this function through the parameter's namespace and prints the row's name in a
// failure message instead of its raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class ListingRefusal : public ListingTest, public ::testing::WithParamInterface<RefusalCase> {};

// Puts the case between two good adapters: the first must be listed in full, and the third must
// appear only if the second was accepted. The refused adapter's slot has to hold the returned
// code, and its neighbours' slots stay 0.
TEST_P(ListingRefusal, FirstRefusedAdapterEndsTheListing) {
  const RefusalCase& c = GetParam();
  context_->Flags.NewChip = c.newChip;
  context_->Adapters[0] = MakeAdapter("good");
  Adapter refused = MakeAdapter("odd");
  refused.Device.DeviceKind = c.deviceKind;
  refused.UnknownChip = c.unknownChip;
  refused.UnsupportedRev = c.unsupportedRev;
  context_->Adapters[1] = refused;
  context_->Adapters[2] = MakeAdapter("never listed");

  EXPECT_EQ(List(3), c.expected);
  std::string good = "#00 good (02:C5:A1:36:00:01) - KVL3330vA - 05 - N/A - 0003 - 0001 - 10\n";
  EXPECT_EQ(console_, kHeader + good + c.console);
  EXPECT_EQ(Log(), console_);
  EXPECT_EQ(context_->Results[0], 0);
  EXPECT_EQ(context_->Results[1], static_cast<int32_t>(c.expected));
  EXPECT_EQ(context_->Results[2], 0);
}

// The rows with kind 2 get past the device check, and the chip flags then decide. In the last row
// both flags are set but the option lifts them, so the listing reaches the third adapter and
// returns 0.
const RefusalCase kRefusals[] = {
    {"OtherDeviceKind", 1, 0, 0, 0, 29, " - Not support this NIC type!!!\n\n"},
    {"OtherKindEvenWithNewChip", 0, 0, 0, 1, 29, " - Not support this NIC type!!!\n\n"},
    {"UnknownChip", 2, 1, 0, 0, 19,
     "#01 odd (02:C5:A1:36:00:01) - Not Support This Adapter!!!\n\n"},
    {"UnsupportedRevision", 2, 0, 1, 0, 19,
     "#01 odd (02:C5:A1:36:00:01) - Not Support This Adapter!!!\n\n"},
    {"UnknownChipWithNewChip", 2, 1, 1, 1, 0,
     "#01 odd (02:C5:A1:36:00:01) - KVL3330vA - 05 - N/A - 0003 - 0001 - 10\n"
     "#02 never listed (02:C5:A1:36:00:01) - KVL3330vA - 05 - N/A - 0003 - 0001 - 10\n\n"},
};

// GoogleTest builds test names from these strings, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ListingRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListingTest, RefusalPrintsItsResultLineUnderLog) {
  struct Case {
    uint16_t deviceKind;
    uint32_t unknownChip;
    const char* tail;
  };
  // Both tails end in a blank line. A code with a result text gets one more line between the
  // message and that blank line, and 29 gets none.
  const Case cases[] = {
      {2, 1,
       " - Not Support This Adapter!!!\nError (E_PG_NOT_SUPPORT_NIC): NIC Adapter not support\n\n"},
      {5, 0, " - Not support this NIC type!!!\n\n"},  // 29 has no result text
  };
  for (const Case& c : cases) {
    // Empties the log for each case. Rewinding comes along with the truncation because the stream
    // would otherwise go on writing at its old offset and leave a gap of zero bytes at the front.
    std::rewind(log_);
    ASSERT_EQ(ftruncate(fileno(log_), 0), 0);
    context_->LogResult = 1;
    // The listing stores codes but does not reset a slot, so the previous case's code is cleared
    // here.
    context_->Results[0] = 0;
    Adapter adapter = MakeAdapter("odd");
    adapter.Device.DeviceKind = c.deviceKind;
    adapter.UnknownChip = c.unknownChip;
    context_->Adapters[0] = adapter;
    EXPECT_NE(List(1), 0u);
    EXPECT_TRUE(console_.ends_with(c.tail)) << console_;
    EXPECT_TRUE(Log().ends_with(c.tail)) << Log();
  }
}

// The adapter itself passes both checks, so the refusal comes from the slot alone, and the code
// must come back as it was rather than as 19.
TEST_F(ListingTest, ResultAlreadyFailedRefusesTheAdapterWithItsCode) {
  context_->Adapters[0] = MakeAdapter("failed before");
  context_->Results[0] = E_PG_CHIP_NOT_TESTED;
  EXPECT_EQ(List(1), uint32_t{E_PG_CHIP_NOT_TESTED});
  EXPECT_TRUE(console_.ends_with(" - Not Support This Adapter!!!\n\n")) << console_;
}

// With the info level off, an accepted adapter leaves only the closing line end. A refusal still
// shows its message, but without the adapter line that would normally stand before it.
TEST_F(ListingTest, QuietRunShowsOnlyRefusals) {
  context_->DbgMsgLevel = DBG_NOTICE;
  context_->Adapters[0] = MakeAdapter("good");
  EXPECT_EQ(List(1), 0u);
  EXPECT_EQ(console_, "\n");

  Adapter odd = MakeAdapter("odd");
  odd.UnsupportedRev = 1;
  context_->Adapters[0] = odd;
  EXPECT_EQ(List(1), uint32_t{E_PG_NOT_SUPPORT_NIC});
  EXPECT_EQ(console_, " - Not Support This Adapter!!!\n\n");
}

}  // namespace KV_UNITY_ID
