/*
 * Checks how far the walk goes, what it shows its visitor and how it ends, on images built in
 * memory. The Walk helper runs WalkContent with a visitor that notes positions and kinds, so a
 * test can compare the whole path and not just the outcome. Unwritten image bytes read as 0xFF, so
 * content ends at the cursor unless a test fills the area up to its limit. AreaBefore is checked
 * on its own at the end.
 */
#include "patch/autoload/content_walk.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "tests/support/content_test_support.h"

namespace KV_UNITY_ID {

constexpr ContentArea kArea{8, 122};

struct Met {
  uint32_t position;
  RecordKind kind;
  bool operator==(const Met&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it
// must stay in the namespace of Met.
void PrintTo(const Met& met, std::ostream* out) {
  *out << "{" << met.position << ", kind " << static_cast<int>(met.kind) << "}";
}

// Walks and lists what the visitor met.
std::pair<WalkOutcome, std::vector<Met>> Walk(ContentImage& image, uint8_t otpVer,
                                              uint32_t start = kArea.first,
                                              ContentArea area = kArea) {
  // Filled through the lambda's reference during the walk. The end byte is not listed, since the
  // visitor is not called for it.
  std::vector<Met> met;
  WalkOutcome outcome =
      WalkContent(area, start, otpVer, image.Reader(), [&](uint32_t p, uint8_t, RecordKind k) {
        met.push_back({p, k});
        return VisitStep::Continue;
      });
  return {outcome, met};
}

TEST(WalkContent, EmptyContentEndsAtTheFirstByte) {
  ContentImage image(128, kArea.first);
  auto [outcome, met] = Walk(image, 1);
  EXPECT_EQ(outcome.end, WalkEnd::EndOfAutoload);
  EXPECT_EQ(outcome.position, kArea.first);
  EXPECT_TRUE(met.empty());
}

TEST(WalkContent, StepsOverFillersAndUnknownBytesOneByOne) {
  ContentImage image(128, kArea.first);
  const uint8_t data[] = {0xFF, 0xFF};  // 0xFF inside a record is data, not an end
  uint32_t pla = image.Put(EncodePlaRecord(0xE818, data));
  uint32_t filler = image.Fill(0x00, 3);
  // Not a filler, but it steps by one as well, so the GPHY record directly behind it is still met
  // at its first byte.
  uint32_t unknown = image.Put({0x13});
  uint32_t gphy = image.Put(EncodeGphyRecord(0x0010, 0x1234));
  uint32_t end = image.Cursor();

  auto [outcome, met] = Walk(image, 1);
  EXPECT_EQ(outcome.end, WalkEnd::EndOfAutoload);
  EXPECT_EQ(outcome.position, end);
  const std::vector<Met> expected = {
      {pla, RecordKind::PlaAccess},
      {filler, RecordKind::InvalidCommand},
      {filler + 1, RecordKind::InvalidCommand},
      {filler + 2, RecordKind::InvalidCommand},
      {unknown, RecordKind::Unknown},
      {gphy, RecordKind::GphyAccess},
  };
  EXPECT_EQ(met, expected);
}

TEST(WalkContent, DashTypeBytesDependOnTheRecordFormat) {
  // On format 1 0xE1 is one unknown byte, so the walk looks at every following byte.
  ContentImage image(128, kArea.first);
  const uint8_t data[] = {0x20, 0x00};
  // On format 2 this is one 7-byte record, 8 to 14, with the end at 15. On format 1 the walk steps
  // over E1 at 8 and 00 at 9, takes C0 at 10 as a 4-byte record and meets 00 at 14, so it ends at
  // 15 too.
  image.Put(EncodeDashOcpRecord(0x00C00000, data));  // E1 00 C0 00 00 20 00
  uint32_t end = image.Cursor();

  auto [v2, metV2] = Walk(image, 2);
  EXPECT_EQ(v2.position, end);
  // Must stop the test on failure, since metV2[0] is read next.
  ASSERT_EQ(metV2.size(), 1u);
  EXPECT_EQ(metV2[0].kind, RecordKind::DashOcpAccessV2);

  auto [v1, metV1] = Walk(image, 1);
  EXPECT_EQ(v1.position, end);
  const std::vector<Met> expected = {
      {8, RecordKind::Unknown},
      {9, RecordKind::InvalidCommand},
      {10, RecordKind::SwDefinedAccess},  // C0 00 00 20 read as one record
      {14, RecordKind::InvalidCommand},
  };
  EXPECT_EQ(metV1, expected);
}

TEST(WalkContent, EndsWhereTheAreaOrTheReaderEnds) {
  struct Case {
    const char* name;
    uint32_t failAt;  // 0: no failure
    WalkEnd end;
    uint32_t position;
  };
  // Fillers up to and including the limit byte: no end inside the area.
  const Case cases[] = {
      {"no end byte up to the limit", 0, WalkEnd::AreaExhausted, kArea.last + 1},
      {"read failure on a type byte", 20, WalkEnd::ReadFailed, 20},
      {"read failure on the first byte", 8, WalkEnd::ReadFailed, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentImage image(128, kArea.first);
    // Writes 115 fillers, 8 to 122. Each steps by one, so the walk reaches position 20 exactly and
    // the failure set there falls on a type byte.
    image.Fill(0x00, kArea.last + 1 - kArea.first);
    if (c.failAt != 0) {
      image.FailAt(c.failAt);
    }
    auto [outcome, met] = Walk(image, 1);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.position, c.position);
    // The limit byte 122 may be read, but nothing behind it.
    EXPECT_LE(image.Furthest(), static_cast<int64_t>(kArea.last));
  }
}

TEST(WalkContent, ARecordStartingAtTheLimitIsStillStepped) {
  ContentImage image(128, kArea.first);
  // One filler fewer than a full area: 114 bytes, 8 to 121, which leaves the cursor on the limit
  // byte 122.
  image.Fill(0x00, kArea.last - kArea.first);
  image.Put(EncodeUsbRecord(0xC000, std::vector<uint8_t>{1, 2}));  // at the limit byte
  auto [outcome, met] = Walk(image, 1);
  EXPECT_EQ(outcome.end, WalkEnd::AreaExhausted);
  // The record has one type byte, two address bytes and two data bytes and is stepped over whole,
  // so the walk ends at 122 + 5 = 127 rather than 123.
  EXPECT_EQ(outcome.position, kArea.last + 5);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(met.back(), (Met{kArea.last, RecordKind::UsbAccess}));
}

TEST(WalkContent, StartHintOnlyStrictlyInsideTheArea) {
  ContentImage image(128, kArea.first);
  image.Put({0x00, 0x00});
  image.MoveTo(40);
  image.Put({0x00});
  // Byte 41 onwards is 0xFF; byte 10 is 0xFF too, so where the walk began shows in its end.
  struct Case {
    uint32_t start;
    uint32_t begin;
    uint32_t end;
  };
  const Case cases[] = {
      {kArea.first, kArea.first, 10},  // the first byte itself
      {kArea.last, kArea.first, 10},   // the limit byte
      {kArea.last + 1, kArea.first, 10},
      {0, kArea.first, 10},
      {9, 9, 10},  // strictly inside
      {40, 40, 41},
  };
  for (const Case& c : cases) {
    // Starts 8 and 9 both end at 10, so only this direct check tells them apart. A walk that
    // really began at the limit byte would end at 122, not 10.
    EXPECT_EQ(WalkStart(kArea, c.start), c.begin) << "start " << c.start;
    auto [outcome, met] = Walk(image, 1, c.start);
    EXPECT_EQ(outcome.position, c.end) << "start " << c.start;
  }
}

TEST(WalkContent, TheVisitorCanStopTheWalk) {
  ContentImage image(128, kArea.first);
  image.Put(EncodeUphy20Record(1, 2));
  uint32_t second = image.Put(EncodeUphy20Record(3, 4));
  WalkOutcome outcome =
      WalkContent(kArea, kArea.first, 1, image.Reader(), [&](uint32_t p, uint8_t, RecordKind) {
        return p == second ? VisitStep::Stop : VisitStep::Continue;
      });
  EXPECT_EQ(outcome.end, WalkEnd::Stopped);
  // The position is that of the record the visitor stopped at, not of the byte behind it.
  EXPECT_EQ(outcome.position, second);
}

TEST(WalkContentStepping, TheVisitorSetsHowFarTheWalkStepsOn) {
  // A record voided with two padding bytes behind it: the walk goes on behind the padding,
  // never reading the padding's type bytes.
  ContentImage image(128, kArea.first);
  uint32_t record = image.Put(EncodeUphy20Record(1, 2));
  image.Fill(0x13, 2);  // unknown bytes, were they read as type bytes
  uint32_t next = image.Put(EncodeGphyRecord(0x0010, 0x1234));
  uint32_t end = image.Cursor();
  std::vector<Met> met;
  WalkOutcome outcome =
      WalkContentStepping(kArea, kArea.first, 1, image.Reader(),
                          [&](uint32_t p, uint8_t, RecordKind k, uint32_t& step) {
                            met.push_back({p, k});
                            if (p == record) {
                              EXPECT_EQ(step, 2u);  // comes in as the record's size
                              // The record at 8 has 2 bytes and the padding 2 more, so the step
                              // becomes 12 - 8 = 4. With the incoming 2 the walk would show the
                              // padding at 10 and 11 as unknown bytes.
                              step = next - p;
                            }
                            return VisitStep::Continue;
                          });
  EXPECT_EQ(outcome.end, WalkEnd::EndOfAutoload);
  EXPECT_EQ(outcome.position, end);
  const std::vector<Met> expected = {{record, RecordKind::Uphy20Access},
                                     {next, RecordKind::GphyAccess}};
  EXPECT_EQ(met, expected);
}

TEST(AreaBefore, EndsOneBeforeTheBoundOrIsNone) {
  struct Case {
    uint32_t first;
    uint32_t end;
    std::optional<uint32_t> last;
  };
  // An area holds at least one byte: {8, 9} gives just byte 8 and {8, 8} gives none. {0, 0} must
  // give none too, since end - 1 would wrap around.
  const Case cases[] = {
      {8, 123, 122}, {8, 9, 8}, {8, 8, std::nullopt}, {8, 0, std::nullopt}, {0, 0, std::nullopt}};
  for (const Case& c : cases) {
    const std::optional<ContentArea> area = AreaBefore(c.first, c.end);
    // A mismatch ends the test here, so `*c.last` below is read only when it holds a value.
    ASSERT_EQ(area.has_value(), c.last.has_value()) << c.first << ".." << c.end;
    if (area) {
      EXPECT_EQ(area->first, c.first);
      EXPECT_EQ(area->last, *c.last);
    }
  }
}

}  // namespace KV_UNITY_ID
