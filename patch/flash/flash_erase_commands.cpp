/*
 * Erases the whole chip and checks that it is blank, or erases a single sector or block. The
 * whole-chip path erases once, then reads back with CheckUnitBlank in the unit the flash uses and
 * stops at the first one that is not blank. The single-unit commands check the number against the
 * flash's count and then hand over to the erase function, with no read-back here.
 */
#include "patch/flash/flash_erase_commands.h"

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/flash/flash_device_table.h"
#include "patch/flash/flash_image_commands.h"
#include "patch/flash/flash_info.h"
#include "patch/flash/flash_memory.h"
#include "patch/flash/flash_progress.h"
#include "patch/flash/flash_unit_io.h"

namespace {

uint32_t EraseAndCheck(IoRequest* context, Adapter* adapter) {
  const uint32_t nic = adapter->NicIndex;
  FlashTable& flash = context->Flash;
  if (flash.FlashDetected == 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Flash does not exist !!!\n", nic);
    return E_PG_FLASH_NOT_SUPPORT;
  }
  ConsolePrint(context, DBG_INFO, 0, "#%d Do Flash erase...\n", nic);
  // Any erase error becomes E_PG_FLASH_ERASE_FAIL, the same code a failed blank check returns, so
  // only the messages tell the two apart.
  if (FlashErase(context, adapter) != 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Flash erase is Failed !!!\n", nic);
    return E_PG_FLASH_ERASE_FAIL;
  }
  Report(context, DBG_INFO, 0, "#%d Flash erase finished\n", nic);
  ConsolePrint(context, DBG_INFO, 0, "#%d Start Verify...\n", nic);
  DispNicFlashSize(context, adapter, FlashCapacity(flash));
  const bool blocks = flash.FlashBlockUnit != 0;
  const uint32_t count = blocks ? flash.FlashBlockCount : flash.FlashSectorCount;
  FlashProgress progress(context, false);
  for (uint32_t i = 0; i < count; ++i) {
    // In sector mode the block stays 0 and the sector number is absolute: i = 3 gives offset 3 *
    // 4096 = 12288.
    const ImageUnit unit =
        blocks ? ImageUnit{UnitKind::kBlock, i, 0, 0, i * kFlashBlockBytes, kFlashBlockBytes}
               : ImageUnit{UnitKind::kSector, 0, i, 0, i * kFlashSectorBytes, kFlashSectorBytes};
    const UnitCheck check = CheckUnitBlank(context, adapter, unit);
    if (check != UnitCheck::kSame) {
      Report(context, DBG_INFO, 0, "#%d Verify flash data, %s = %d, result = %d\n", nic,
             UnitName(unit.kind), i, CheckResultValue(check));
      Report(context, DBG_INFO, kColorRed, "#%d Flash verify Failed !!!\n", nic);
      return E_PG_FLASH_ERASE_FAIL;
    }
    progress.Show(i + 1, count);
  }
  return 0;
}

bool InRange(IoRequest* context, Adapter* adapter, uint32_t number, uint32_t count,
             const char* unit, const char* unitLower) {
  // On a flash of 1024 sectors 1023 passes and 1024 is refused; with a count of 0 every number is
  // refused.
  if (number < count) {
    return true;
  }
  Report(context, DBG_INFO, kColorRed, "#%d The %s number is larger than flash %s size !!!\n",
         adapter->NicIndex, unit, unitLower);
  return false;
}

}  // namespace

// Adds the final verdict to what EraseAndCheck has reported; success here means erased and read
// back blank.
uint32_t SPIFlashErase(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d SPIFlashErase ====>\n", adapter->NicIndex);
  Report(context, DBG_INFO, 0, "#%d --- Erase Flash --- \n", adapter->NicIndex);
  const uint32_t code = EraseAndCheck(context, adapter);
  if (code == 0) {
    Report(context, DBG_INFO, kColorYellow, "#%d  Erase Flash OK !!! Verify----Succeed!\n",
           adapter->NicIndex);
  } else {
    Report(context, DBG_INFO, kColorRed, "#%d  Erase Flash ---- Failed !!! \n", adapter->NicIndex);
  }
  Report(context, DBG_TRACE, 0, "#%d <==== SPIFlashErase\n", adapter->NicIndex);
  return code;
}

// The number counts sectors from the start of the flash. Past the range check the result is
// FlashEraseSector's own code, not a common erase code as for the whole chip.
uint32_t SPIFlashEraseSector(IoRequest* context, Adapter* adapter, uint32_t sector) {
  if (!InRange(context, adapter, sector, context->Flash.FlashSectorCount, "Sector", "sector")) {
    return E_PG_FLASH_SIZE_MISMATCH;
  }
  return FlashEraseSector(context, adapter, sector);
}

uint32_t SPIFlashEraseBlock(IoRequest* context, Adapter* adapter, uint32_t block) {
  if (!InRange(context, adapter, block, context->Flash.FlashBlockCount, "Block", "block")) {
    return E_PG_FLASH_SIZE_MISMATCH;
  }
  return FlashEraseBlock(context, adapter, block);
}
