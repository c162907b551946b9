// What WrPatchToRegister leaves in the live registers of the emulated chip after a CFG run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/config_item.h"
#include "patch/base/efuse_items.h"
#include "patch/efuse/efuse_patch_table.h"
#include "tests/support/efuse_profiled_nic.h"

namespace KV_UNITY_ID {

using Bytes = std::vector<uint8_t>;

// UTF-16 of an ASCII text, as the chip's string registers hold it.
Bytes Wide(const std::string& text) {
  Bytes bytes;
  for (const char c : text) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0x00);
  }
  return bytes;
}

Bytes Join(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class RegisterNic {
 public:
  explicit RegisterNic(const std::string& spec) : nic_(spec) {
    // Live bits the run may clear.
    Poke(kvsim::Space::kUsb, 0xD802, {0x01});
    Poke(kvsim::Space::kPla, 0xE85B, {0x02});
  }
  IoRequest* context() { return nic_.context(); }
  void Cfg(ItemId id, const Bytes& data) {
    KeepItem(*FindItem(EfuseCfgItems(context()->Efuse), id), data);
  }
  void Nic(ItemId id, const Bytes& data) {
    KeepItem(*FindItem(EfuseNicItems(context()->Efuse), id), data);
  }
  void Run() {
    StdoutCapture console;
    EXPECT_EQ(WrPatchToRegister(context(), &nic_.adapter()), 0u);
  }
  Bytes Peek(kvsim::Space space, uint32_t address, size_t length) {
    Bytes bytes(length);
    nic_.sim().WithChip([&](kvsim::Chip& chip) { return chip.Peek(space, address, bytes); });
    return bytes;
  }
  void Poke(kvsim::Space space, uint32_t address, const Bytes& bytes) {
    nic_.sim().WithChip([&](kvsim::Chip& chip) { return chip.Poke(space, address, bytes); });
  }

 private:
  ProfiledEfuseNic nic_;
};

const Bytes kNodeId = {0x02, 0xC5, 0xA1, 0x12, 0x34, 0x56};
const Bytes kNodeIdText = Wide("02C5A1123456");

// The node ID text, the serial number, the item registers and the strings after a CFG run, on
// a chip that takes the compact forms and one that takes them as written.
TEST(WrPatchToRegister, ConfigurationReachesTheRegistersOfIcCode6To9) {
  struct Case {
    const char* chip;
    Bytes sn;
    Bytes product;
    Bytes snHead;  // at 0xC024: the chip's lot code behind it takes no writes
    Bytes productRegisters;
  };
  const Bytes compactProduct = {0xFF, 0x06, 0x03, 'K', 'V'};
  const Bytes fullProduct = Join({0x06, 0x03}, Wide("KV"));
  const Case cases[] = {
      {"chip=KVL3330vC",
       {0xFF, 0x0E, 0x03, '1', '2', '3', '4', '5', '6'},
       compactProduct,
       {0x0E, 0x03},
       fullProduct},
      {"chip=KVL3330AM",
       Wide("A1B2C3"),
       fullProduct,
       {0xFF, 0xFF},  // the raw form starts at 0xC026
       fullProduct},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    RegisterNic nic(c.chip);
    nic.Poke(kvsim::Space::kUsb, 0xC024, Bytes(c.snHead.size(), 0xFF));
    nic.Cfg(ItemId::NodeId, kNodeId);
    nic.Cfg(ItemId::Sn, c.sn);
    nic.Cfg(ItemId::Product, c.product);
    nic.Cfg(ItemId::SpiFlashEn, {0x01});
    nic.Cfg(ItemId::EcmFlowCtrl, {0x01});
    nic.Cfg(ItemId::NoRemoteWakeup, {0x00});
    nic.Cfg(ItemId::LedSelCfg, {0x0C, 0xA9});
    nic.Run();
    EXPECT_EQ(nic.Peek(kvsim::Space::kUsb, 0xC142, kNodeIdText.size()), kNodeIdText);
    EXPECT_EQ(nic.Peek(kvsim::Space::kUsb, 0xC024, c.snHead.size()), c.snHead);
    EXPECT_EQ(nic.Peek(kvsim::Space::kUsb, 0xC100, c.productRegisters.size()), c.productRegisters);
    EXPECT_EQ(nic.Peek(kvsim::Space::kPla, 0xE822, 1), Bytes{0x0A});
    EXPECT_EQ(nic.Peek(kvsim::Space::kUsb, 0xCFEE, 1), Bytes{0x04});
    EXPECT_EQ(nic.Peek(kvsim::Space::kUsb, 0xD80A, 1), Bytes{0x00});
    EXPECT_EQ(nic.Peek(kvsim::Space::kPla, 0xDD90, 2), (Bytes{0x0C, 0xA9}));
  }
}

// The serial number the adapter keeps is the one it held, unless /wrsn rewrote it. (Its first
// three characters are what the emulated chip shows: its lot code follows at 0xC048.)
TEST(WrPatchToRegister, SerialNumberIsTheOneTheAdapterNowCarries) {
  struct Case {
    const char* name;
    bool forceSerialWrite;
    Bytes expected;
  };
  const Bytes held = {0xFF, 0x14, 0x03, '1', '2', '3', '0', '0', '0', '0', '0', '7'};
  const Bytes configured = {0xFF, 0x14, 0x03, '4', '5', '6', '0', '0', '0', '0', '0', '8'};
  const Case cases[] = {
      {"held and kept", false, Join({0x14, 0x03}, Wide("123"))},
      {"rewritten with /wrsn", true, Join({0x14, 0x03}, Wide("456"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterNic nic("chip=KVL3360");
    nic.context()->Flags.ForceSerialWrite = c.forceSerialWrite ? 1 : 0;
    nic.Nic(ItemId::Sn, held);
    nic.Cfg(ItemId::Sn, configured);
    nic.Run();
    EXPECT_EQ(nic.Peek(kvsim::Space::kUsb, 0xC040, c.expected.size()), c.expected);
  }
}

// VID, PID and bcdDevice reach the registers only when the adapter reconnects after the run.
TEST(WrPatchToRegister, IdentityRegistersOnlyWithAReconnect) {
  struct Case {
    const char* name;
    bool swrc;
    bool hdrst;
    bool written;
  };
  const Case cases[] = {
      {"/swrc", true, false, true},
      {"/hdrst", false, true, true},
      {"neither", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterNic nic("chip=KVL3330vC");
    nic.context()->Flags.SwReconnect = c.swrc ? 1 : 0;
    nic.context()->Flags.HardResetAfter = c.hdrst ? 1 : 0;
    const Bytes before = nic.Peek(kvsim::Space::kUsb, 0xC050, 6);
    nic.Cfg(ItemId::Vid, {0x34, 0x12});
    nic.Cfg(ItemId::Pid, {0x78, 0x56});
    nic.Cfg(ItemId::BcdDevice, {0x01, 0x02});
    nic.Run();
    const Bytes configured = {0x34, 0x12, 0x78, 0x56, 0x01, 0x02};
    EXPECT_EQ(nic.Peek(kvsim::Space::kUsb, 0xC050, 6), c.written ? configured : before);
  }
}

// LAN_DIS and LINK_OK go off on the live adapter only when the configuration does not hold
// them.
TEST(WrPatchToRegister, LanBitsClearedOnlyWhenTheConfigurationLacksThem) {
  struct Case {
    const char* name;
    bool lanDis;
    bool linkOk;
    uint8_t lanEnable;  // USB 0xD802
    uint8_t linkBit;    // PLA 0xE85B
  };
  const Case cases[] = {
      {"neither held", false, false, 0x00, 0x00},
      {"LAN_DIS held", true, false, 0x01, 0x00},
      {"LINK_OK held", false, true, 0x00, 0x02},
      {"both held", true, true, 0x01, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterNic nic("chip=KVL3330vA");
    if (c.lanDis) {
      nic.Cfg(ItemId::LanDis, {0x01});
    }
    if (c.linkOk) {
      nic.Cfg(ItemId::LinkOk, {0x01});
    }
    nic.Run();
    EXPECT_EQ(nic.Peek(kvsim::Space::kUsb, 0xD802, 1), Bytes{c.lanEnable});
    EXPECT_EQ(nic.Peek(kvsim::Space::kPla, 0xE85B, 1), Bytes{c.linkBit});
  }
}

}  // namespace KV_UNITY_ID
