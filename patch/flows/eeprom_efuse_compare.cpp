/*
 * Compares the settings held in the EEPROM with those in the eFuse and prints the outcome item by
 * item. CompareEepromAndEfuse turns away a chip with no EEPROM support or no EEPROM present, has
 * both media read, then walks kCompared in table order. For each row CompareItem looks the item up
 * in both item lists of the context, prints the two values through ValueText and leaves the
 * verdict to SameItem. A mismatch does not end the walk, so one run shows all differences before
 * the failure code is returned.
 */
#include "patch/flows/eeprom_efuse_compare.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "patch/autoload/serial_number.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/efuse/efuse_nic_items.h"
#include "patch/flows/pg_eeprom.h"

namespace {

// How an item's value is written on its line.
enum class Shown : uint8_t { kBytes, kText, kSerial, kVersion, kFlowControl };

// `shown` affects only the printed text; the verdict comes from the stored bytes, so a new row
// needs no matching comparison code.
struct ComparedRow {
  ItemId id;
  Shown shown;
  bool internalOnly;  // compared only with /shincfg
};

// clang-format off
constexpr ComparedRow kCompared[] = {
    {ItemId::NodeId, Shown::kBytes, false},          {ItemId::Vid, Shown::kBytes, false},
    {ItemId::Pid, Shown::kBytes, false},             {ItemId::LpmBeslEn, Shown::kBytes, false},
    {ItemId::SpiFlashEn, Shown::kBytes, false},      {ItemId::LedSelCfg, Shown::kBytes, false},
    {ItemId::NoRemoteWakeup, Shown::kBytes, false},  {ItemId::BosDescSuperspeed, Shown::kBytes, false},
    {ItemId::Manufacture, Shown::kText, false},      {ItemId::Product, Shown::kText, false},
    {ItemId::LanDis, Shown::kBytes, false},          {ItemId::LinkOk, Shown::kBytes, false},
    {ItemId::Docking, Shown::kBytes, false},         {ItemId::Sn, Shown::kSerial, false},
    {ItemId::EcmFlowCtrl, Shown::kBytes, false},     {ItemId::GphyFlowCtrl, Shown::kFlowControl, false},
    {ItemId::BcdDevice, Shown::kBytes, false},       {ItemId::GphyGbcr, Shown::kBytes, true},
    {ItemId::LinkCapa, Shown::kBytes, false},        {ItemId::SelfPower, Shown::kBytes, false},
    {ItemId::LpmEn, Shown::kBytes, false},           {ItemId::LanWakeEn, Shown::kBytes, false},
    {ItemId::MacClone, Shown::kBytes, false},        {ItemId::CTapShort, Shown::kBytes, false},
    {ItemId::AppleLightning, Shown::kBytes, false},  {ItemId::DisableU2SusPhy, Shown::kBytes, false},
    {ItemId::MdiSwap, Shown::kBytes, false},         {ItemId::TxPolSwap, Shown::kBytes, false},
    {ItemId::VersionInfo, Shown::kVersion, false},
};
// clang-format on

uint8_t At(const ConfigItem& item, size_t index) {
  // Bytes past DataLength read as 0, so a short item still prints in the fixed formats below.
  return index < item.DataLength ? item.Data[index] : 0;
}

std::string Hex(uint8_t value) {
  // Two digits, a space and the terminator fill the four bytes exactly.
  char b[4];
  std::snprintf(b, sizeof b, "%2.2X ", value);
  return b;
}

std::string ValueText(const IoRequest* context, Shown shown, const ConfigItem* item) {
  // The same test of absence as in SameItem: two "N/A" lines are a pass.
  if (item == nullptr || item->Valid == 0) {
    return "N/A";
  }
  std::string text;
  switch (shown) {
    case Shown::kText: {
      // Below HwSuppDescVer 2 the characters are every second byte from index 2, so a DataLength
      // of 6 takes bytes 2 and 4. From version 2 on they are consecutive and start at index 3.
      const bool everyOther = context->HwSuppDescVer < 2;
      for (size_t i = everyOther ? 2 : 3; i < item->DataLength; i += everyOther ? 2 : 1) {
        text += static_cast<char>(item->Data[i]);
      }
      return text;
    }
    case Shown::kSerial: {
      const SerialChars chars = SerialNumberCharsOf(*item, context->HwSuppSnVer);
      return std::string(chars.begin(), chars.end());
    }
    case Shown::kVersion: {
      char b[40];
      // Low byte first. Data 05 01 D2 04 gives cfg 0x04D2 = 1234 and prints as V1.05(1.234).
      const unsigned cfg = At(*item, 2) | (At(*item, 3) << 8);
      std::snprintf(b, sizeof b, "V%d.%02d(%u.%03u)", At(*item, 1), At(*item, 0), cfg / 1000,
                    cfg % 1000);
      return b;
    }
    case Shown::kFlowControl: {
      char b[24];
      // The bytes are printed as stored and then swapped: 34 12 becomes "34 12 (Data: 12 34)".
      std::snprintf(b, sizeof b, "(Data: %2.2X %2.2X)", At(*item, 1), At(*item, 0));
      for (size_t i = 0; i < item->DataLength; ++i) {
        text += Hex(item->Data[i]);
      }
      return text + b;
    }
    case Shown::kBytes:
      break;
  }
  for (size_t i = 0; i < item->DataLength; ++i) {
    text += Hex(item->Data[i]);
  }
  return text;
}

bool SameItem(const ConfigItem* a, const ConfigItem* b) {
  const bool hasA = a != nullptr && a->Valid != 0;
  const bool hasB = b != nullptr && b->Valid != 0;
  // An item missing from both media counts as equal, one missing from a single medium as
  // different.
  if (!hasA || !hasB) {
    return hasA == hasB;
  }
  // The lengths must match first, because the byte comparison is bounded by the length of `a`
  // alone.
  return a->DataLength == b->DataLength &&
         std::equal(a->Data.begin(), a->Data.begin() + a->DataLength, b->Data.begin());
}

// One item's two lines and its verdict; true when they agree.
bool CompareItem(IoRequest* context, const ComparedRow& row, const char* keyword) {
  const ConfigItem* eeprom = FindItem(EepromNicItems(context->Eeprom), row.id);
  const ConfigItem* efuse = FindItem(EfuseNicItems(context->Efuse), row.id);
  Report(context, DBG_INFO, 0, "%s = %s  EEPROM\n", keyword,
         ValueText(context, row.shown, eeprom).c_str());
  Report(context, DBG_INFO, 0, "%s = %s  EFUSE\n", keyword,
         ValueText(context, row.shown, efuse).c_str());
  if (SameItem(eeprom, efuse)) {
    Report(context, DBG_INFO, 0, "  Pass!!!\n");
    return true;
  }
  Report(context, DBG_INFO, kColorRed, "  Fail!!!\n");
  return false;
}

// Takes the printed name from the EEPROM item table, so the EEPROM and eFuse lines of an item
// carry the same keyword.
const char* KeywordOf(ItemId id) {
  for (const ItemRow& row : EepromItemRows()) {
    if (row.id == id) {
      return row.keyword;
    }
  }
  return "";
}

// Prints the closing failure line and hands the code back unchanged, which lets each failing exit
// of the comparison end in one statement.
uint32_t Failed(IoRequest* context, uint32_t code) {
  Report(context, DBG_INFO, kColorRed, "Content Compare Failed !!!\n");
  return code;
}

}  // namespace

uint32_t CompareEepromAndEfuse(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "CompareEepromAndEfuse");
  Report(context, DBG_INFO, 0, "\n");
  Report(context, DBG_INFO, 0, "Compare EEPROM and Efuse content ...\n");
  if (context->Eeprom.HwSuppEeprom < 1) {
    Report(context, DBG_INFO, 0, "This chip does not support EEPROM.\n");
    return Failed(context, E_PG_EEPROM_COMPARE_FAIL);
  }
  if (context->Eeprom.Present == 0) {
    return Failed(context, E_PG_EEPROM_COMPARE_FAIL);
  }
  // Both reads must succeed before the loop, which only looks at the item lists and would
  // otherwise judge stale or missing items.
  if (const uint32_t code = SetEfuseOtpTable(context, adapter)) {
    return Failed(context, code);
  }
  if (const uint32_t code = SetEepromOtpTable(context, adapter)) {
    return Failed(context, code);
  }
  bool same = true;
  for (const ComparedRow& row : kCompared) {
    // A skipped row has no say in the result: without /shincfg a GPHY_GBCR difference goes
    // unreported and the comparison can still pass.
    if (row.internalOnly && context->Flags.ShowInternalCfg == 0) {
      continue;
    }
    // CompareItem stands left of && so that it runs even after a mismatch; with the operands
    // swapped, the report would stop at the first difference.
    same = CompareItem(context, row, KeywordOf(row.id)) && same;
  }
  if (!same) {
    return Failed(context, E_PG_EEPROM_COMPARE_FAIL);
  }
  Report(context, DBG_INFO, kColorYellow, "Content Compare Pass!!!\n");
  return 0;
}
