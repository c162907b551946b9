/*
 * Turns the three identification bytes of the flash into a name, two ID values and a geometry.
 * GetFlashInfo reads the bytes, ClassifyFlash interprets them without touching the context,
 * ReportIdentity prints the result and SetGeometry stores the sector and block counts. An all-zero
 * answer is printed but leaves the stored IDs and geometry as they were.
 */
#include "patch/flash/flash_info.h"

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/flash/flash_interface.h"

namespace {

// A part the table does not know is taken to have this size unless /fhsize gives one.
constexpr uint32_t kAssumedSectors = 128;
// Agrees with kAssumedSectors: 8 blocks of 64 KB and 128 sectors of 4 KB are both 512 KB.
constexpr uint32_t kAssumedBlocks = 8;
constexpr uint32_t kSectorKB = 4;
constexpr uint32_t kBlockKB = 64;
constexpr uint32_t kOneMegabyte = 1048576;

void SetGeometry(FlashTable& flash, const FlashIdentity& identity) {
  // The table wins over a size given by the user, which counts only for a part without a row.
  if (identity.kind == FlashIdentity::kTableDevice) {
    flash.FlashSectorCount = identity.row->Sectors;
    flash.FlashBlockCount = identity.row->Blocks;
    // The flag is only cleared here; for other parts it keeps the value it had.
    if (identity.row->NoSectorErase) {
      flash.FlashSectorEraseOk = 0;
    }
    return;
  }
  if (flash.FlashSizeGiven != 0) {
    // Rounds down to whole sectors. 130 KB becomes 128 KB, 32 sectors and 2 blocks; 100 KB stays,
    // as 25 sectors but only 1 block.
    flash.FlashInputSize = flash.FlashSizeKB / kSectorKB * kSectorKB;
    flash.FlashSectorCount = flash.FlashInputSize / kSectorKB;
    flash.FlashBlockCount = flash.FlashInputSize / kBlockKB;
    return;
  }
  flash.FlashSectorCount = kAssumedSectors;
  flash.FlashBlockCount = kAssumedBlocks;
}

void ReportIdentity(IoRequest* context, const Adapter* adapter, const FlashIdentity& identity) {
  const uint32_t nic = adapter->NicIndex;
  Report(context, DBG_INFO, 0, "#%d  Flash Manufacturer : \n", nic);
  if (identity.makerName == nullptr) {
    Report(context, DBG_INFO, kColorDarkYellow, "#%d Unknown Manufacturer\n", nic);
  } else {
    Report(context, DBG_INFO, 0, "#%d %s\n", nic, identity.makerName);
    Report(context, DBG_INFO, 0, "#%d  Flash ID : %s\n", nic,
           identity.row != nullptr ? identity.row->FlashId : "Unknown Device");
  }
  Report(context, DBG_INFO, 0, "#%d  Flash Manufacturer ID : 0x%hX\n", nic,
         identity.manufacturerValue);
  Report(context, DBG_INFO, 0, "#%d  Flash Device ID : 0x%hX\n", nic, identity.deviceValue);
}

}  // namespace

// The split of the bytes depends on the maker. For 12 34 56 (hexadecimal), a maker found from the
// first byte gives manufacturer 0x12 and device 0x3456; otherwise the values are 0x3412 and 0x56.
FlashIdentity ClassifyFlash(uint8_t manufacturer, uint8_t memoryType, uint8_t capacity) {
  if (const char* maker = FlashMakerName(manufacturer); maker != nullptr) {
    const FlashDeviceRow* row = FindFlashDevice(manufacturer, memoryType, capacity);
    return {row != nullptr ? FlashIdentity::kTableDevice : FlashIdentity::kUnknownDevice, maker,
            row, manufacturer, static_cast<uint16_t>(memoryType << 8 | capacity)};
  }
  const auto combined = static_cast<uint16_t>(memoryType << 8 | manufacturer);
  if (combined == kIssiManufacturerValue) {
    // The combined value names the maker even when the capacity does not match, so the name is
    // still printed, with an unknown device.
    const bool known = capacity == kIssiPm25lq032cCapacity;
    return {known ? FlashIdentity::kTableDevice : FlashIdentity::kUnknownDevice,
            kIssiPm25lq032c.MakerName, known ? &kIssiPm25lq032c : nullptr, combined, capacity};
  }
  return {FlashIdentity::kUnknownManufacturer, nullptr, nullptr, combined, capacity};
}

uint32_t GetFlashInfo(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d GetFlashInfo...\n", adapter->NicIndex);
  uint8_t id[3] = {};
  if (FlashReadDID(context, adapter, id) != 0) {
    return E_PG_FLASH_READ_FAIL;
  }
  const FlashIdentity identity = ClassifyFlash(id[0], id[1], id[2]);
  ReportIdentity(context, adapter, identity);
  // Both values are zero only when all three bytes are, in either split.
  if (identity.manufacturerValue == 0 && identity.deviceValue == 0) {
    return E_PG_FLASH_NOT_SUPPORT;
  }
  FlashTable& flash = context->Flash;
  flash.FlashMfrId = identity.manufacturerValue;
  flash.FlashDevId = identity.deviceValue;
  SetGeometry(flash, identity);
  if (identity.kind != FlashIdentity::kTableDevice && flash.FlashSizeGiven != 0) {
    DbgPrint(context, DBG_TRACE, "#%d Input FlashSize = %d KBytes\n", adapter->NicIndex,
             flash.FlashSizeKB);
    LogPrint(context, DBG_TRACE, context->LogFile, "#%d Input FlashSize = %d KBytes",
             adapter->NicIndex, flash.FlashSizeKB);
  }
  return 0;
}

void DispNicFlashSize(IoRequest* context, Adapter* adapter, uint32_t bytes) {
  Report(context, DBG_TRACE, 0, "#%d DispNicFlashSize...\n", adapter->NicIndex);
  // Division drops the fraction: 1572864 bytes print as 1 MBytes, while 1048575 print as 1023
  // KBytes.
  if (bytes > kOneMegabyte - 1) {
    Report(context, DBG_INFO, 0, "#%d FlashSize = %dMBytes\n", adapter->NicIndex,
           bytes / kOneMegabyte);
  } else {
    Report(context, DBG_INFO, 0, "#%d FlashSize = %dKBytes\n", adapter->NicIndex, bytes / 1024);
  }
}
