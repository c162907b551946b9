// The library's C interface as the tool uses it: listing, opening, adapter information,
// diagnostic mode, register requests and their checks, driver facts and modes.
#include <gtest/gtest.h>

#include <cstring>

#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::ListDevices;
using testing::OpenDevice;
using testing::ReadLe;
using testing::ReadRaw;
using testing::Request;
using testing::TestStation;
using testing::WriteLe;

// Narrows each UTF-16 unit to one char, which is enough for ASCII paths. It stops at the NUL or
// after KVL_DEVICE_PATH_CHARS units, so a path that fills the array is not read past its end.
std::string PathText(const KvlDeviceEntry& entry) {
  std::string text;
  for (size_t i = 0; i < KVL_DEVICE_PATH_CHARS && entry.DevicePath[i] != 0; ++i) {
    text += static_cast<char>(entry.DevicePath[i]);
  }
  return text;
}

// The instance ID in the library's part of the record: little-endian UTF-16, NUL-terminated.
std::string InstanceIdText(const KvlDeviceEntry& entry) {
  const uint8_t* id = entry.LibraryPrivate + KVL_INSTANCE_ID_OFFSET;
  std::string text;
  for (size_t i = 0; i < KVL_INSTANCE_ID_CHARS; ++i) {
    // Builds each unit from two bytes, low byte first, because the ID lies in a plain byte array:
    // 55 00 gives 0x0055, the letter U.
    const uint16_t c = static_cast<uint16_t>(id[2 * i] | id[2 * i + 1] << 8);
    if (c == 0) {
      return text;
    }
    text += static_cast<char>(c);
  }
  // No instance ID reads like this, so an ID without its NUL fails the comparison with a readable
  // message.
  return "(no terminating NUL)";
}

// Checks which facts come from the listing (path, kind, vendor and instance ID) and which arrive
// only with API_GetAdapterInfo on an opened handle (description, MAC address, hub and port).
TEST(Api, ListingNamesEveryAdapterAndInfoFillsTheRest) {
  TestStation st({"chip=KVL3330vA,hub=2,port=5,mac=001122334455,desc=Bench NIC",
                  "chip=KVL3360,kind=3,vid=3d94"});
  std::vector<KvlDeviceEntry> table = ListDevices();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(PathText(table[0]), st.adapter(0).desc().device_path);
  EXPECT_EQ(table[0].DeviceKind, KVL_DEVICE_KIND_NIC);
  EXPECT_EQ(table[0].UsbVendorId, 0x3A7E);
  EXPECT_EQ(table[1].DeviceKind, 3);
  EXPECT_EQ(table[1].UsbVendorId, 0x3D94);
  // The listing gives no handle; the caller stores one after API_Open, as is done below.
  EXPECT_EQ(table[0].Handle, 0u);
  EXPECT_EQ(table[0].HubNo, 0u) << "hub and port come with the adapter information";
  EXPECT_EQ(InstanceIdText(table[0]), st.adapter(0).desc().instance_id);
  // The vendor ID given as 3d94 in the setup shows up in upper-case hex in the instance ID.
  EXPECT_EQ(InstanceIdText(table[1]), "USB\\VID_3D94&PID_3360\\02CB5E000002");

  KvlDeviceEntry d = table[0];
  d.Handle = API_Open(d.DevicePath);
  ASSERT_NE(d.Handle, KVL_INVALID_HANDLE);
  ASSERT_NE(API_GetAdapterInfo(&d), 0u);
  EXPECT_STREQ(d.Description, "Bench NIC");
  EXPECT_EQ(std::memcmp(d.MacAddress, "\x00\x11\x22\x33\x44\x55", 6), 0);
  EXPECT_EQ(d.HubNo, 2);
  EXPECT_EQ(d.PortNo, 5);
  EXPECT_NE(API_Close(d.Handle), 0u);
}

// Opens one adapter twice through an upper-cased path and follows each handle to its end, to show
// that the two are independent.
TEST(Api, OpenTakesAnyLetterCaseAndHandlesEndWithClose) {
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry entry = ListDevices().at(0);
  for (size_t i = 0; entry.DevicePath[i] != 0; ++i) {
    entry.DevicePath[i] = static_cast<uint16_t>(std::toupper(entry.DevicePath[i]));
  }
  const uint64_t first = API_Open(entry.DevicePath);
  const uint64_t second = API_Open(entry.DevicePath);
  ASSERT_NE(first, KVL_INVALID_HANDLE);
  ASSERT_NE(second, KVL_INVALID_HANDLE);
  EXPECT_NE(first, second);
  // Zero is what a freshly listed entry holds, so a real handle must differ from it, or an
  // unopened record would reach an adapter.
  EXPECT_NE(first, 0u);
  EXPECT_EQ(st.station().open_handles(), 2u);
  EXPECT_NE(API_Close(first), 0u);
  EXPECT_EQ(API_Close(first), 0u) << "a handle closes once";
  // The same record is used with both handles in turn: only its Handle field decides whether a
  // call gets through.
  entry.Handle = first;
  EXPECT_EQ(API_GetAdapterInfo(&entry), 0u) << "a closed handle reaches nothing";
  entry.Handle = second;
  EXPECT_NE(API_GetAdapterInfo(&entry), 0u);
  EXPECT_NE(API_Close(second), 0u);

  uint16_t unknown[KVL_DEVICE_PATH_CHARS] = {'\\', '\\', '?', '\\', 'x', 0};
  EXPECT_EQ(API_Open(unknown), KVL_INVALID_HANDLE);
  EXPECT_EQ(API_Open(nullptr), KVL_INVALID_HANDLE);
}

// The device is opened first, so that where &d is passed the null argument alone explains the
// failure.
TEST(Api, NullArgumentsFailWithoutHarm) {
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry d = OpenDevice(0);
  uint32_t count = 0;
  EXPECT_EQ(API_GetIODeviceObject(nullptr, &count), 0u);
  EXPECT_EQ(API_GetAdapterInfo(nullptr), 0u);
  EXPECT_EQ(API_ReadbcdDevice(&d, nullptr), 0u);
  EXPECT_EQ(API_ReadDriverVer(&d, nullptr, 7), 0u);
  EXPECT_EQ(API_DirectReadRegister(&d, nullptr), 0u);
  EXPECT_EQ(API_DirectWriteRegister(nullptr, nullptr), 0u);
  EXPECT_EQ(API_IsLink(nullptr), 0u);
}

// OpenDevice hands the adapter over with diagnostic mode on, which is why the first read succeeds
// without enabling it here. With the mode off, reads and writes both fail, and enabling it again
// restores access on the same handle.
TEST(Api, RegisterRequestsNeedDiagnosticMode) {
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry d = OpenDevice(0);
  EXPECT_EQ(ReadRaw(d, KVL_SPACE_PLA, 0xE610, 4).size(), 4u);
  ASSERT_NE(API_DisableKVNDiag(&d), 0u);
  EXPECT_TRUE(ReadRaw(d, KVL_SPACE_PLA, 0xE610, 4).empty());
  EXPECT_FALSE(WriteLe(d, KVL_SPACE_PLA, 0xE81C, 1, 0xC0));
  ASSERT_NE(API_EnableKVNDiag(&d), 0u);
  EXPECT_TRUE(WriteLe(d, KVL_SPACE_PLA, 0xE81C, 1, 0xC0));
}

TEST(Api, MalformedRequestsAreRefused) {
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry d = OpenDevice(0);
  struct Case {
    uint16_t address;
    uint16_t length;
    uint8_t space;
    bool ok;
  };
  // The accepted rows start on a multiple of 4, and 0xE612 is refused even for 2 bytes. The length
  // must be 1 to 4096, and the transfer must end within the 16-bit address space: 0xFFFC + 4 =
  // 0x10000 just fits, one byte more does not. Space 2 is neither USB nor PLA.
  const Case cases[] = {
      {0xE610, 4, KVL_SPACE_PLA, true},
      {0xE611, 4, KVL_SPACE_PLA, false},
      {0xE612, 2, KVL_SPACE_PLA, false},
      {0xE610, 0, KVL_SPACE_PLA, false},
      {0x0000, 4096, KVL_SPACE_USB, true},
      {0x0000, 4097, KVL_SPACE_USB, false},
      {0xFFFC, 4, KVL_SPACE_USB, true},
      {0xFFFC, 5, KVL_SPACE_USB, false},
      {0xE610, 4, 2, false},
  };
  for (const Case& c : cases) {
    // One request is used for the read and then the write, so both directions are held to the same
    // checks.
    KvlRegRequest r = Request(c.address, c.length, c.space, 0x0F);
    EXPECT_EQ(API_DirectReadRegister(&d, &r) != 0, c.ok)
        << std::hex << c.address << " " << c.length;
    EXPECT_EQ(API_DirectWriteRegister(&d, &r) != 0, c.ok) << std::hex << c.address;
  }
}

TEST(Api, PlainRegistersHoldWhatIsWrittenFromTheirPowerOnValue) {
  TestStation st({"chip=KVL3330vA,vid=1234,pid=5678,bcd=3000,mac=0A0B0C0D0E0F"});
  KvlDeviceEntry d = OpenDevice(0);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xC050, 2), 0x1234u);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0xC052, 2), 0x5678u);
  // Multi-byte values read low byte first: MAC bytes 0A 0B 0C 0D give 0x0D0C0B0A, and the
  // remaining 0E 0F, read at 0xD004, give 0x0F0E.
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xC000, 4), 0x0D0C0B0Au);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xD004, 2), 0x0F0Eu);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xE84C, 1), 0x40u);
  EXPECT_EQ(ReadLe(d, KVL_SPACE_USB, 0x1234, 4), 0u) << "registers nobody set read 0";
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, 0xE84C, 1, 0x50));
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xE84C, 1), 0x50u);
  // The one-byte write above must leave the neighbouring byte alone.
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xE84D, 1), 0u);
}

// Which bytes a write request changes, by its byte enables.
TEST(Api, ByteEnablesSelectTheBytesAWriteChanges) {
  struct Case {
    uint16_t length;
    uint8_t enable;
    const char* after;  // the 8 bytes at 0x2000 after writing 0x11, 0x22, ... over 0xEE
  };
  // Bits 0-3 stand for the bytes of the first dword and bits 4-7 for those of the last. With
  // length 5 and 0x18, bit 3 selects byte 3 (44) and bit 4 selects byte 4 (55). Enables of 0
  // change nothing, yet the write still succeeds.
  const Case cases[] = {
      {4, 0x0F, "11 22 33 44 ee ee ee ee"}, {4, 0x04, "ee ee 33 ee ee ee ee ee"},
      {4, 0x0C, "ee ee 33 44 ee ee ee ee"}, {5, 0x18, "ee ee ee 44 55 ee ee ee"},
      {8, 0x3C, "ee ee 33 44 55 66 ee ee"}, {8, 0xFE, "ee 22 33 44 55 66 77 88"},
      {4, 0x00, "ee ee ee ee ee ee ee ee"}, {1, 0x01, "11 ee ee ee ee ee ee ee"},
  };
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry d = OpenDevice(0);
  for (const Case& c : cases) {
    // Puts all 8 bytes back to 0xEE before each case, so that no case sees what an earlier one
    // wrote. Enables of 0xFF cover both dwords.
    KvlRegRequest fill = Request(0x2000, 8, KVL_SPACE_USB, 0xFF);
    std::memset(fill.Data, 0xEE, 8);
    ASSERT_NE(API_DirectWriteRegister(&d, &fill), 0u);
    KvlRegRequest w = Request(0x2000, c.length, KVL_SPACE_USB, c.enable);
    for (uint8_t i = 0; i < 8; ++i) {
      // All 8 bytes are filled even when the request is shorter, so a write that ran past its
      // length would show as 55 or higher where ee is expected.
      w.Data[i] = static_cast<uint8_t>(0x11 * (i + 1));
    }
    ASSERT_NE(API_DirectWriteRegister(&d, &w), 0u);
    std::vector<uint8_t> after = ReadRaw(d, KVL_SPACE_USB, 0x2000, 8);
    char text[32];
    std::snprintf(text, sizeof text, "%02x %02x %02x %02x %02x %02x %02x %02x", after[0], after[1],
                  after[2], after[3], after[4], after[5], after[6], after[7]);
    // The enables are widened to int because a uint8_t would be printed as a character.
    EXPECT_STREQ(text, c.after) << "length " << c.length << " enables " << std::hex
                                << int{c.enable};
  }
}

// The driver value in the setup is read as hex, 8000a becoming 0x8000A. An adapter set up with
// driver=none makes the version query fail instead of returning 0 as a version.
TEST(Api, DriverFactsComeFromTheStation) {
  TestStation st({"chip=KVL3330vA,driver=8000a,bcd=3000", "chip=KVL3330vA,driver=none"});
  KvlDeviceEntry a = OpenDevice(0);
  KvlDeviceEntry b = OpenDevice(1);
  uint32_t value = 0;
  ASSERT_NE(API_ReadDriverVer(&a, &value, 7), 0u);
  EXPECT_EQ(value, 0x8000Au);
  EXPECT_EQ(API_ReadDriverVer(&b, &value, 7), 0u);
  ASSERT_NE(API_ReadbcdDevice(&a, &value), 0u);
  EXPECT_EQ(value, 0x3000u);
}

TEST(Api, DriverRefusesTransfersLongerThanItTakes) {
  TestStation st({"chip=KVL3330vA,maxlen=64"});
  KvlDeviceEntry d = OpenDevice(0);
  EXPECT_EQ(ReadRaw(d, KVL_SPACE_PLA, 0xF800, 64).size(), 64u);
  // 68 is the next multiple of 4 above the limit of 64, so only the limit can be the reason for
  // the refusal.
  EXPECT_TRUE(ReadRaw(d, KVL_SPACE_PLA, 0xF800, 68).empty());
  EXPECT_EQ(st.adapter(0).stats().largest, 68u) << "the refused transfer still went out";
}

TEST(Api, LinkNeedsACableAndAPoweredPhy) {
  TestStation st({"chip=KVL3330vA,link=1", "chip=KVL3330vA"});
  KvlDeviceEntry plugged = OpenDevice(0);
  KvlDeviceEntry unplugged = OpenDevice(1);
  EXPECT_NE(API_IsLink(&plugged), 0u);
  EXPECT_EQ(API_IsLink(&unplugged), 0u);
  // Powering the PHY down through its window drops the link, powering it up brings it back.
  ASSERT_TRUE(WriteLe(plugged, KVL_SPACE_PLA, 0xE86C, 2, 0xA000));
  // The window set by the write before stays in force for both writes to 0xB400. Their values
  // 0x1800 and 0x1000 differ only in bit 11, so that bit alone takes the link down and brings it
  // back.
  ASSERT_TRUE(WriteLe(plugged, KVL_SPACE_PLA, 0xB400, 2, 0x1800));
  EXPECT_EQ(API_IsLink(&plugged), 0u);
  ASSERT_TRUE(WriteLe(plugged, KVL_SPACE_PLA, 0xB400, 2, 0x1000));
  EXPECT_NE(API_IsLink(&plugged), 0u);
  // The PHY is powered again by now, so only the missing cable can account for the lost link.
  st.adapter(0).SetCablePlugged(false);
  EXPECT_EQ(API_IsLink(&plugged), 0u);
}

TEST(Api, ModesAreTheDriversAndHardResetRestartsTheChip) {
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry d = OpenDevice(0);
  EmulatedAdapter& a = st.adapter(0);
  EXPECT_TRUE(a.diagnostic_mode());
  ASSERT_NE(API_Usb_EnterPGMode(&d), 0u);
  ASSERT_NE(API_PHYAccessStart(&d), 0u);
  EXPECT_TRUE(a.programming_mode());
  EXPECT_TRUE(a.phy_access());
  ASSERT_NE(API_PHYAccessEnd(&d), 0u);
  EXPECT_FALSE(a.phy_access());

  // Moves the register away from its power-on value of 0x40, so that a reset can be told from a
  // call that did nothing.
  ASSERT_TRUE(WriteLe(d, KVL_SPACE_PLA, 0xE84C, 1, 0x00));
  EXPECT_EQ(API_UsbExtDbgFlag(&d, 3), 0u) << "only the hard reset request is known";
  // The refused flag must not have reset the chip, so the written 0 has to be still there.
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xE84C, 1), 0u);
  ASSERT_NE(API_UsbExtDbgFlag(&d, KVL_EXT_DBG_HARD_RESET), 0u);
  EXPECT_FALSE(a.programming_mode());
  EXPECT_EQ(ReadLe(d, KVL_SPACE_PLA, 0xE84C, 1), 0x40u) << "back to its power-on value";
  // The reset has already ended programming mode, and leaving it once more still succeeds. The
  // handle from before the reset also stays usable.
  ASSERT_NE(API_Usb_LeavePGMode(&d), 0u);
}

TEST(Api, TransfersAreCountedWithAModelledTime) {
  TestStation st({"chip=KVL3330vA"});
  KvlDeviceEntry d = OpenDevice(0);
  EmulatedAdapter& a = st.adapter(0);
  // Drops what was counted while the device was being opened, so that the figures cover just the
  // four transfers below.
  a.ResetStats();
  ReadRaw(d, KVL_SPACE_PLA, 0xE610, 4);
  ReadRaw(d, KVL_SPACE_USB, 0x0000, 4096);
  WriteLe(d, KVL_SPACE_PLA, 0xE81C, 1, 0xC0);
  ReadRaw(d, KVL_SPACE_PLA, 0xE611, 4);  // refused: unaligned
  const TransferStats s = a.stats();
  EXPECT_EQ(s.reads, 3u);
  EXPECT_EQ(s.writes, 1u);
  EXPECT_EQ(s.failed, 1u);
  // The refused read counts in full, as a read and with its 4 requested bytes, besides being
  // counted as failed.
  EXPECT_EQ(s.bytes_read, 4u + 4096u + 4u);
  // WriteLe was asked for one byte, but the transfer that goes out is counted as 4 bytes.
  EXPECT_EQ(s.bytes_written, 4u);
  EXPECT_EQ(s.largest, 4096u);
  // Each of the 4 transfers costs a round trip, the refused one included, and the 4108 bytes of
  // both directions are charged per byte.
  EXPECT_EQ(s.device_time_ns, 4 * kTransferRoundTripNs + (4 + 4096 + 4 + 4) * kTransferByteNs);
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
