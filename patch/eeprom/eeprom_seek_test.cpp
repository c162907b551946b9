#include "patch/eeprom/eeprom_seek.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "patch/base/debug_levels.h"
#include "patch/base/result_codes.h"
#include "tests/support/content_test_support.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

constexpr uint8_t kD1[] = {0x11, 0x22};
constexpr uint8_t kD2[] = {0x33, 0x44};

class EepromSeekTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = CreateIoRequest(nullptr);
    ASSERT_TRUE(context_);
    context_->HwSuppOtpVer = 1;
    UseSize(128);
  }

  // A 93Cxx part of `size` bytes; records from byte 8.
  void UseSize(uint32_t size) {
    context_->Eeprom.EepromSkipByte = 8;
    context_->Eeprom.EepromSize = size;
    context_->Eeprom.EepromLimit = size - 6;
  }

  // A container image: identification code, node ID, then records from byte 8. The image
  // may be larger than the part, as a wrapping word index would make it look.
  static ContentImage Container(size_t imageBytes) {
    ContentImage image(imageBytes, 0);
    image.Put({0x29, 0x81, 0x02, 0xC5, 0xA1, 0x36, 0x00, 0x01});
    return image;
  }

  static EepromByteReader Reader(ContentImage& image) {
    return [&image](uint16_t offset, uint8_t& value) -> uint32_t {
      return image.Read(offset, value) ? PG_SUCCESS : E_PG_EEPROM_READ_FAIL;
    };
  }

  uint16_t Seek(ContentImage& image, RecordKind kind, uint32_t address, const uint8_t* data,
                uint8_t length, uint16_t start = 8) {
    return EepromSeekGphyUphyAndEndOfOtp(context_.get(), &context_->Adapters[0], kind, address,
                                         data, length, start, Reader(image));
  }

  uint16_t End(ContentImage& image) {
    return EepromEndOfContent(context_.get(), &context_->Adapters[0], Reader(image));
  }

  std::unique_ptr<IoRequest> context_;
};

TEST_F(EepromSeekTest, EndOfContent) {
  struct Case {
    const char* name;
    uint32_t size;
    size_t records;  // 5-byte USB records laid out from byte 8
    bool fillToLimit;
    uint32_t end;
  };
  const Case cases[] = {
      {"empty content ends at the first record byte", 128, 0, false, 8},
      {"after the records", 128, 3, false, 8 + 15},
      {"no end byte before the limit: the size", 128, 2, true, 128},
      {"no end byte before the limit of a 93C56: the size", 256, 2, true, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseSize(c.size);
    ContentImage image = Container(c.size);
    for (size_t i = 0; i < c.records; ++i) {
      image.Put(EncodeUsbRecord(static_cast<uint16_t>(0xC000 + 2 * i), kD1));
    }
    if (c.fillToLimit) {
      image.Fill(0x00, context_->Eeprom.EepromLimit + 1 - image.Cursor());
    }
    EXPECT_EQ(End(image), c.end);
  }
}

TEST_F(EepromSeekTest, FindsTheRecordThatDecides) {
  ContentImage image = Container(128);
  uint32_t first = image.Put(EncodeUsbRecord(0xC000, kD1));
  uint32_t second = image.Put(EncodeUsbRecord(0xC000, kD2));
  uint32_t end = image.Cursor();
  EXPECT_EQ(Seek(image, RecordKind::UsbAccess, 0xC000, kD1, 2), end);
  EXPECT_EQ(Seek(image, RecordKind::UsbAccess, 0xC000, kD2, 2), second);
  EXPECT_EQ(Seek(image, RecordKind::UsbAccess, 0xC000, nullptr, 2), second);
  // Started behind the first record, strictly inside the area.
  EXPECT_EQ(Seek(image, RecordKind::UsbAccess, 0xC000, kD1, 2, static_cast<uint16_t>(second)), end);
  EXPECT_EQ(first, 8u);
}

TEST_F(EepromSeekTest, NeverReadsBeyondThePart) {
  // A record starting at the limit byte runs past the end of a 128-byte part; a wrapping
  // word index would hand the container's first bytes back as its data.
  ContentImage image = Container(512);
  image.Fill(0x00, context_->Eeprom.EepromLimit - image.Cursor());
  const std::vector<uint8_t> data(32, 0x29);
  image.Put(EncodePlaRecord(0x2981, data));
  EXPECT_EQ(Seek(image, RecordKind::PlaAccess, 0x2981, data.data(), 32), 128);
  EXPECT_LT(image.Furthest(), 128);
}

TEST_F(EepromSeekTest, AFailedReadEndsTheSeek) {
  ContentImage image = Container(128);
  uint32_t match = image.Put(EncodeUsbRecord(0xC000, kD1));
  image.FailAt(image.Cursor());
  image.Put(EncodeUsbRecord(0xC000, kD2));
  EXPECT_EQ(End(image), 128);
  EXPECT_EQ(Seek(image, RecordKind::UsbAccess, 0xC000, kD1, 2), match);
}

TEST_F(EepromSeekTest, TracesEntryAndExit) {
  ContentImage image = Container(128);
  context_->DbgMsgLevel |= DBG_TRACE;
  context_->Adapters[0].NicIndex = 3;
  StdoutCapture capture;
  End(image);
  EXPECT_EQ(capture.Text(),
            "#3 EepromSeekGphyUphyAndEndOfOtp ====>\n#3 <==== EepromSeekGphyUphyAndEndOfOtp\n");
}

}  // namespace KV_UNITY_ID
