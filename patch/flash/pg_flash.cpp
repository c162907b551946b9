/*
 * Runs one flash command on one adapter and turns its result code into a console verdict. PgFlash
 * reports the mode flags, fixes the SPI master, fills the flash table from the NIC on the DASH
 * chip and only then lets RunCommand dispatch on context->FlashCommand. The steps share the
 * FlashTable inside the IoRequest, which carries both the transport choice and the sector or block
 * number. Zero means success throughout; a nonzero code from the table load skips the command but
 * still reaches the failure report.
 */
#include "patch/flash/pg_flash.h"

#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/led.h"
#include "patch/flash/flash_device_table.h"
#include "patch/flash/flash_dump_commands.h"
#include "patch/flash/flash_erase_commands.h"
#include "patch/flash/flash_image_commands.h"
#include "patch/flash/flash_info.h"
#include "patch/flash/flash_item_commands.h"
#include "patch/flash/spi_master.h"

namespace {

// Both the family and the IC code must match; this one test gates the table load in PgFlash and
// the item commands.
bool DashChip(const Adapter& adapter) {
  return adapter.Family == FAMILY_3480 && adapter.IcCode == 12;
}

// Builds one line from pieces: the flags are tested independently, so several labels or none may
// follow the adapter number, and the last call ends the line.
void ReportMode(IoRequest* context, Adapter* adapter) {
  const FlashTable& flash = context->Flash;
  ConsolePrint(context, DBG_INFO, 0, "#%d ", adapter->NicIndex);
  if (flash.FlashBufferedWaveform == 0) {
    Report(context, DBG_INFO, kColorDarkYellow, " Legacy waveform mode,");
  }
  if (flash.FlashSwWaveform != 0) {
    Report(context, DBG_INFO, kColorDarkYellow, " SW waveform gen,");
  }
  if (flash.FlashBlockUnit != 0) {
    Report(context, DBG_INFO, kColorDarkYellow, " Use block unit,");
  }
  Report(context, DBG_INFO, 0, "\n");
}

uint32_t ShowInfo(IoRequest* context, Adapter* adapter) {
  if (uint32_t code = GetFlashInfo(context, adapter)) {
    return code;
  }
  // The size is derived from the sector count: 512 sectors of 4096 bytes give 2097152 bytes, shown
  // as 2MBytes.
  DispNicFlashSize(context, adapter, context->Flash.FlashSectorCount * kFlashSectorBytes);
  return 0;
}

// The configuration items the DASH chip keeps in flash; other chips have none and the
// commands do nothing there.
uint32_t DashItemCommand(IoRequest* context, Adapter* adapter,
                         uint32_t (*command)(IoRequest*, Adapter*)) {
  return DashChip(*adapter) ? command(context, adapter) : 0;
}

// Sector and block numbers are handed on without a range check here, so a number past the end has
// to be refused by the called command.
uint32_t RunCommand(IoRequest* context, Adapter* adapter) {
  const FlashTable& flash = context->Flash;
  switch (context->FlashCommand) {
    case CMD_DUMP_BIN:
      return DumpBinFlash(context, adapter);
    case CMD_FLASH_WRITE:
      return SPIFlashWrite(context, adapter);
    case CMD_FLASH_READ_SECTOR:
      return SPIFlashDumpSector(context, adapter, flash.FlashSectorNumber, true);
    case CMD_FLASH_READ_BLOCK:
      return SPIFlashDumpBlock(context, adapter, flash.FlashBlockNumber, true);
    case CMD_FLASH_WRITE_SECTOR:
      return SPIFlashWriteSector(context, adapter, flash.FlashSectorNumber);
    case CMD_FLASH_WRITE_BLOCK:
      return SPIFlashWriteBlock(context, adapter, flash.FlashBlockNumber);
    case CMD_ERASE:
      return SPIFlashErase(context, adapter);
    case CMD_FLASH_ERASE_SECTOR:
      return SPIFlashEraseSector(context, adapter, flash.FlashSectorNumber);
    case CMD_FLASH_ERASE_BLOCK:
      return SPIFlashEraseBlock(context, adapter, flash.FlashBlockNumber);
    case CMD_FLASH_DUMP:
      return SPIFlashDump(context, adapter);
    case CMD_FLASH_VERIFY:
      return SPIFlashVerify(context, adapter);
    case CMD_FLASH_INFO:
      return ShowInfo(context, adapter);
    case CMD_READ:
      // On other chips this yields 0, so PgFlash reports success although nothing ran.
      return DashItemCommand(context, adapter, DispNicFlashInfo);
    case CMD_NODE_ID:
      return DashItemCommand(context, adapter, FlashNodeIdCommand);
    case CMD_VID_PID:
      return DashItemCommand(context, adapter, FlashVidPidCommand);
    case CMD_PRODUCT_STRING:
      return DashItemCommand(context, adapter, FlashProductCommand);
    default:
      Report(context, DBG_INFO, 0, "#%d Not-Supported Command in Flash Mode.\n", adapter->NicIndex);
      ConsolePrint(context, DBG_INFO, 0, "#%d Please Type \"/h\" for more information.\n",
                   adapter->NicIndex);
      // A nonzero code is needed here so that PgFlash reports the unknown command as failed.
      return E_PG_INPUT_ARGS_ERROR;
  }
}

}  // namespace

uint32_t PgFlash(IoRequest* context, Adapter* adapter) {
  const uint32_t nic = adapter->NicIndex;
  Report(context, DBG_TRACE, 0, "#%d PgFlash ====>\n", nic);
  Report(context, DBG_INFO, 0, "#%d --- Program Flash --- \n", nic);
  ReportMode(context, adapter);
  // The options and the driver check have settled the transport by now: every flash command
  // of the job goes through this one.
  SelectSpiMaster(context->Flash);
  uint32_t code = 0;
  // The table must be loaded before RunCommand, because the item commands run only on this chip.
  if (DashChip(*adapter)) {
    InitFlashTable(context);
    code = SetFlashTableFromNic(context, adapter);
  }
  if (code == 0) {
    code = RunCommand(context, adapter);
  }
  if (code == 0) {
    Report(context, DBG_INFO, kColorYellow, "#%d  PG Flash is Successful!!!\n", nic);
  } else {
    Report(context, DBG_INFO, kColorRed, "#%d  PG Flash is Failed!!!\n", nic);
    // The blink leaves `code` untouched, so the caller still gets the original failure.
    BlinkLED(context, adapter);
  }
  Report(context, DBG_TRACE, 0, "#%d <==== PgFlash\n", nic);
  return code;
}
