#include "patch/efuse/efuse_codec.h"

#include <gtest/gtest.h>

namespace KV_UNITY_ID {

TEST(EFuseEncodeWord, MarkerBitInsertedWhereTheWordAddressPutsIt) {
  struct Case {
    uint32_t word;
    uint16_t data;
    uint32_t marker;
    uint32_t command;
  };
  const Case cases[] = {
      {0x00, 0x1234, 0, 0x40002469},   // marker in bit 0, the data above it
      {0x05, 0xFFFF, 5, 0x4085FFFF},   // a full field: bit 16 travels in bit 23
      {0x13, 0xFFFF, 13, 0x4093FFFF},  // 16 - 3
      {0x13, 0x0000, 13, 0x40132000},
      {0x10, 0x0000, 16, 0x40900000},  // marker is bit 16 of the
                                       // field: bit 23
      {0x10, 0x1234, 16, 0x40901234},
      {0x1F, 0x0000, 1, 0x401F0002},
      {0x20, 0x0000, 0, 0x40200001},
      {0x7F, 0xFFFE, 1, 0x40FFFFFE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EfuseMarkerPosition(c.word), c.marker) << std::hex << c.word;
    EXPECT_EQ(EFuseEncodeWord(c.word, c.data), c.command) << std::hex << c.word;
  }
}

// A read reply carries the word in the same form: decoding the encoded field gives back both
// bytes at every word address.
TEST(EFuseDecodeWord, UndoesTheEncodingAtEveryWordAddress) {
  for (uint32_t word = 0; word < 128; ++word) {
    for (uint16_t data : {uint16_t{0x0000}, uint16_t{0xFFFF}, uint16_t{0x8001}, uint16_t{0x5AA5},
                          static_cast<uint16_t>(word * 0x0203)}) {
      const uint32_t reply = EFuseEncodeWord(word, data) & ~0x40000000u;
      EXPECT_EQ(EFuseDecodeWord(reply, 2 * word), data & 0xFF) << word << " " << data;
      EXPECT_EQ(EFuseDecodeWord(reply, 2 * word + 1), data >> 8) << word << " " << data;
    }
  }
}

}  // namespace KV_UNITY_ID
