// Test helper: a run context set up for one chip as the job would set it up, with the CFG
// file (and node-ID file) written into a temporary folder, for reading through the reader.
#ifndef TESTS_SUPPORT_CFG_TEST_SUPPORT_H
#define TESTS_SUPPORT_CFG_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "patch/autoload/cfg_reader.h"
#include "patch/base/command_codes.h"
#include "patch/base/eeprom_items.h"
#include "tests/support/profile_test_support.h"
#include "tests/support/temp_dir.h"

// Chips by family, IC code and product, as identification gives them.
struct CfgChip {
  int32_t family;
  int32_t icCode;
  int32_t product;
};
inline constexpr CfgChip k3320B{FAMILY_3320, 4, 1};
inline constexpr CfgChip k3330vA{FAMILY_3330, 7, 7};     // no serial number
inline constexpr CfgChip k3330vB{FAMILY_3330, 8, 8};     // serial format 1, UTF-16 strings
inline constexpr CfgChip k3340vA{FAMILY_3330, 8, 10};    // no U2 suspend-PHY switch
inline constexpr CfgChip k3330vC{FAMILY_3330, 9, 12};    // serial format 2, compact strings
inline constexpr CfgChip k3330BvA{FAMILY_3330, 10, 16};  // serial format 3
inline constexpr CfgChip k3380{FAMILY_3330, 11, 22};     // serial format 3, bcdDevice 0x3104
inline constexpr CfgChip k3360{FAMILY_3360, 13, 27};

class CfgReaderTest : public ProfileTest {
 protected:
  // Sets the profile of `chip` for an EEPROM /w and empties both item tables.
  void UseChip(const CfgChip& chip, uint32_t target = PG_TARGET_EEPROM) {
    Context().PgTarget = target;
    Context().Command = CMD_WRITE;
    adapter_ = &Chip(chip.family, chip.icCode, chip.product);
    ASSERT_EQ(Setup(*adapter_), 0u) << Console();
    cfgPath_ = (dir_.Path() / "chip.cfg").string();
    nodeIdPath_ = (dir_.Path() / "NodeID.cfg").string();
    bakPath_ = (dir_.Path() / "chip.bak").string();
    nodeIdBakPath_ = (dir_.Path() / "NodeID.bak").string();
    Context().CfgFileName = cfgPath_.c_str();
    Context().BakFileName = bakPath_.c_str();
    Context().NodeIdCfgFileName = nodeIdPath_.c_str();
    Context().NodeIdBakFileName = nodeIdBakPath_.c_str();
    InitItemTable(Cfg());
    InitItemTable(Nic());
  }

  // Writes `text` as the CFG file and reads it.
  uint32_t Read(const std::string& text) {
    dir_.Write("chip.cfg", text);
    StdoutCapture capture;
    const uint32_t result = SetEepromTableFromCfg(&Context(), adapter_);
    console_ = capture.Text();
    return result;
  }

  void WriteNodeIdFile(const std::string& text) { dir_.Write("NodeID.cfg", text); }
  // Reads what is in the CFG file now, without writing it.
  uint32_t ReadAgain() {
    StdoutCapture capture;
    InitItemTable(Cfg());
    const uint32_t result = SetEepromTableFromCfg(&Context(), adapter_);
    console_ = capture.Text();
    return result;
  }

  ItemTable Cfg() { return EepromCfgItems(Context().Eeprom); }
  ItemTable Nic() { return EepromNicItems(Context().Eeprom); }
  const ConfigItem& CfgItem(ItemId id) { return *FindItem(Cfg(), id); }
  ConfigItem& NicItem(ItemId id) { return *FindItem(Nic(), id); }
  std::vector<uint8_t> Data(ItemId id) {
    const ConfigItem& item = CfgItem(id);
    if (item.Valid == 0) {
      return {};
    }
    return {item.Data.begin(), item.Data.begin() + item.DataLength};
  }

  TempDir dir_;
  std::string cfgPath_;
  std::string nodeIdPath_;
  std::string bakPath_;
  std::string nodeIdBakPath_;
  Adapter* adapter_ = nullptr;
};

#endif  // TESTS_SUPPORT_CFG_TEST_SUPPORT_H
