/*
 * Prints a header line for the run and then one line per adapter, on console and log, and stops at
 * the first adapter it cannot accept. An adapter line is put together from several messages
 * without a line end, so the order of the calls is the order of the columns. ListAdapters checks
 * the device kind first, prints the index, description and address, and then either refuses the
 * adapter or adds its chip details. The Results slots carry the verdict: a code already stored
 * there refuses an adapter just as a check made here does.
 */
#include "patch/base/listing.h"

#include <cstring>

#include "patch/base/banner.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/base/result_record.h"

namespace {

// Result of a device of a kind this tool cannot use.
constexpr uint32_t kOtherDeviceKind = 29;

// Matches any value in a row of the product name table.
constexpr int32_t kAny = -1;

// The family must match exactly, while icCode and product may hold kAny.
struct ProductNameRow {
  int32_t family;
  int32_t icCode;
  int32_t product;
  const char* name;
};

// The first matching row names the product: specific rows come before the catch-all
// row of their family or IC code.
constexpr ProductNameRow kProductNames[] = {
    {FAMILY_3480, kAny, kAny, " - KVL3480EPU"},    {FAMILY_3320, 5, kAny, " - KVL3310B"},
    {FAMILY_3320, kAny, 6, " - KVL3320BPU"},       {FAMILY_3320, kAny, 3, " - KVL3320BM"},
    {FAMILY_3320, kAny, 2, " - KVL3320BN"},        {FAMILY_3320, kAny, 4, " - KVL3320BNM"},
    {FAMILY_3320, kAny, kAny, " - KVL3320B"},      {FAMILY_3330, 6, kAny, " - KVL3330vA"},
    {FAMILY_3330, 7, kAny, " - KVL3330vA"},        {FAMILY_3330, 8, 9, " - KVL3330AM"},
    {FAMILY_3330, 8, 10, " - KVL3340vA"},          {FAMILY_3330, 8, 11, " - KVL3330AD"},
    {FAMILY_3330, 8, kAny, " - KVL3330vBSeries"},  {FAMILY_3330, 9, 14, " - KVL3330AMvB"},
    {FAMILY_3330, 9, 13, " - KVL3340vB"},          {FAMILY_3330, 9, 15, " - KVL3330ADvB"},
    {FAMILY_3330, 9, kAny, " - KVL3330vC"},        {FAMILY_3330, 10, kAny, " - KVL3330BvA"},
    {FAMILY_3330, kAny, 18, " - KVL3330BM"},       {FAMILY_3330, kAny, 19, " - KVL3330BDvA"},
    {FAMILY_3330, kAny, 20, " - KVL3330BHvA"},     {FAMILY_3330, kAny, 21, " - KVL3330BND"},
    {FAMILY_3330, kAny, 22, " - KVL3380vA"},       {FAMILY_3330, kAny, 23, " - KVL3380AHvA"},
    {FAMILY_3330, kAny, 24, " - KVL3380vASeries"}, {FAMILY_3330, kAny, 25, " - KVL3340BvB"},
    {FAMILY_3330, kAny, kAny, " - KVL3330BvB"},    {FAMILY_3360, kAny, 28, " - J2500U"},
    {FAMILY_3360, kAny, 29, " - KVL3360AG"},       {FAMILY_3360, kAny, kAny, " - KVL3360"},
};

bool Matches(int32_t rowValue, int32_t value) {
  return rowValue == kAny || rowValue == value;
}

// Null for families without a name.
const char* ProductName(const Adapter& adapter) {
  // Order decides the name. Family 3330 with IC code 9 and product 12 passes the rows for products
  // 14, 13 and 15 and stops at the IC code's own row, " - KVL3330vC". The family is compared as a
  // whole value, so an adapter with two family bits set matches no row.
  for (const ProductNameRow& row : kProductNames) {
    if (row.family == adapter.Family && Matches(row.icCode, adapter.IcCode) &&
        Matches(row.product, adapter.ProductIndex)) {
      return row.name;
    }
  }
  return nullptr;
}

// Chips that carry a lot code.
bool HasLotCode(int32_t icCode) {
  return icCode >= 8 && icCode <= 14 && icCode != 12;
}

void PrintLotCode(const IoRequest* context, const Adapter& adapter) {
  if (!HasLotCode(adapter.IcCode)) {
    DbgPrintA(context, DBG_INFO, " - N/A");
    LogPrintA(context, DBG_INFO, context->LogFile, " - N/A");
    return;
  }
  const std::array<uint8_t, 12>& lot = adapter.LotCode;
  // Only the bytes at even positions are shown: a lot code "ABCDEFGHIJKL" prints as "AC EG IK".
  DbgPrintA(context, DBG_INFO, " - %c%c %c%c %c%c", lot[0], lot[2], lot[4], lot[6], lot[8],
            lot[10]);
  LogPrintA(context, DBG_INFO, context->LogFile, " - %c%c %c%c %c%c", lot[0], lot[2], lot[4],
            lot[6], lot[8], lot[10]);
}

// Reports a refused adapter and stores its code.
uint32_t Refuse(IoRequest* context, uint32_t index, uint32_t code, const char* message) {
  // Keeps the slot equal to the value ListAdapters returns. The message ends its own line, a
  // result line may follow under /log, and the last line end leaves a blank line after the
  // refusal.
  context->Results[index] = static_cast<int32_t>(code);
  Report(context, DBG_ALWAYS, kColorRed, "%s", message);
  if (context->LogResult != 0) {
    PrintResult(code, context->LogFile, context->BrandName);
  }
  Report(context, DBG_ALWAYS, 0, "\n");
  return code;
}

bool ChipNeedsNewChipOption(const Adapter& adapter) {
  return adapter.UnsupportedRev != 0 || adapter.UnknownChip != 0;
}

}  // namespace

// The index is printed in hexadecimal, so adapter 11 appears as #0B.
void PrintAdapterLine(const IoRequest* context, const Adapter& adapter, uint32_t index) {
  const KvlDeviceEntry& device = adapter.Device;
  // The description field need not hold a terminating zero.
  int length = static_cast<int>(strnlen(device.Description, sizeof device.Description));
  const uint8_t* mac = device.MacAddress;
  DbgPrintA(context, DBG_INFO, "#%02X %.*s (%02X:%02X:%02X:%02X:%02X:%02X)", index, length,
            device.Description, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  LogPrintA(context, DBG_INFO, context->LogFile, "#%02X %.*s (%02X:%02X:%02X:%02X:%02X:%02X)",
            index, length, device.Description, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

// A family without a name gets no name column, and the line goes straight on to the packaging
// version. A chip without a lot code still fills that column, with "N/A".
void PrintChipDetails(const IoRequest* context, const Adapter& adapter) {
  if (const char* name = ProductName(adapter)) {
    Report(context, DBG_INFO, 0, "%s", name);
  }
  Report(context, DBG_INFO, 0, " - %2.2X", adapter.ChipPackagingVer);
  PrintLotCode(context, adapter);
  Report(context, DBG_INFO, 0, " - %4.4X", adapter.Device.PortNo);
  Report(context, DBG_INFO, 0, " - %4.4X", adapter.Device.HubNo);
  Report(context, DBG_INFO, 0, " - %2.2X", adapter.EfuseMarkBit);
  Report(context, DBG_INFO, 0, "\n");
}

uint32_t ListAdapters(IoRequest* context, uint32_t count) {
  DbgPrintA(context, DBG_INFO, "%s, %s, v%s,%s", context->BrandName, context->ProgramName.data(),
            kProgramVersion, kBuildDate);
  LogPrintA(context, DBG_INFO, context->LogFile, "%s, %s, v%s,%s", context->BrandName,
            context->ProgramName.data(), kProgramVersion, kBuildDate);
  DbgPrintA(context, DBG_INFO, "\n\n");
  LogPrintA(context, DBG_INFO, context->LogFile, "\n\n");

  // The second bound keeps the index inside Adapters and Results, which both have kAdapterSlots
  // entries.
  for (uint32_t i = 0; i < count && i < kAdapterSlots; ++i) {
    Adapter& adapter = context->Adapters[i];
    // Comes before the adapter line, so this message stands alone without index or address. The
    // new-chip option does not lift it.
    if (adapter.Device.DeviceKind != KVL_DEVICE_KIND_NIC) {
      return Refuse(context, i, kOtherDeviceKind, " - Not support this NIC type!!!\n");
    }
    // Only stores the code here. The refusal follows after PrintAdapterLine, so that its message
    // completes the line naming the adapter.
    if (context->Flags.NewChip == 0 && ChipNeedsNewChipOption(adapter)) {
      context->Results[i] = E_PG_NOT_SUPPORT_NIC;
    }
    PrintAdapterLine(context, adapter, i);
    // Also catches a code stored before the listing began, which is returned unchanged.
    if (uint32_t code = static_cast<uint32_t>(context->Results[i]); code != 0) {
      return Refuse(context, i, code, " - Not Support This Adapter!!!\n");
    }
    PrintChipDetails(context, adapter);
  }
  Report(context, DBG_ALWAYS, 0, "\n");
  return 0;
}
