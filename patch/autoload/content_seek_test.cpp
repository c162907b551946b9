/*
 * Exercises SeekRecord on small content images built in memory. All tests but the last are tables
 * for RunCases: a case builds its content, marks the positions that matter and names the expected
 * answer, which RunCases turns back into a position. The tables go from plain matching to
 * superseded records, missing end bytes, failed reads and start hints. The last test counts reads
 * instead.
 */
#include "patch/autoload/content_seek.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/content_test_support.h"

namespace KV_UNITY_ID {

// An EEPROM-like area: records from 8, limit byte 122, 128 bytes in all.
constexpr ContentArea kArea{8, 122};
// Lies outside kArea, whose last position is 122, so it cannot be mistaken for a record or an end
// byte. RunCases also uses it as the image size.
constexpr uint32_t kNotFound = 128;

constexpr uint8_t kD1[] = {0x11, 0x22};
constexpr uint8_t kD2[] = {0x33, 0x44};
constexpr uint8_t kOne[] = {0x01};
constexpr uint8_t kOneTwo[] = {0x01, 0x02};
constexpr uint8_t kThree[] = {0x03};
constexpr uint8_t kAbcdMemory[] = {0xCD, 0xAB};  // 0xABCD low byte first
constexpr uint8_t kAbcdStored[] = {0xAB, 0xCD};
constexpr uint8_t k4be4Memory[] = {0xE4, 0x4B};
constexpr uint8_t k1c[] = {0x1C};
constexpr uint8_t k1cPlus[] = {0x1C, 0x55};
constexpr uint8_t k1d[] = {0x1D};
constexpr uint8_t kFfFf[] = {0xFF, 0xFF};

// Positions a case's content marks: two records and the end of content.
struct Marks {
  // Zero means not marked. Content starts at 8, so a case that expects A or B without marking it
  // fails.
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t end = 0;
};

// The order must match the `expected` array in RunCases, which is indexed by the enum's value.
enum class Answer { A, B, End, NotFound };

struct Case {
  const char* name;
  std::function<void(ContentImage&, Marks&)> build;
  SeekQuery query;
  Answer answer;
  // Cases are filled in by position, so the trailing numbers in a table are otpVer and then start:
  // `1, 13` means format 1 with a start hint of 13.
  uint8_t otpVer = 1;
  uint32_t start = kArea.first;
};

// Takes the length from the data, so the two agree. The query keeps only a pointer, so the bytes
// must outlive the seek; the arrays above have static storage.
SeekQuery Query(RecordKind kind, uint32_t address, std::span<const uint8_t> data) {
  return {kind, address, data.data(), static_cast<uint8_t>(data.size())};
}

SeekQuery Query(RecordKind kind, uint32_t address, uint8_t length) {
  return {kind, address, nullptr, length};
}

// Fillers from the cursor up to and including the limit byte: no end in the area.
void FillToLimit(ContentImage& image) {
  // With the cursor at 8 this writes 122 + 1 - 8 = 115 fillers, positions 8 to 122. The cursor
  // must not be past 123, or the unsigned subtraction wraps.
  image.Fill(0x00, kArea.last + 1 - image.Cursor());
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContentImage image(kNotFound, kArea.first);
    Marks marks;
    c.build(image, marks);
    // Unless a case marks its own end, the end is the cursor after building: the first byte behind
    // the content, which reads as 0xFF and so ends the walk.
    if (marks.end == 0) {
      marks.end = image.Cursor();
    }
    const uint32_t expected[] = {marks.a, marks.b, marks.end, kNotFound};
    EXPECT_EQ(SeekRecord(c.query, kArea, kNotFound, c.start, c.otpVer, image.Reader()),
              expected[static_cast<int>(c.answer)]);
  }
}

// kEndOfContentQuery cannot match a record: the walk stops at an end byte before it calls the
// visitor, so the kind asked for does not reach CompareRecord. The answer is the end byte's
// position or kNotFound.
TEST(SeekRecord, EndOfContent) {
  RunCases({
      {"empty content", [](ContentImage&, Marks&) {}, kEndOfContentQuery, Answer::End},
      {"fillers between records are stepped over",
       [](ContentImage& image, Marks&) {
         image.Put(EncodePlaRecord(0xE818, kOneTwo));
         image.Fill(0x00, 5);
         image.Put(EncodeUsbRecord(0xC000, kD1));
       },
       kEndOfContentQuery, Answer::End},
      {"0xFF inside a record's data is no end",
       [](ContentImage& image, Marks&) { image.Put(EncodeUsbRecord(0xC000, kFfFf)); },
       kEndOfContentQuery, Answer::End},
      {"no end byte up to the limit", [](ContentImage& image, Marks&) { FillToLimit(image); },
       kEndOfContentQuery, Answer::NotFound},
  });
}

TEST(SeekRecord, AddressAndLength) {
  RunCases({
      {"found behind fillers",
       [](ContentImage& image, Marks& m) {
         image.Fill(0x00, 4);
         m.a = image.Put(EncodeUsbRecord(0xC000, kD1));
       },
       Query(RecordKind::UsbAccess, 0xC000, 2), Answer::A},
      {"same PLA address, other lengths: length 2",
       [](ContentImage& image, Marks& m) {
         // Has the asked address but length 1, so it is passed over as another record and B
         // becomes the match.
         m.a = image.Put(EncodePlaRecord(0xC000, kOne));
         m.b = image.Put(EncodePlaRecord(0xC000, kOneTwo));
       },
       Query(RecordKind::PlaAccess, 0xC000, 2), Answer::B},
      {"same PLA address, other lengths: length 1",
       [](ContentImage& image, Marks& m) {
         m.a = image.Put(EncodePlaRecord(0xC000, kOne));
         m.b = image.Put(EncodePlaRecord(0xC000, kOneTwo));
       },
       Query(RecordKind::PlaAccess, 0xC000, 1), Answer::A},
      {"same PLA address, no record of length 3",
       [](ContentImage& image, Marks& m) {
         m.a = image.Put(EncodePlaRecord(0xC000, kOne));
         m.b = image.Put(EncodePlaRecord(0xC000, kOneTwo));
       },
       Query(RecordKind::PlaAccess, 0xC000, 3), Answer::End},
      {"PLA address read big-endian",
       [](ContentImage& image, Marks&) { image.Put(EncodePlaRecord(0xE818, kOne)); },
       Query(RecordKind::PlaAccess, 0x18E8, 1), Answer::End},
      {"PLA and USB records of one address are different records",
       [](ContentImage& image, Marks& m) {
         image.Put(EncodePlaRecord(0xC000, kOne));
         m.a = image.Put(EncodeUsbRecord(0xC000, kOne));
       },
       Query(RecordKind::UsbAccess, 0xC000, 1), Answer::A},
      {"0x60 is UPHY 3.0",
       [](ContentImage& image, Marks& m) { m.a = image.Put(EncodeUphy30Record(0x30, 0x4BE4)); },
       Query(RecordKind::Uphy30Access, 0x30, 2), Answer::A},
      {"0x60 is not GPHY",
       [](ContentImage& image, Marks&) { image.Put(EncodeUphy30Record(0x30, 0x4BE4)); },
       Query(RecordKind::GphyAccess, 0x30, 2), Answer::End},
      {"0x80 is GPHY",
       [](ContentImage& image, Marks& m) { m.a = image.Put(EncodeGphyRecord(0x0030, 0x1234)); },
       Query(RecordKind::GphyAccess, 0x30, 2), Answer::A},
      {"0x80 is not UPHY 3.0",
       [](ContentImage& image, Marks&) { image.Put(EncodeGphyRecord(0x0030, 0x1234)); },
       Query(RecordKind::Uphy30Access, 0x30, 2), Answer::End},
      {"GPHY length is not compared",
       [](ContentImage& image, Marks& m) { m.a = image.Put(EncodeGphyRecord(0x0030, 0x1234)); },
       Query(RecordKind::GphyAccess, 0x30, 7), Answer::A},
      {"UPHY 2.0 register number",
       [](ContentImage& image, Marks& m) {
         image.Put(EncodeUphy20Record(6, 0x1C));
         m.a = image.Put(EncodeUphy20Record(5, 0x1C));
       },
       Query(RecordKind::Uphy20Access, 5, 2), Answer::A},
      {"UPHY 2.0 other register",
       [](ContentImage& image, Marks&) { image.Put(EncodeUphy20Record(5, 0x1C)); },
       Query(RecordKind::Uphy20Access, 7, 2), Answer::End},
      {"SW-defined records never match",
       [](ContentImage& image, Marks&) { image.Put(EncodeSwDefinedRecord(3, 0x1234)); },
       Query(RecordKind::SwDefinedAccess, 3, 2), Answer::End},
      {"DASH OCP address and length",
       [](ContentImage& image, Marks& m) {
         // The trailing 2 in this case selects record format 2, on which these type bytes are DASH
         // OCP records. This first record differs from the query in length only.
         image.Put(EncodeDashOcpRecord(0x00E00010, kOne));
         m.a = image.Put(EncodeDashOcpRecord(0x00E00010, kOneTwo));
       },
       Query(RecordKind::DashOcpAccessV2, 0x00E00010, 2), Answer::A, 2},
      {"DASH OCP type bytes are unknown on format 1",
       [](ContentImage& image, Marks&) {
         // On format 1 the type byte counts as one unknown byte, so the walk goes on into the
         // address and data bytes as if they were type bytes. The values used here bring it
         // exactly to the cursor, where the end byte is.
         image.Put(EncodeDashOcpRecord(0x00000001, std::vector<uint8_t>{0x00}));
       },
       Query(RecordKind::DashOcpAccessV2, 0x00000001, 1), Answer::End, 1},
  });
}

TEST(SeekRecord, WithDataTheLastRecordOfAnAddressDecides) {
  // A USB record here has 3 bytes before its 2 data bytes, so A lies at 8, B at 13 and the end at
  // 18. Asking for kD1 matches A, then B's other data cancels the match, so the answer is 18, not
  // 8.
  auto twoUsb = [](ContentImage& image, Marks& m) {
    m.a = image.Put(EncodeUsbRecord(0xC000, kD1));
    m.b = image.Put(EncodeUsbRecord(0xC000, kD2));
  };
  // UPHY 2.0 records have one data byte. k1cPlus asks for two, 1C 55, but only min(2, 1) = 1 byte
  // is compared, so the record matches. In the SW-defined case 0x2211 is 11 22 low byte first, the
  // same as kD1, and the kind alone still rules it out.
  RunCases({
      {"first record's data: superseded", twoUsb, Query(RecordKind::UsbAccess, 0xC000, kD1),
       Answer::End},
      {"second record's data", twoUsb, Query(RecordKind::UsbAccess, 0xC000, kD2), Answer::B},
      {"without data the last record of the address", twoUsb,
       Query(RecordKind::UsbAccess, 0xC000, 2), Answer::B},
      {"matched, superseded, matched again",
       [](ContentImage& image, Marks& m) {
         image.Put(EncodeUsbRecord(0xC000, kD1));
         image.Put(EncodeUsbRecord(0xC000, kD2));
         m.b = image.Put(EncodeUsbRecord(0xC000, kD1));
       },
       Query(RecordKind::UsbAccess, 0xC000, kD1), Answer::B},
      {"another address does not cancel a match",
       [](ContentImage& image, Marks& m) {
         m.a = image.Put(EncodeUsbRecord(0xC000, kD1));
         image.Put(EncodeUsbRecord(0xC002, kD2));
       },
       Query(RecordKind::UsbAccess, 0xC000, kD1), Answer::A},
      {"another length does not cancel a match",
       [](ContentImage& image, Marks& m) {
         m.a = image.Put(EncodeUsbRecord(0xC000, kOneTwo));
         // One data byte against an asked length of two: the length test fails before data is
         // compared, so the match stays.
         image.Put(EncodeUsbRecord(0xC000, kThree));
       },
       Query(RecordKind::UsbAccess, 0xC000, kOneTwo), Answer::A},
      {"GPHY value compared in memory order",
       [](ContentImage& image, Marks& m) { m.a = image.Put(EncodeGphyRecord(0x0010, 0xABCD)); },
       Query(RecordKind::GphyAccess, 0x10, kAbcdMemory), Answer::A},
      {"GPHY value in stored order is another value",
       [](ContentImage& image, Marks&) { image.Put(EncodeGphyRecord(0x0010, 0xABCD)); },
       Query(RecordKind::GphyAccess, 0x10, kAbcdStored), Answer::End},
      {"UPHY 3.0 value compared in memory order",
       [](ContentImage& image, Marks& m) { m.a = image.Put(EncodeUphy30Record(0x30, 0x4BE4)); },
       Query(RecordKind::Uphy30Access, 0x30, k4be4Memory), Answer::A},
      {"UPHY 2.0 value",
       [](ContentImage& image, Marks& m) { m.a = image.Put(EncodeUphy20Record(5, 0x1C)); },
       Query(RecordKind::Uphy20Access, 5, k1c), Answer::A},
      {"UPHY 2.0 compares its one value byte only",
       [](ContentImage& image, Marks& m) { m.a = image.Put(EncodeUphy20Record(5, 0x1C)); },
       Query(RecordKind::Uphy20Access, 5, k1cPlus), Answer::A},
      {"UPHY 2.0 other value",
       [](ContentImage& image, Marks&) { image.Put(EncodeUphy20Record(5, 0x1C)); },
       Query(RecordKind::Uphy20Access, 5, k1d), Answer::End},
      {"SW-defined records never match, data or not",
       [](ContentImage& image, Marks&) { image.Put(EncodeSwDefinedRecord(3, 0x2211)); },
       Query(RecordKind::SwDefinedAccess, 3, kD1), Answer::End},
  });
}

TEST(SeekRecord, NoEndByteAnswersTheLastMatchOrNotFound) {
  RunCases({
      {"no match", [](ContentImage& image, Marks&) { FillToLimit(image); },
       Query(RecordKind::UsbAccess, 0xC000, 2), Answer::NotFound},
      {"a match",
       [](ContentImage& image, Marks& m) {
         m.a = image.Put(EncodeUsbRecord(0xC000, kD1));
         FillToLimit(image);
       },
       Query(RecordKind::UsbAccess, 0xC000, kD1), Answer::A},
      {"a match later cancelled still answers",
       [](ContentImage& image, Marks& m) {
         m.a = image.Put(EncodeUsbRecord(0xC000, kD1));
         // Clears matchStands but not lastMatch. With an end byte behind it this content would
         // answer the end's position; with the area exhausted it answers A.
         image.Put(EncodeUsbRecord(0xC000, kD2));
         FillToLimit(image);
       },
       Query(RecordKind::UsbAccess, 0xC000, kD1), Answer::A},
      {"end query without an end",
       [](ContentImage& image, Marks&) {
         image.Put(EncodeUsbRecord(0xC000, kD1));
         FillToLimit(image);
       },
       kEndOfContentQuery, Answer::NotFound},
  });
}

// A read can fail in two places. On a type byte the walk itself ends with ReadFailed; later in a
// record CompareRecord reports it and the visitor stops the walk. Both lead to lastMatch, so an
// earlier match survives and otherwise kNotFound comes back.
TEST(SeekRecord, AReadFailureEndsTheSeek) {
  RunCases({
      {"before any match",
       [](ContentImage& image, Marks&) {
         image.Put(EncodeUsbRecord(0xC002, kD1));
         image.FailAt(image.Cursor());
         image.Put(EncodeUsbRecord(0xC000, kD1));
       },
       Query(RecordKind::UsbAccess, 0xC000, kD1), Answer::NotFound},
      {"after a match",
       [](ContentImage& image, Marks& m) {
         m.a = image.Put(EncodeUsbRecord(0xC000, kD1));
         image.FailAt(image.Cursor());
         image.Put(EncodeUsbRecord(0xC000, kD2));
       },
       Query(RecordKind::UsbAccess, 0xC000, kD1), Answer::A},
      {"on the address of the record compared",
       [](ContentImage& image, Marks&) {
         uint32_t at = image.Put(EncodeUsbRecord(0xC000, kD1));
         image.FailAt(at + 2);
       },
       Query(RecordKind::UsbAccess, 0xC000, 2), Answer::NotFound},
      {"on the data of the record compared",
       [](ContentImage& image, Marks&) {
         uint32_t at = image.Put(EncodeUsbRecord(0xC000, kD1));
         // Offsets 3 and 4 hold the data, so the address has already matched and one data byte was
         // read. The failure still leaves no match.
         image.FailAt(at + 4);
       },
       Query(RecordKind::UsbAccess, 0xC000, kD1), Answer::NotFound},
      {"end query",
       [](ContentImage& image, Marks&) {
         image.Put(EncodeUsbRecord(0xC000, kD1));
         image.FailAt(image.Cursor());
       },
       kEndOfContentQuery, Answer::NotFound},
  });
}

TEST(SeekRecord, StartHint) {
  // A takes bytes 8 to 12, B 13 to 17, and the end is at 18. The hint 13 used below is therefore
  // B's type byte. A hint has to fall on such a boundary, because the walk takes the byte it
  // starts on as a type byte.
  auto content = [](ContentImage& image, Marks& m) {
    m.a = image.Put(EncodeUsbRecord(0xC000, kD1));  // at the first byte
    m.b = image.Put(EncodeUsbRecord(0xC002, kD2));
  };
  RunCases({
      {"behind the record: not seen", content, Query(RecordKind::UsbAccess, 0xC000, 2), Answer::End,
       1, 13},
      {"strictly inside: walks on from there", content, Query(RecordKind::UsbAccess, 0xC002, 2),
       Answer::B, 1, 13},
      {"equal to the first byte", content, Query(RecordKind::UsbAccess, 0xC000, 2), Answer::A, 1,
       kArea.first},
      {"equal to the limit byte: from the first byte", content,
       Query(RecordKind::UsbAccess, 0xC000, 2), Answer::A, 1, kArea.last},
      {"beyond the area: from the first byte", content, Query(RecordKind::UsbAccess, 0xC000, 2),
       Answer::A, 1, 500},
  });
}

TEST(SeekRecord, ReadsOnlyWhatItCompares) {
  // Records of other kinds are stepped over by their type byte alone; a record of the
  // asked kind at another address is not read past its address.
  ContentImage image(kNotFound, kArea.first);
  image.Put(EncodePlaRecord(0xC000, std::vector<uint8_t>(32, 0x00)));
  image.Put(EncodeUsbRecord(0xC002, kD1));
  uint32_t end = image.Cursor();
  // The query has data, but the addresses differ, so the record's two data bytes stay unread.
  // Reading them as well would make 7 reads instead of 5.
  EXPECT_EQ(SeekRecord(Query(RecordKind::UsbAccess, 0xC000, kD1), kArea, kNotFound, kArea.first, 1,
                       image.Reader()),
            end);
  EXPECT_EQ(image.Reads(), 1u + 3u + 1u);  // PLA type, USB type and address, end byte
}

}  // namespace KV_UNITY_ID
