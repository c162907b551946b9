/*
 * Runs the EEPROM record and marker writers against a test NIC holding a 93C46 image and checks
 * result codes, log text and stored bytes. The parameterised suite loads starting content, enables
 * access, applies one or more writers, disables access and compares the whole 128-byte image, so
 * damage to the header or the unused tail shows up as well as a wrong record. The remaining tests
 * take one failure or marker at a time.
 */
#include "patch/eeprom/eeprom_record_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_config.h"
#include "patch/eeprom/eeprom_markers.h"
#include "tests/support/eeprom_test_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// A 93C46 image: identification code and node ID, then `records` from byte 8, then 0xFF.
Bytes Content(const Bytes& records, size_t size = 128) {
  // The 0xFF fill is what ends the used content: n record bytes put the end at byte 8 + n, where
  // an appended record begins unless its kind needs alignment.
  Bytes bytes(size, 0xFF);
  const Bytes head = {0x29, 0x81, 0x02, 0x4B, 0x00, 0x00, 0x00, 0x07};
  std::copy(head.begin(), head.end(), bytes.begin());
  std::copy(records.begin(), records.end(), bytes.begin() + 8);
  return bytes;
}

using Writer = std::function<uint32_t(IoRequest*, Adapter*)>;

// The data is captured by value because the lambda runs after the argument is gone. The length
// narrows to 8 bits, which still passes 33 unchanged, so the refusal of that length comes from the
// writer.
Writer Pla(uint16_t address, Bytes data) {
  return [address, data](IoRequest* c, Adapter* a) {
    return EepromWritePLA(c, a, address, static_cast<uint8_t>(data.size()), data.data());
  };
}
// Two data bytes 0x34, 0x12 for 0xC050 are expected in the part as 0x41, 0xC0, 0x50, 0x34, 0x12:
// 0x40 plus length less one, the address high byte first, then the data in the order given.
Writer Usb(uint16_t address, Bytes data) {
  return [address, data](IoRequest* c, Adapter* a) {
    return EepromWriteUSB(c, a, address, static_cast<uint8_t>(data.size()), data.data());
  };
}

struct WriteCase {
  // Becomes the test's name suffix, so it must be unique in the suite and use letters and digits.
  const char* name;
  const char* spec;
  Bytes records;  // content before
  std::vector<Writer> writes;
  uint32_t result;  // of the last write
  Bytes after;      // records after (from byte 8)
};

class RecordWriters : public ::testing::TestWithParam<WriteCase> {};

TEST_P(RecordWriters, PlaceTheirRecordsWordAligned) {
  const WriteCase& c = GetParam();
  EepromNic nic(c.spec);
  const bool family3320 = nic.adapter()->Family == FAMILY_3320;
  nic.UseType(EEPROM_93C46, 128);
  nic.SetImage(Content(c.records));
  uint32_t result = 0;
  {
    StdoutCapture console;
    EepromConfigEnable(nic.context(), nic.adapter());
    for (const Writer& write : c.writes) {
      // Overwritten on each pass, so a failure of an earlier writer shows through the image and
      // not through the result.
      result = write(nic.context(), nic.adapter());
    }
    EepromConfigDisable(nic.context(), nic.adapter());
  }
  EXPECT_EQ(result, c.result);
  // Both sides cover all 128 bytes. In the 3320 case the content ends at 0x2E and the record is
  // expected at 0x30 with zeros between, while the same content on a KVL3330vA keeps 0x2E; the
  // failure text names the family because the expected place depends on it.
  EXPECT_EQ(nic.Image(), Content(c.after)) << (family3320 ? "3320" : "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Eeprom, RecordWriters, ::testing::Values(
    WriteCase{"PlaAtAnOddEndKeepsTheByteBefore", "chip=KVL3330vA,eeprom=93c46",
              {0x20, 0xE8, 0x00, 0x01, 0x00},
              {Pla(0xE900, {0xA1, 0xA2, 0xA3})}, 0,
              {0x20, 0xE8, 0x00, 0x01, 0x00, 0x22, 0xE9, 0x00, 0xA1, 0xA2, 0xA3}},
    WriteCase{"SameUsbAddressAndLengthIsOverwrittenInPlace", "chip=KVL3330vA,eeprom=93c46",
              {0x41, 0xC0, 0x50, 0x7E, 0x3A, 0x20, 0xE8, 0x18, 0x01},
              {Usb(0xC050, {0x34, 0x12})}, 0,
              {0x41, 0xC0, 0x50, 0x34, 0x12, 0x20, 0xE8, 0x18, 0x01}},
    WriteCase{"OtherUsbLengthIsAppended", "chip=KVL3330vA,eeprom=93c46",
              {0x41, 0xC0, 0x50, 0x7E, 0x3A},
              {Usb(0xC050, {0x34})}, 0,
              {0x41, 0xC0, 0x50, 0x7E, 0x3A, 0x40, 0xC0, 0x50, 0x34}},
    WriteCase{"MailboxRecordsAreAlwaysAppended", "chip=KVL3330vA,eeprom=93c46", {},
              {Pla(0xEA08, {1, 2, 3, 4, 0x50, 0xC0, 0x83, 0}),
               Pla(0xEA08, {5, 6, 7, 8, 0x50, 0xC0, 0x8C, 0})}, 0,
              {0x27, 0xEA, 0x08, 1, 2, 3, 4, 0x50, 0xC0, 0x83, 0,
               0x27, 0xEA, 0x08, 5, 6, 7, 8, 0x50, 0xC0, 0x8C, 0}},
    WriteCase{"GphyReplacesTheRecordOfItsRegister", "chip=KVL3330vA,eeprom=93c46",
              {0x80, 0xA4, 0x08, 0x01, 0xE1},
              {[](IoRequest* c, Adapter* a) { return EepromWriteGPHY(c, a, 0xA408, 0x0DE1); }}, 0,
              {0x80, 0xA4, 0x08, 0x0D, 0xE1}},
    WriteCase{"SwDefinedIsAppendedValueLowByteFirst", "chip=KVL3330vA,eeprom=93c46",
              {0xC3, 0x00, 0x11, 0x22},
              {[](IoRequest* c, Adapter* a) { return EepromWriteSWDef(c, a, 3, 0x4433); }}, 0,
              {0xC3, 0x00, 0x11, 0x22, 0xC3, 0x00, 0x33, 0x44}},
    WriteCase{"Uphy30", "chip=KVL3330vA,eeprom=93c46", {},
              {[](IoRequest* c, Adapter* a) { return EepromWriteUPHY30(c, a, 0x1C, 0xABCD); }}, 0,
              {0x60, 0x1C, 0xAB, 0xCD}},
    WriteCase{"Uphy20On3320StartsOnASixteenByteLine", "chip=KVL3320BN,eeprom=93c46",
              Bytes(0x2E - 8, 0x00),
              {[](IoRequest* c, Adapter* a) { return EepromWriteUPHY20(c, a, 0x05, 0x77); }}, 0,
              [] { Bytes b(0x30 - 8, 0x00); b.push_back(0xA5); b.push_back(0x77); return b; }()},
    WriteCase{"Uphy20ElsewhereIsNotAligned", "chip=KVL3330vA,eeprom=93c46",
              Bytes(0x2E - 8, 0x00),
              {[](IoRequest* c, Adapter* a) { return EepromWriteUPHY20(c, a, 0x05, 0x77); }}, 0,
              [] { Bytes b(0x2E - 8, 0x00); b.push_back(0xA5); b.push_back(0x77); return b; }()},
    WriteCase{"DashOcpWithSeventeenBytesIsRefused", "chip=KVL3360,eeprom=93c46", {},
              {[](IoRequest* c, Adapter* a) {
                 // Header 0xE1 in the next case stands for two bytes, 0xE0 plus length less one;
                 // 17 bytes would carry into the upper digit and give 0xF0.
                 const Bytes data(17, 0x11);
                 return EepromWriteDashOcp(c, a, 0x00E01234, 17, data.data());
               }}, kWriterRefused, {}},
    WriteCase{"DashOcp", "chip=KVL3360,eeprom=93c46", {},
              {[](IoRequest* c, Adapter* a) {
                 const Bytes data = {0x11, 0x22};
                 return EepromWriteDashOcp(c, a, 0x00E01234, 2, data.data());
               }}, 0,
              {0xE1, 0x00, 0xE0, 0x12, 0x34, 0x11, 0x22}},
    WriteCase{"PlaOfThirtyThreeBytesIsRefused", "chip=KVL3330vA,eeprom=93c46", {},
              {Pla(0xE000, Bytes(33, 0x01))}, kWriterRefused, {}},
    WriteCase{"ContentAlreadyFull", "chip=KVL3330vA,eeprom=93c46", Bytes(122 - 8 + 1, 0x00),
              {Usb(0xC050, {0x34, 0x12})}, E_PG_EEPROM_FULL, Bytes(122 - 8 + 1, 0x00)},
    WriteCase{"RecordWouldCoverTheLimitByte", "chip=KVL3330vA,eeprom=93c46", Bytes(110, 0x00),
              {Usb(0xC050, {0x34, 0x12})}, E_PG_EEPROM_FULL, Bytes(110, 0x00)},
    WriteCase{"RecordEndingJustBeforeTheLimitByte", "chip=KVL3330vA,eeprom=93c46",
              Bytes(109, 0x00), {Usb(0xC050, {0x34, 0x12})}, 0,
              [] { Bytes b(109, 0x00); for (uint8_t x : {0x41, 0xC0, 0x50, 0x34, 0x12}) b.push_back(x); return b; }()}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });
// clang-format on

TEST(RecordWriter, FullAndWriteFailuresSayWhich) {
  struct Case {
    const char* name;
    size_t fillers;
    const char* fault;
    uint32_t result;
    const char* text;
  };
  // With 115 fillers, bytes 8 to 122 are taken and no end is found before the limit. With 110 the
  // end is at 118, and a 5-byte record would cover 118 to 122, the limit byte included. With none
  // the record occupies bytes 8 to 12, so its last byte falls in word 6, the faulted one.
  const Case cases[] = {
      {"full before", 115, nullptr, E_PG_EEPROM_FULL, "Wr USB Eeprom is full!!!\n"},
      {"does not fit", 110, nullptr, E_PG_EEPROM_FULL, "Wr USB 2 Eeprom is full!!!\n"},
      {"word will not take", 0, "eeprom-wrong,word=6,count=ever", E_PG_EEPROM_WRITE,
       "EepromWriteUSB write data error!!!\n"},
  };
  for (const Case& c : cases) {
    EepromNic nic("chip=KVL3330vA,eeprom=93c46");
    nic.UseType(EEPROM_93C46, 128);
    nic.SetImage(Content(Bytes(c.fillers, 0x00)));
    if (c.fault != nullptr) {
      nic.AddFault(c.fault);
    }
    const uint8_t data[2] = {0x34, 0x12};
    uint32_t result = 0;
    {
      StdoutCapture console;
      EepromConfigEnable(nic.context(), nic.adapter());
      result = EepromWriteUSB(nic.context(), nic.adapter(), 0xC050, 2, data);
    }
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_NE(nic.Log().find(c.text), std::string::npos) << c.name;
  }
}

// The refusal has to come before any write: the image stays as loaded, and the result is
// kWriterRefused, not an EEPROM error code.
TEST(RecordWriter, ChipWithoutEepromSupportRefuses) {
  EepromNic nic("chip=KVL3330vA,eeprom=93c46");
  nic.UseType(EEPROM_93C46, 128);
  nic.context()->Eeprom.HwSuppEeprom = 0;
  nic.SetImage(Content({}));
  StdoutCapture console;
  EXPECT_EQ(EepromWriteGPHY(nic.context(), nic.adapter(), 0xA408, 1), kWriterRefused);
  EXPECT_EQ(nic.Image(), Content({}));
}

// Byte 9 is the upper half of word 4 and byte 12 the lower half of word 6, so the two markers
// cover both halves. The neighbours 0x20 at byte 8 and 0x38 at byte 13 have to survive the word
// writes.
TEST(EepromMarkers, SetOneByteAndKeepTheOtherOfItsWord) {
  EepromNic nic("chip=KVL3330vA,eeprom=93c46");
  nic.UseType(EEPROM_93C46, 128);
  nic.SetImage(Content({0x20, 0xE8, 0x00, 0x01, 0x37, 0x38}));
  StdoutCapture console;
  EepromConfigEnable(nic.context(), nic.adapter());
  ASSERT_EQ(EepromWriteInvalidCommand(nic.context(), nic.adapter(), 9), 0u);
  ASSERT_EQ(EepromWriteEndOfAutoload(nic.context(), nic.adapter(), 12), 0u);
  EXPECT_EQ(nic.Image(), Content({0x20, 0x00, 0x00, 0x01, 0xFF, 0x38}));
  const uint8_t id[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  ASSERT_EQ(EepromWriteNODEID(nic.context(), nic.adapter(), 6, id), 0u);
  const Bytes image = nic.Image();
  // The node ID fills bytes 2 to 7, words 1 to 3, in the order given, behind the identification
  // code in word 0.
  EXPECT_EQ(Bytes(image.begin() + 2, image.begin() + 8), Bytes(id, id + 6));
  EXPECT_EQ(nic.context()->Eeprom.NodeIdWritten, 1u);
}

// Word 2 holds bytes 4 and 5, the middle of the node ID, so the fault hits partway through.
// NodeIdWritten must stay 0 for an address that was not stored whole.
TEST(EepromMarkers, NodeIdThatWillNotTakeIsReported) {
  EepromNic nic("chip=KVL3330vA,eeprom=93c46");
  nic.UseType(EEPROM_93C46, 128);
  nic.AddFault("eeprom-lost,word=2,count=ever");
  StdoutCapture console;
  EepromConfigEnable(nic.context(), nic.adapter());
  const uint8_t id[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  EXPECT_EQ(EepromWriteNODEID(nic.context(), nic.adapter(), 6, id), E_PG_EEPROM_WRITE);
  EXPECT_NE(nic.Log().find("EepromWriteNODEID write data error!!!\n"), std::string::npos);
  EXPECT_EQ(nic.context()->Eeprom.NodeIdWritten, 0u);
}

}  // namespace KV_UNITY_ID
