/*
 * Exercises the dumps and the map load against a chip kept in memory. Reader() serves words from
 * chip_ and Writer() records them in written_, so a test can compare what was asked of the medium
 * with what the file held. UseEeprom must run first in the EEPROM tests, as it sizes the chip and
 * sets the limit; the eFuse test brings its own image and read function.
 */
#include "patch/autoload/content_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "patch/autoload/map_text.h"
#include "patch/base/result_codes.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) {
    // The cast wraps at 256. Positions 2 and 3 give 17 and 24, the 11 18 the map tests expect.
    bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  // The first two bytes are the identification code, so a dump of this pattern loads again without
  // a correction.
  bytes[0] = 0x29;
  bytes[1] = 0x81;
  return bytes;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

class ContentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { context_ = CreateIoRequest(nullptr); }

  void UseEeprom(uint32_t size) {
    context_->Eeprom.EepromSize = size;
    // Leaves the last 6 bytes outside the load: 128 gives limit 122, that is 61 words.
    context_->Eeprom.EepromLimit = size - 6;
    chip_ = Pattern(size);
    written_.clear();
  }

  // The default -1 equals no uint8_t word, so the reader then never fails. Bytes are taken from
  // chip_ at the call, not when the reader is made.
  EepromWordReader Reader(int failAtWord = -1) {
    return [this, failAtWord](uint8_t word, uint16_t& value) -> uint32_t {
      if (word == failAtWord) {
        return E_PG_EEPROM_READ_FAIL;
      }
      value = static_cast<uint16_t>(chip_[2 * word] | chip_[2 * word + 1] << 8);
      return 0;
    };
  }
  EepromWordWriter Writer() {
    return [this](uint8_t word, uint16_t value) -> uint32_t {
      // A map keyed by word, so its size is the number of different words written; a repeated
      // write would not show.
      written_[word] = value;
      return 0;
    };
  }
  std::string Path(const char* name) { return (dir_.Path() / name).string(); }

  uint32_t Load(const std::string& text) {
    dir_.Write("load.map", text);
    const std::string path = Path("load.map");
    // Lives across the load so that the messages land in console_, where tests look for them.
    StdoutCapture capture;
    const uint32_t result = LoadEepromFromMap(context_.get(), &adapter_, path.c_str(), Writer());
    console_ = capture.Text();
    return result;
  }

  std::unique_ptr<IoRequest> context_;
  Adapter adapter_{};
  TempDir dir_;
  Bytes chip_;
  std::map<uint8_t, uint16_t> written_;
  std::string console_;
};

TEST_F(ContentFilesTest, EepromMapRoundTrip) {
  UseEeprom(128);
  const std::string path = Path("EE.map");
  ASSERT_EQ(DumpEepromToMap(context_.get(), &adapter_, path.c_str(), Reader()), 0u);
  const std::string text = ReadWholeFile(path);
  EXPECT_EQ(text.substr(0, 24), "29 81 11 18 1F 26 2D 34 ");
  EXPECT_EQ(Count(text, "\r\n"), 7u);  // eight lines, none after the last
  // Each of the 128 values takes two digits and a blank, and 7 line ends add two characters each:
  // 384 + 14 = 398.
  EXPECT_EQ(text.size(), 128u * 3 + 7 * 2);

  ASSERT_EQ(Load(text), 0u) << console_;
  ASSERT_EQ(written_.size(), 61u);  // words 0-60, the limit byte and the tail left alone
  for (const auto& [word, value] : written_) {
    EXPECT_EQ(value, chip_[2 * word] | chip_[2 * word + 1] << 8) << int{word};
  }
}

TEST_F(ContentFilesTest, LargerEepromsHaveMoreLines) {
  for (uint32_t size : {256u, 512u}) {
    UseEeprom(size);
    const std::string path = Path("EE.map");
    ASSERT_EQ(DumpEepromToMap(context_.get(), &adapter_, path.c_str(), Reader()), 0u);
    // One is added because the last line has no line end: 256 bytes give 15 line ends and 16
    // lines.
    EXPECT_EQ(Count(ReadWholeFile(path), "\r\n") + 1, size / 16);
  }
}

TEST_F(ContentFilesTest, DwordEfuseMapRoundTrip) {
  EfuseTable& efuse = context_->Efuse;
  // Version 2 splits the eFuse at 464, so without the flag 464 of the 1024 bytes are dumped, and
  // with it all of them.
  efuse.HwSuppInternalEfuseVer = 2;
  efuse.EfuseTotalSize = 1024;
  efuse.EfuseHideByte = 0;
  const Bytes image = Pattern(1024);
  const EfuseByteRead read = [&](uint16_t position, uint8_t& value) -> uint32_t {
    value = image[position];
    return 0;
  };
  struct Case {
    const char* name;
    uint32_t internalBlocks;
    size_t values;
  };
  for (const Case& c : {Case{"MainArea", 0, 464}, Case{"WithInternalBlocks", 1, 1024}}) {
    context_->Flags.InternalBlocks = c.internalBlocks;
    const std::string path = Path("EF.map");
    ASSERT_EQ(DumpEfuseToMap(context_.get(), &adapter_, path.c_str(), read), 0u) << c.name;
    // Sized to the expected count, because the parser refuses a text with fewer or more values;
    // status Ok therefore also proves the number dumped.
    Bytes back(c.values);
    const MapValues values = ReadMapValues(ReadWholeFile(path), back, true);
    EXPECT_EQ(values.status, MapRead::Ok) << c.name;
    EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin())) << c.name;

    const std::string bin = Path("EF.bin");
    ASSERT_EQ(DumpEfuseToBin(context_.get(), &adapter_, bin.c_str(), read), 0u) << c.name;
    EXPECT_EQ(ReadWholeFile(bin), std::string(image.begin(), image.begin() + c.values));
  }
}

TEST_F(ContentFilesTest, EepromBinHoldsTheBytes) {
  UseEeprom(256);
  const std::string path = Path("EE.bin");
  ASSERT_EQ(DumpEepromToBin(context_.get(), &adapter_, path.c_str(), Reader()), 0u);
  EXPECT_EQ(ReadWholeFile(path), std::string(chip_.begin(), chip_.end()));
}

TEST_F(ContentFilesTest, ReadFailureKeepsWhatWasDumped) {
  UseEeprom(128);
  const std::string path = Path("EE.map");
  // The reader fails at word 2, after words 0 and 1 were put in the file, so exactly four values
  // remain.
  EXPECT_EQ(DumpEepromToMap(context_.get(), &adapter_, path.c_str(), Reader(2)),
            uint32_t{E_PG_EEPROM_READ_FAIL});
  EXPECT_EQ(ReadWholeFile(path), "29 81 11 18 ");
  // The parent directories do not exist, so opening fails before the reader is ever called.
  const std::string blocked = (dir_.Path() / "no" / "such" / "EE.map").string();
  StdoutCapture capture;
  EXPECT_EQ(DumpEepromToMap(context_.get(), &adapter_, blocked.c_str(), Reader()),
            uint32_t{E_PG_FILE_OPEN_ERROR});
}

// Each text is wrong in one way: 127 values, 129 values, a non-hex value, a three-digit value, or
// nothing at all. All must end in the format error with no word written.
TEST_F(ContentFilesTest, BadMapFilesChangeNothing) {
  UseEeprom(128);
  const std::string good = FormatMapText(chip_, 0);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"OneValueShort", good.substr(0, good.size() - 3)},
      {"OneValueTooMany", good + " 00"},
      {"NotHex", "ZZ " + good.substr(3)},
      {"ThreeDigits", "129 " + good.substr(3)},
      {"Empty", ""},
  };
  for (const Case& c : cases) {
    // The fill differs from the 0x29 that the good text begins with, so a load that committed its
    // copy too early would show in byte 0.
    context_->Eeprom.EepromImage.fill(0x5A);
    written_.clear();
    EXPECT_EQ(Load(c.text), uint32_t{E_PG_FILE_OPEN_ERROR}) << c.name;
    EXPECT_NE(console_.find("Error: Error file format."), std::string::npos) << c.name;
    EXPECT_TRUE(written_.empty()) << c.name;
    EXPECT_EQ(context_->Eeprom.EepromImage[0], 0x5A) << c.name;
  }
}

TEST_F(ContentFilesTest, LoadFixesTheIdCodeAndKeepsTheNodeIdWithManchg) {
  UseEeprom(128);
  Bytes image = chip_;
  // Wipes the identification code; the load must still succeed and write word 0 as 0x8129.
  image[0] = image[1] = 0x00;
  // Windows line ends and extra blanks read alike.
  ASSERT_EQ(Load(FormatMapText(image, 0) + "\r\n"), 0u) << console_;
  EXPECT_NE(console_.find("Error: ID Code in map file mismatch."), std::string::npos);
  EXPECT_EQ(written_.at(0), 0x8129);

  context_->Flags.MacUnchanged = 1;
  // The first load recorded words 1 to 3 as well; without this they would look written under the
  // flag.
  written_.clear();
  ASSERT_EQ(Load(FormatMapText(chip_, 0)), 0u);
  for (uint8_t word : {1, 2, 3}) {
    EXPECT_EQ(written_.count(word), 0u) << int{word};
  }
  // 61 words below the limit less the 3 of the node ID.
  EXPECT_EQ(written_.size(), 58u);
}

}  // namespace KV_UNITY_ID
