#include "patch/flash/flash_memory.h"

#include <algorithm>

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/flash/flash_byte_program.h"
#include "patch/flash/flash_device_table.h"
#include "patch/flash/flash_interface.h"
#include "patch/flash/flash_protection.h"
#include "patch/flash/flash_trace.h"
#include "patch/flash/spi_master.h"
#include "patch/flash/spi_opcodes.h"

namespace {

// Manufacturers whose parts take 0xC7 for chip erase (the software modes use it for the first
// only).
constexpr uint16_t kMicronMaker = 0x20;
constexpr uint16_t kSpansionMaker = 0x01;

// The busy limit of an erase in the software modes. One status read is some forty register
// transfers, milliseconds on the bus, and the wait pauses 1 ms per read. A chip erase of the
// largest parts takes up to a few minutes: the limit leaves minutes to spare and still ends the
// wait for a part that never finishes.
constexpr SpiBusyLimit kEraseBusy{1, 60000, E_PG_FLASH_ERASE_FAIL};
// The wait of a read behind an unfinished write: as long as the longest erase may take.
constexpr SpiBusyLimit kSettleBusy{1, 60000, E_PG_FLASH_READ_FAIL};

uint32_t EraseCommand(IoRequest* context, Adapter* adapter, const SpiWrite& command) {
  if (uint32_t code = FlashClearProtection(context, adapter, E_PG_FLASH_ERASE_FAIL)) {
    return code;
  }
  FlashConfigEnable(context, adapter, true);
  const SpiMaster& master = JobSpiMaster(*context);
  if (uint32_t code = master.SendWrite(context, adapter, command)) {
    return code;
  }
  if (uint32_t code = master.WaitWrite(context, adapter, kEraseBusy)) {
    return code;
  }
  FlashConfigDisable(context, adapter, true);
  return 0;
}

uint8_t ChipEraseOpcode(const IoRequest& context) {
  const uint16_t maker = context.Flash.FlashMfrId;
  if (maker == kMicronMaker ||
      (maker == kSpansionMaker && JobSpiMaster(context).SpansionChipEraseC7())) {
    return kSpiChipEraseC7;
  }
  return kSpiChipErase60;
}

// A part still programming or erasing ignores the read command: what came back would be no
// data at all, and could even match what a check expects.
uint32_t SettledRead(IoRequest* context, Adapter* adapter, uint32_t address,
                     std::span<uint8_t> destination) {
  const SpiMaster& master = JobSpiMaster(*context);
  if (context->Flash.FlashWriteUnsettled != 0 &&
      master.WaitWrite(context, adapter, kSettleBusy) != 0) {
    return E_PG_FLASH_READ_FAIL;
  }
  return master.Read(context, adapter, address, destination);
}

uint32_t Read(IoRequest* context, Adapter* adapter, uint32_t address,
              std::span<uint8_t> destination) {
  FlashConfigEnable(context, adapter, false);
  if (uint32_t code = SettledRead(context, adapter, address, destination)) {
    return code;
  }
  FlashConfigDisable(context, adapter, false);
  return 0;
}

// The program commands of one page: the part's own programming where it takes single bytes
// only.
uint32_t ProgramPage(IoRequest* context, Adapter* adapter, uint32_t address,
                     std::span<const uint8_t> data) {
  const SpiMaster& master = JobSpiMaster(*context);
  if (FlashProgramsSingleBytes(context->Flash)) {
    return master.ProgramSingleBytes(context, adapter, address, data);
  }
  return master.ProgramPage(context, adapter, address, data);
}

// Starts a write sequence at its first page: protection cleared where the part has it, the
// controller on.
uint32_t StartSequence(IoRequest* context, Adapter* adapter) {
  if (uint32_t code = FlashClearProtection(context, adapter, E_PG_FLASH_PROGRAM_FAILED)) {
    return code;
  }
  FlashConfigEnable(context, adapter, true);
  context->Flash.FlashEnablePending = 0;
  return 0;
}

// Ends a write sequence after its last page: everything done, the controller off.
uint32_t EndSequence(IoRequest* context, Adapter* adapter) {
  FlashTable& flash = context->Flash;
  if (uint32_t code = JobSpiMaster(*context).DrainSequence(context, adapter)) {
    return code;
  }
  flash.FlashEnablePending = 1;
  flash.FlashLastPage = 0;
  FlashConfigDisable(context, adapter, true);
  return 0;
}

// Programs the sector's pages. With `endSequence` its last page ends the write sequence and
// switches the controller off; without it the sector is drained and the controller stays on.
// Either way the sector succeeds only once the part has done all of its pages.
uint32_t WriteSectorPages(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                          std::span<const uint8_t> data, bool endSequence) {
  const size_t fullPages = data.size() / kFlashPageBytes;
  const size_t rest = data.size() % kFlashPageBytes;
  for (size_t page = 0; page < fullPages; ++page) {
    if (endSequence && rest == 0 && page + 1 == fullPages) {
      context->Flash.FlashLastPage = 1;
    }
    if (uint32_t code = FlashWritePage(context, adapter, block, sector, static_cast<uint32_t>(page),
                                       data.subspan(page * kFlashPageBytes, kFlashPageBytes))) {
      return code;
    }
  }
  if (rest != 0) {
    context->Flash.FlashLastPage = endSequence ? 1 : 0;
    if (uint32_t code =
            FlashWritePage(context, adapter, block, sector, static_cast<uint32_t>(fullPages),
                           data.subspan(fullPages * kFlashPageBytes))) {
      return code;
    }
  }
  // Inside a sequence that goes on: the sector's pages handed over and the part idle again, the
  // controller left on for the next sector.
  return endSequence ? 0 : JobSpiMaster(*context).DrainSector(context, adapter);
}

uint32_t WriteSector(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                     std::span<const uint8_t> data, bool endSequence);

// In block mode the block's sectors share one write sequence: the controller is switched on
// before the first page and off after the last one, not around every sector, so the part is not
// left idle while the interface is set up again. Each sector still ends with its pages handed
// over and done (the command buffers drained), so a sector never counts as written while
// any of its pages could still be lost. (In sector mode each sector stays a sequence of its
// own, as its retry erases just that sector.)
uint32_t WriteBlockSectors(IoRequest* context, Adapter* adapter, uint32_t block,
                           std::span<const uint8_t> data) {
  const bool blockSequence = context->Flash.FlashBlockUnit != 0;
  for (size_t done = 0, sector = 0; done < data.size(); done += kFlashSectorBytes, ++sector) {
    const size_t length = std::min<size_t>(kFlashSectorBytes, data.size() - done);
    const bool last = !blockSequence || done + length == data.size();
    if (uint32_t code = WriteSector(context, adapter, block, static_cast<uint32_t>(sector),
                                    data.subspan(done, length), last)) {
      return code;
    }
  }
  return 0;
}

void ReportRetry(IoRequest* context, Adapter* adapter, const char* unit, uint32_t attempt) {
  ConsolePrint(context, DBG_INFO, 0, "#%d Write %s Failed !!! retry %d-times start...\n",
               adapter->NicIndex, unit, attempt);
  ConsolePrint(context, DBG_INFO, 0, "#%d Do Flash erase...\n", adapter->NicIndex);
}

void ReportRetryExceeded(IoRequest* context, Adapter* adapter, const char* unit) {
  Report(context, DBG_INFO, kColorRed, "#%d Write %s Failed !!! retry times exceed\n",
         adapter->NicIndex, unit);
}

}  // namespace

uint32_t FlashAddress(uint32_t block, uint32_t sector, uint32_t page) {
  return (block * kFlashBlockBytes + sector * kFlashSectorBytes + page * kFlashPageBytes) &
         kSpiAddressMask;
}

uint32_t FlashEraseSector(IoRequest* context, Adapter* adapter, uint32_t sector) {
  const FlashTrace trace(context, adapter, "FlashEraseSector");
  if (context->Flash.FlashSectorEraseOk == 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Not support EraseSector(SE:20H)\n",
           adapter->NicIndex);
    return E_PG_FLASH_ERASE_FAIL;
  }
  return EraseCommand(context, adapter, {kSpiSectorErase, true, FlashAddress(0, sector, 0), {}});
}

uint32_t FlashEraseBlock(IoRequest* context, Adapter* adapter, uint32_t block) {
  const FlashTrace trace(context, adapter, "FlashEraseBlock");
  return EraseCommand(context, adapter, {kSpiBlockErase, true, FlashAddress(block, 0, 0), {}});
}

uint32_t FlashErase(IoRequest* context, Adapter* adapter) {
  const FlashTrace trace(context, adapter, "FlashErase");
  return EraseCommand(context, adapter, {ChipEraseOpcode(*context), false, 0, {}});
}

uint32_t FlashReadPage(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                       uint32_t page, std::span<uint8_t> destination) {
  const FlashTrace trace(context, adapter, "FlashReadPage");
  return Read(context, adapter, FlashAddress(block, sector, page), destination);
}

uint32_t FlashReadSector(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                         std::span<uint8_t> destination) {
  const FlashTrace trace(context, adapter, "FlashReadSector");
  return Read(context, adapter, FlashAddress(block, sector, 0), destination);
}

uint32_t FlashReadBlock(IoRequest* context, Adapter* adapter, uint32_t block,
                        std::span<uint8_t> destination) {
  const FlashTrace trace(context, adapter, "FlashReadBlock");
  return Read(context, adapter, FlashAddress(block, 0, 0), destination);
}

uint32_t FlashWritePage(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                        uint32_t page, std::span<const uint8_t> data) {
  const FlashTrace trace(context, adapter, "FlashWritePage");
  FlashTable& flash = context->Flash;
  if (data.size() > kFlashPageBytes) {
    Report(context, DBG_INFO, kColorRed, "#%d Page program length mismatch !!!\n",
           adapter->NicIndex);
    return E_PG_FLASH_RWSIZE_MISMATCH;
  }
  if (data.empty()) {
    return flash.FlashLastPage != 0 ? EndSequence(context, adapter) : 0;
  }
  const uint32_t address = FlashAddress(block, sector, page);
  uint32_t code = flash.FlashEnablePending != 0 ? StartSequence(context, adapter) : 0;
  if (code == 0) {
    code = ProgramPage(context, adapter, address, data);
  }
  if (code == 0 && flash.FlashLastPage != 0) {
    code = EndSequence(context, adapter);
  }
  if (code != 0) {
    // The sequence is over: the next page write (a retry after an erase, which switches the
    // interface off) must enable the controller again.
    flash.FlashEnablePending = 1;
    flash.FlashLastPage = 0;
  }
  return code;
}

namespace {

uint32_t WriteSector(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                     std::span<const uint8_t> data, bool endSequence) {
  const FlashTrace trace(context, adapter, "FlashWriteSector");
  for (uint32_t attempt = 1;; ++attempt) {
    const uint32_t code = WriteSectorPages(context, adapter, block, sector, data, endSequence);
    if (code == 0) {
      return 0;
    }
    if (context->Flash.FlashBlockUnit != 0 || context->Flash.FlashHwError != 0) {
      return code;
    }
    if (attempt == kFlashWriteAttempts) {
      ReportRetryExceeded(context, adapter, "sector");
      return E_PG_FLASH_RETRY_EXCEED;
    }
    ReportRetry(context, adapter, "sector", attempt);
    if (FlashEraseSector(context, adapter, block * kSectorsPerBlock + sector) != 0) {
      return E_PG_FLASH_ERASE_FAIL;
    }
  }
}

}  // namespace

uint32_t FlashWriteSector(IoRequest* context, Adapter* adapter, uint32_t block, uint32_t sector,
                          std::span<const uint8_t> data) {
  return WriteSector(context, adapter, block, sector, data, true);
}

uint32_t FlashWriteBlock(IoRequest* context, Adapter* adapter, uint32_t block,
                         std::span<const uint8_t> data) {
  const FlashTrace trace(context, adapter, "FlashWriteBlock");
  for (uint32_t attempt = 1;; ++attempt) {
    const uint32_t code = WriteBlockSectors(context, adapter, block, data);
    if (code == 0) {
      return 0;
    }
    if (context->Flash.FlashHwError != 0) {
      return code;
    }
    if (attempt == kFlashWriteAttempts) {
      ReportRetryExceeded(context, adapter, "block");
      return E_PG_FLASH_RETRY_EXCEED;
    }
    ReportRetry(context, adapter, "block", attempt);
    if (FlashEraseBlock(context, adapter, block) != 0) {
      return E_PG_FLASH_ERASE_FAIL;
    }
  }
}
