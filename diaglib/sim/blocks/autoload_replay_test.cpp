// The autoload: the records stored in the EEPROM and the eFuse's main area reach the live
// registers whenever the chip comes up (built, restarted, hard reset, reset by software) and
// when software asks for it.
#include "diaglib/sim/blocks/autoload_replay.h"

#include <gtest/gtest.h>

#include <functional>

#include "diaglib/sim/chip/phy.h"
#include "diaglib/sim/testing/test_station.h"

namespace kvsim {
namespace KV_UNITY_ID {

using testing::OpenDevice;
using testing::ReadLe;
using testing::TestStation;
using testing::WriteLe;

using Bytes = std::vector<uint8_t>;

Bytes PlaRecord(uint16_t address, const Bytes& data) {
  Bytes r(3 + data.size());
  r[0] = static_cast<uint8_t>(0x20 + data.size() - 1);
  r[1] = static_cast<uint8_t>(address >> 8);
  r[2] = static_cast<uint8_t>(address);
  std::copy(data.begin(), data.end(), r.begin() + 3);
  return r;
}

Bytes UsbRecord(uint16_t address, const Bytes& data) {
  Bytes r = PlaRecord(address, data);
  r[0] = static_cast<uint8_t>(r[0] + 0x20);
  return r;
}

Bytes GphyRecord(uint16_t reg, uint16_t value) {
  return {0x80, static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

Bytes Join(std::initializer_list<Bytes> parts) {
  size_t size = 0;
  for (const Bytes& p : parts) {
    size += p.size();
  }
  Bytes all(size);
  auto out = all.begin();
  for (const Bytes& p : parts) {
    out = std::copy(p.begin(), p.end(), out);
  }
  return all;
}

// Places `content` in adapter `a`'s `medium` at `at`; 0xFF everywhere else.
void Store(EmulatedAdapter& a, Medium medium, size_t at, const Bytes& content) {
  a.WithMedia([&](AdapterMedia& m) {
    std::span<uint8_t> bytes = m[medium].bytes();
    std::fill(bytes.begin(), bytes.end(), 0xFF);
    std::copy(content.begin(), content.end(), bytes.begin() + at);
  });
}

uint32_t Peek(EmulatedAdapter& a, Space space, uint32_t address, size_t width) {
  return a.WithChip([&](Chip& chip) {
    uint8_t bytes[4] = {};
    chip.Peek(space, address, std::span(bytes, width));
    uint32_t value = 0;
    for (size_t i = width; i-- > 0;) {
      value = (value << 8) | bytes[i];
    }
    return value;
  });
}

uint16_t PhyRegister(EmulatedAdapter& a, uint16_t reg) {
  return a.WithChip([&](Chip& chip) { return chip.phy()->Read(reg); });
}

// The ways the chip comes up or reloads, as the tool sets them off.
struct Trigger {
  const char* name;
  std::function<void(EmulatedAdapter&, KvlDeviceEntry&)> fire;
};

const Trigger kTriggers[] = {
    {"restart", [](EmulatedAdapter& a, KvlDeviceEntry&) { a.Restart(); }},
    {"hard reset",
     [](EmulatedAdapter&, KvlDeviceEntry& d) {
       EXPECT_NE(API_UsbExtDbgFlag(&d, KVL_EXT_DBG_HARD_RESET), 0u);
     }},
    {"software reset",
     [](EmulatedAdapter&, KvlDeviceEntry& d) {
       EXPECT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xCFFE, 1, 0x01));
     }},
    {"software autoload",
     [](EmulatedAdapter&, KvlDeviceEntry& d) {
       EXPECT_TRUE(WriteLe(d, KVL_SPACE_USB, 0xCFFE, 1, 0x02));
     }},
};

TEST(AutoloadReplay, EfuseRecordsReachTheLiveRegistersWheneverTheChipLoads) {
  const Bytes content = Join({PlaRecord(0xE818, {0x0A, 0x02, 0xFB, 0x03}),
                              {0x00, 0x00},
                              UsbRecord(0xC054, {0x05, 0x31}),
                              GphyRecord(0xA430, 0x0000),
                              {0xFF},
                              PlaRecord(0xE814, {0x55})});
  for (const Trigger& t : kTriggers) {
    SCOPED_TRACE(t.name);
    TestStation st({"chip=KVL3330BvB"});
    EmulatedAdapter& a = st.adapter(0);
    KvlDeviceEntry d = OpenDevice(0);
    Store(a, Medium::kEfuse, 0, content);
    EXPECT_EQ(Peek(a, Space::kPla, 0xE818, 4), 0u) << "nothing before the chip loads";
    t.fire(a, d);
    EXPECT_EQ(Peek(a, Space::kPla, 0xE818, 4), 0x03FB020Au);
    EXPECT_EQ(Peek(a, Space::kUsb, 0xC054, 2), 0x3105u);
    EXPECT_EQ(PhyRegister(a, kPhyPowerSave), 0u);
    EXPECT_EQ(Peek(a, Space::kPla, 0xE814, 1), 0u) << "a record after the end is not loaded";
  }
}

TEST(AutoloadReplay, AChipBuiltWithContentComesUpWithIt) {
  TestStation st({"chip=KVL3330vA"});
  EmulatedAdapter& a = st.adapter(0);
  Store(a, Medium::kEfuse, 0, PlaRecord(0xE818, {0x0A, 0x02}));
  // A fresh view of the same images, as another process opening the station gets.
  AdapterMedia media = a.WithMedia([](AdapterMedia& m) {
    AdapterMedia copy;
    copy[Medium::kEfuse] = Image::InMemory(
        std::vector<uint8_t>(m[Medium::kEfuse].bytes().begin(), m[Medium::kEfuse].bytes().end()));
    return copy;
  });
  EmulatedAdapter fresh(a.desc(), std::move(media));
  EXPECT_EQ(Peek(fresh, Space::kPla, 0xE818, 2), 0x020Au);
}

TEST(AutoloadReplay, TheMainAreaIsTheChipsOwn) {
  struct Case {
    const char* spec;
    size_t first;  // where the main area begins
    size_t limit;  // the byte records end before
  };
  const Case cases[] = {
      {"chip=KVL3330vA", 0, 0xBA},
      {"chip=KVL3310B", 0x20, 0xBA},           // calibration bytes before it
      {"chip=KVL3330BvA", 0x30, 0xBA},         // production chips skip their calibration
      {"chip=KVL3330BvA,tested=es", 0, 0xBA},  // engineering samples do not
      {"chip=KVL3360", 0, 0x1CC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    TestStation st({c.spec});
    EmulatedAdapter& a = st.adapter(0);
    // A record at the area's start loads; one that would end on the limit byte does not.
    const Bytes first = PlaRecord(0xE820, {0x11});
    Bytes content = first;
    content.resize(c.limit - c.first - 4, 0x00);
    const Bytes last = PlaRecord(0xE824, {0x22, 0x33});  // 5 bytes: reaches the limit byte
    content.insert(content.end(), last.begin(), last.end());
    Store(a, Medium::kEfuse, c.first, content);
    a.Restart();
    EXPECT_EQ(Peek(a, Space::kPla, 0xE820, 1), 0x11u);
    EXPECT_EQ(Peek(a, Space::kPla, 0xE824, 2), 0u);
    // One byte earlier it ends before the limit and loads.
    content.erase(content.end() - 6);
    content.push_back(0xFF);
    Store(a, Medium::kEfuse, c.first, content);
    a.Restart();
    EXPECT_EQ(Peek(a, Space::kPla, 0xE824, 2), 0x3322u);
  }
}

TEST(AutoloadReplay, CalibrationBytesBeforeTheMainAreaAreNotRecords) {
  TestStation st({"chip=KVL3310B"});
  EmulatedAdapter& a = st.adapter(0);
  Store(a, Medium::kEfuse, 0, PlaRecord(0xE820, {0x11}));
  a.Restart();
  EXPECT_EQ(Peek(a, Space::kPla, 0xE820, 1), 0u);
}

TEST(AutoloadReplay, ACancelledDwordOfThe3360IsNotLoaded) {
  TestStation st({"chip=KVL3360"});
  EmulatedAdapter& a = st.adapter(0);
  // Record one at 0 (4 bytes), record two at 4, cancelled in block 1, record three at 8.
  Store(a, Medium::kEfuse, 0,
        Join({PlaRecord(0xE820, {0x11}), PlaRecord(0xE824, {0x22}), PlaRecord(0xE828, {0x33})}));
  a.WithMedia([](AdapterMedia& m) {
    std::span<uint8_t> fuses = m[Medium::kEfuse].bytes();
    std::fill_n(fuses.begin() + 0x400 + 4, 4, 0x00);
  });
  a.Restart();
  EXPECT_EQ(Peek(a, Space::kPla, 0xE820, 1), 0x11u);
  EXPECT_EQ(Peek(a, Space::kPla, 0xE824, 1), 0u);
  EXPECT_EQ(Peek(a, Space::kPla, 0xE828, 1), 0x33u) << "the zero fillers are stepped over";
}

TEST(AutoloadReplay, TheEepromLoadsFirstAndGivesTheNodeId) {
  TestStation st({"chip=KVL3330vA,eeprom=93c56,mac=02C5A1000001"});
  EmulatedAdapter& a = st.adapter(0);
  Store(a, Medium::kEeprom, 0,
        Join({{0x29, 0x81, 0x02, 0xC5, 0xA1, 0x12, 0x34, 0x56},
              PlaRecord(0xE820, {0x11, 0x12}),
              UsbRecord(0xC052, {0x79, 0x77})}));
  Store(a, Medium::kEfuse, 0, PlaRecord(0xE820, {0x21}));
  a.Restart();
  EXPECT_EQ(Peek(a, Space::kPla, 0xC000, 4), 0x12A1C502u);
  EXPECT_EQ(Peek(a, Space::kPla, 0xC004, 2), 0x5634u);
  // The address the adapter answers to is the EEPROM's node ID too, not the factory one.
  EXPECT_EQ(Peek(a, Space::kPla, 0xD000, 4), 0x12A1C502u);
  EXPECT_EQ(Peek(a, Space::kPla, 0xD004, 2), 0x5634u);
  EXPECT_EQ(Peek(a, Space::kPla, 0xE820, 2), 0x1221u) << "the eFuse record wins its byte";
  EXPECT_EQ(Peek(a, Space::kUsb, 0xC052, 2), 0x7779u);
  // Without the identification code the EEPROM holds no content.
  Store(a, Medium::kEeprom, 0, {0x29, 0x80, 0x02, 0xC5, 0xA1, 0x77, 0x77, 0x77});
  a.Restart();
  EXPECT_EQ(Peek(a, Space::kPla, 0xC004, 2), 0x0100u) << "the power-on node ID";
}

TEST(AutoloadReplay, RecordsThatResetOrAutoloadDoNotStartAgain) {
  TestStation st({"chip=KVL3360"});
  EmulatedAdapter& a = st.adapter(0);
  Store(a, Medium::kEfuse, 0, Join({UsbRecord(0xCFFE, {0x03}), PlaRecord(0xE820, {0x11})}));
  a.Restart();  // would never end if the records set the autoload off again
  EXPECT_EQ(Peek(a, Space::kPla, 0xE820, 1), 0x11u);
}

TEST(ReplayRecords, KindsSizesAndUnknownBytes) {
  struct Case {
    const char* name;
    Bytes content;
    bool dash;
    size_t replayed;
  };
  const std::vector<Case> cases = {
      {"empty", {0xFF}, false, 0},
      {"fillers and unknown bytes", {0x00, 0x01, 0x1F, 0x00, 0xFF}, false, 0},
      {"UPHY and SW-defined records are stepped over",
       Join({{0xA3, 0x10},
             {0x60, 0x05, 0x12, 0x34},
             {0xC1, 0x00, 0x34, 0x12},
             PlaRecord(0xE820, {1})}),
       false, 4},
      {"DASH OCP bytes are unknown on chips without them",
       Join({{0xE1, 0x00}, PlaRecord(0xE820, {1})}), false, 1},
      {"DASH OCP records on the 3360",
       Join({{0xE1, 0x00, 0x00, 0xE8, 0x20, 0x01, 0x02}, PlaRecord(0xE820, {1})}), true, 2},
      {"longest PLA record", PlaRecord(0xE900, Bytes(32, 0x5A)), false, 1},
  };
  for (const Case& c : cases) {
    TestStation st({"chip=KVL3360"});
    size_t replayed = st.adapter(0).WithChip(
        [&](Chip& chip) { return ReplayRecords(chip, c.content, 0, 0x100, c.dash); });
    EXPECT_EQ(replayed, c.replayed) << c.name;
  }
}

}  // namespace KV_UNITY_ID
}  // namespace kvsim
