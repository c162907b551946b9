// The 3480's identification and DASH items through direct requests: the address word is the
// tag 0x3320 and bytes 4-5 carry the item index.
#include <gtest/gtest.h>

#include "diaglib/sim/blocks/dash_items.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadRaw;
using testing::TestStation;

// Splits the index the way DashItems::IndexOf joins it: 0x0102 becomes ByteEnable 0x02 and Space
// 0x01.
KvlRegRequest Direct(uint16_t index, uint16_t length) {
  KvlRegRequest r = testing::Request(KVL_DASH_DIRECT_TAG, length, 0);
  r.ByteEnable = static_cast<uint8_t>(index);
  r.Space = static_cast<uint8_t>(index >> 8);
  return r;
}

// A refused read comes back as an empty vector, which keeps it apart from an item that holds only
// zeros.
std::vector<uint8_t> ReadItem(KvlDeviceEntry& d, uint16_t index, uint16_t length) {
  KvlRegRequest r = Direct(index, length);
  if (API_DirectReadRegister(&d, &r) == 0) {
    return {};
  }
  return {r.Data, r.Data + length};
}

bool WriteItem(KvlDeviceEntry& d, uint16_t index, const std::vector<uint8_t>& data) {
  KvlRegRequest r = Direct(index, static_cast<uint16_t>(data.size()));
  std::copy(data.begin(), data.end(), r.Data);
  return API_DirectWriteRegister(&d, &r) != 0;
}

// The top byte becomes unsigned before its shift, so a value of 0x80 or more does not end up in
// the sign bit of an int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(DashItems, FactoryItemsCarryTheAdaptersIdentity) {
  TestStation st({"chip=KVL3480EPU,mac=00AABBCCDDEE,pid=3481"});
  KvlDeviceEntry d = OpenDevice(0);
  // The TCR request of the 3480 family: a plain request at USB 0x0040.
  const std::vector<uint8_t> tcr = ReadRaw(d, KVL_SPACE_USB, 0x0040, 4);
  ASSERT_EQ(tcr.size(), 4u);
  // Bytes 2 and 3 form the upper half of the register. The mask keeps bits 14 to 10 and bit 7, so
  // the other bits may hold anything.
  EXPECT_EQ(((tcr[3] << 8 | tcr[2]) & 0x7C80), 0x5000);
  EXPECT_EQ(ReadItem(d, kDashNodeId, 6),
            (std::vector<uint8_t>{0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}));
  EXPECT_EQ(ReadItem(d, kDashVid, 2), (std::vector<uint8_t>{0x7E, 0x3A}));
  // Two-byte items are stored low byte first: the pid 3481 of the spec reads back as 81 34.
  EXPECT_EQ(ReadItem(d, kDashPid, 2), (std::vector<uint8_t>{0x81, 0x34}));
  const std::vector<uint8_t> product = ReadItem(d, kDashProduct, 64);
  ASSERT_EQ(product.size(), 64u);
  // Byte 0 counts the whole string item, its two header bytes included, and each character takes
  // two bytes: the 20 characters expected below make 2 + 40 = 42. The limit of 58 also keeps the
  // loop inside the 64 bytes read.
  EXPECT_LE(product[0], 58);
  EXPECT_EQ(product[1], 0x03);
  std::string name;
  for (size_t i = 2; i < product[0]; i += 2) {
    name += static_cast<char>(product[i]);
    EXPECT_EQ(product[i + 1], 0);
  }
  EXPECT_EQ(name, "Korvane DASH GbE LAN");
  const std::vector<uint8_t> firmware = ReadItem(d, kDashFirmwareVersion, 20);
  ASSERT_EQ(firmware.size(), 20u);
  EXPECT_EQ(Le32(firmware, 16), 20190318u) << "the fifth number is the build date";
}

TEST(DashItems, WrittenItemsReadBackAndReachTheStore) {
  TestStation st({"chip=KVL3480EPU"});
  KvlDeviceEntry d = OpenDevice(0);
  const std::vector<uint8_t> node{0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  ASSERT_TRUE(WriteItem(d, kDashNodeId, node));
  EXPECT_EQ(ReadItem(d, kDashNodeId, 6), node);
  const std::vector<uint8_t> product{6, 0x03, 'A', 0, 'B', 0};
  ASSERT_TRUE(WriteItem(d, kDashProduct, product));
  EXPECT_EQ(ReadItem(d, kDashProduct, 6), product);
  const uint8_t stored = st.adapter(0).WithMedia([](AdapterMedia& m) {
    // The node ID starts at offset 32, so its sixth byte is byte 37 of the store. Looking there
    // shows that the write reached the medium itself.
    return m[Medium::kDash].bytes()[FindDashItem(kDashNodeId)->offset + 5];
  });
  EXPECT_EQ(stored, 0x55);
}

TEST(DashItems, UnknownReadOnlyAndOversizedRequestsAreRefused) {
  TestStation st({"chip=KVL3480EPU"});
  KvlDeviceEntry d = OpenDevice(0);
  EXPECT_TRUE(ReadItem(d, 0, 4).empty());
  EXPECT_TRUE(ReadItem(d, 6, 4).empty());
  EXPECT_TRUE(ReadItem(d, 0x0102, 4).empty()) << "the index is 16 bits: 0x0102 is not item 2";
  EXPECT_TRUE(ReadItem(d, kDashNodeId, 7).empty());
  EXPECT_EQ(ReadItem(d, kDashProduct, 64).size(), 64u);
  EXPECT_TRUE(ReadItem(d, kDashProduct, 65).empty());
  EXPECT_FALSE(WriteItem(d, kDashFirmwareVersion, std::vector<uint8_t>(20, 0)));
  // The VID is writable but holds 2 bytes, so here the length alone causes the refusal.
  EXPECT_FALSE(WriteItem(d, kDashVid, {1, 2, 3}));
}

TEST(DashItems, OtherFamiliesTreatTheTagAsAnAddress) {
  TestStation st({"chip=KVL3330vA,mac=00AABBCCDDEE"});
  KvlDeviceEntry d = OpenDevice(0);
  // Item 2 puts 0 in the space byte: a plain read of USB 0x3320, not the node ID.
  const std::vector<uint8_t> data = ReadItem(d, kDashNodeId, 6);
  // Six zeros mean that the read succeeded. The spec sets a nonzero MAC, so a node ID served by
  // mistake would show.
  EXPECT_EQ(data, std::vector<uint8_t>(6, 0));
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
