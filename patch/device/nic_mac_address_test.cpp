/*
 * Drives UpdateNicMacAddress on emulated chips and compares the address registers afterwards with
 * byte patterns that tell the possible sources apart. Prepare fills the run's tables and flags,
 * the tests poke the chip's own registers, and after the update both the live and the holding
 * copies are read back. Families that must be left alone are judged by their transfer count
 * instead.
 */
#include "patch/device/nic_mac_address.h"

#include <gtest/gtest.h>

#include "patch/base/command_codes.h"
#include "patch/device/emulated_nic.h"
#include "tests/support/stdout_capture.h"

namespace KV_UNITY_ID {

using kvsim::Space;
using Bytes = std::vector<uint8_t>;

const Bytes kHeld = {0x02, 0xC5, 0xA1, 0x11, 0x22, 0x33};        // in the chip's node-ID registers
const Bytes kProgrammed = {0x02, 0xC5, 0xA1, 0x68, 0x00, 0x01};  // written by this run
// Goes into the table of the target not in use, so that taking the ID from the wrong table shows
// up in the result.
const Bytes kOther = {0x02, 0xC5, 0xA1, 0x99, 0x99, 0x99};
const Bytes kLiveBefore = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};

// Where the node ID source is and where it comes from.
enum Source { HELD, EFUSE_WRITTEN, EEPROM_WRITTEN, NODE_ID_COMMAND };

// Fills both tables whatever the source is, so the NodeIdWritten flags and the command decide
// alone whether a table is used. For HELD both flags are 0 and the command is CMD_WRITE, which
// leaves the chip's registers as the source.
void Prepare(EmulatedNic& nic, Source source, uint32_t target) {
  IoRequest& c = nic.context();
  c.PgTarget = target;
  std::copy(kProgrammed.begin(), kProgrammed.end(),
            (target == PG_TARGET_EFUSE ? c.Efuse.NodeId : c.Eeprom.NodeId).begin());
  std::copy(kOther.begin(), kOther.end(),
            (target == PG_TARGET_EFUSE ? c.Eeprom.NodeId : c.Efuse.NodeId).begin());
  c.Efuse.NodeIdWritten = source == EFUSE_WRITTEN;
  c.Eeprom.NodeIdWritten = source == EEPROM_WRITTEN;
  c.Command = source == NODE_ID_COMMAND ? CMD_NODE_ID : CMD_WRITE;
}

TEST(UpdateNicMacAddress, GigabitChipLoadsTheNodeIdIntoBothAddressRegisters) {
  struct Case {
    Source source;
    uint32_t target;
    Bytes loaded;
  };
  const Case cases[] = {
      {HELD, PG_TARGET_EFUSE, kHeld},
      {EFUSE_WRITTEN, PG_TARGET_EFUSE, kProgrammed},
      {EEPROM_WRITTEN, PG_TARGET_EEPROM, kProgrammed},
      {NODE_ID_COMMAND, PG_TARGET_EEPROM, kProgrammed},
      {NODE_ID_COMMAND, PG_TARGET_EFUSE, kProgrammed},
      {EEPROM_WRITTEN, PG_TARGET_EFUSE, kHeld},  // the eFuse run wrote none
  };
  for (const Case& c : cases) {
    EmulatedNic nic({"chip=KVL3330vA"});
    nic.Poke(Space::kPla, 0xD000, kHeld);
    // These bytes occur in no source, so finding the loaded ID here later proves that the live
    // registers were written.
    nic.Poke(Space::kPla, 0xC000, kLiveBefore);
    Prepare(nic, c.source, c.target);
    EXPECT_EQ(UpdateNicMacAddress(&nic.context(), &nic.adapter()), 1u);
    EXPECT_EQ(nic.Peek(Space::kPla, 0xC000, 6), c.loaded) << c.source;
    EXPECT_EQ(nic.Peek(Space::kPla, 0xD000, 6), c.loaded) << c.source;
  }
}

TEST(UpdateNicMacAddress, FastEthernetChipUsesTheRegistersItsControlBitSelects) {
  for (bool usbRegisters : {false, true}) {
    for (Source source : {HELD, EFUSE_WRITTEN}) {
      EmulatedNic nic({"chip=KVL3320B"});
      // The select bit is bit 16 of a little-endian dword, which is bit 0 of the third byte: 00 00
      // 01 00 reads as 0x00010000.
      const Bytes control = {0x00, 0x00, static_cast<uint8_t>(usbRegisters ? 0x01 : 0x00), 0x00};
      nic.Poke(Space::kUsb, 0xC2F4, control);
      nic.Poke(Space::kUsb, 0xD428, {0x00, 0x00, 0x00, 0x00});
      nic.Poke(usbRegisters ? Space::kUsb : Space::kPla, usbRegisters ? 0xC2F0 : 0xD000,
               {kHeld.begin(), kHeld.begin() + 4});
      // On the USB side the last two ID bytes, 0xC2F4 and 0xC2F5, share a dword with the select
      // bit in 0xC2F6. Poking exactly two bytes keeps the bit set above.
      nic.Poke(usbRegisters ? Space::kUsb : Space::kPla, usbRegisters ? 0xC2F4 : 0xD004,
               {kHeld.begin() + 4, kHeld.end()});
      // The set that is not selected gets the marker bytes, which must still be there at the end.
      // In USB space the six bytes end at 0xC2F5, just short of the select bit.
      nic.Poke(usbRegisters ? Space::kPla : Space::kUsb, usbRegisters ? 0xD000 : 0xC2F0,
               kLiveBefore);
      nic.Poke(Space::kPla, 0xC000, kLiveBefore);
      Prepare(nic, source, PG_TARGET_EFUSE);
      const Bytes loaded = source == HELD ? kHeld : kProgrammed;
      EXPECT_EQ(UpdateNicMacAddress(&nic.context(), &nic.adapter()), 1u);
      EXPECT_EQ(nic.Peek(Space::kPla, 0xC000, 6), loaded);
      if (usbRegisters) {
        EXPECT_EQ(nic.Peek(Space::kUsb, 0xC2F0, 6), loaded);
        EXPECT_EQ(nic.Peek(Space::kPla, 0xD000, 6), kLiveBefore) << "PLA copy not used";
        // This byte follows directly after the ID, so a second half written as four bytes instead
        // of two would have overwritten it.
        EXPECT_EQ(nic.Peek(Space::kUsb, 0xC2F6, 1)[0], 0x01) << "control bit kept";
      } else {
        EXPECT_EQ(nic.Peek(Space::kPla, 0xD000, 6), loaded);
        EXPECT_EQ(nic.Peek(Space::kUsb, 0xC2F0, 6), kLiveBefore) << "USB copy not used";
      }
      EXPECT_EQ(nic.PeekLe(Space::kUsb, 0xD428, 4), 0u) << "configuration access closed again";
    }
  }
}

TEST(UpdateNicMacAddress, OtherFamiliesAreLeftAlone) {
  for (const char* chip : {"chip=KVL3360", "chip=KVL3480EPU"}) {
    EmulatedNic nic({chip});
    Prepare(nic, EFUSE_WRITTEN, PG_TARGET_EFUSE);
    // Setup may have made transfers of its own; from here on the count covers the update alone.
    nic.sim().ResetStats();
    EXPECT_EQ(UpdateNicMacAddress(&nic.context(), &nic.adapter()), 1u);
    EXPECT_EQ(nic.sim().stats().transfers(), 0u) << chip;
  }
}

// A node ID that could not be read is not loaded.
TEST(UpdateNicMacAddress, FailedReadOfTheHeldNodeIdWritesNothing) {
  EmulatedNic nic({"chip=KVL3330vA"});
  nic.Poke(Space::kPla, 0xD000, kHeld);
  nic.Poke(Space::kPla, 0xC000, kLiveBefore);
  Prepare(nic, HELD, PG_TARGET_EFUSE);
  // Hits only the second half of the read: the four bytes at 0xD000 arrive, the two at 0xD004 do
  // not. A half-read ID must not lead to a write.
  nic.AddFault("transfer,dir=read,addr=D004-D007,count=ever");
  nic.sim().ResetStats();
  StdoutCapture console;
  EXPECT_EQ(UpdateNicMacAddress(&nic.context(), &nic.adapter()), 0u);
  // Counting writes also covers registers that the peek below does not look at.
  EXPECT_EQ(nic.sim().stats().writes, 0u);
  EXPECT_EQ(nic.Peek(Space::kPla, 0xC000, 6), kLiveBefore);
}

}  // namespace KV_UNITY_ID
