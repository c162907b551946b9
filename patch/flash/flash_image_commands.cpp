/*
 * Writes an installer image to the flash, verifies it, or writes a single sector or block of it.
 * Each command opens the image file, cuts the image into units and takes them in order through
 * WritePass or a read-only compare loop, then Finish prints the verdict. Written units are read
 * back, and a failed one ends the pass; MayRetry then decides from the retry count and hardware
 * error in context->Flash whether to start over. An erase must come before every write pass, of
 * the whole chip or of the one unit.
 */
#include "patch/flash/flash_image_commands.h"

#include <vector>

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/flash/flash_image_file.h"
#include "patch/flash/flash_info.h"
#include "patch/flash/flash_memory.h"
#include "patch/flash/flash_progress.h"
#include "patch/flash/flash_trace.h"
#include "patch/flash/flash_unit_io.h"

namespace {

bool BlockMode(const IoRequest& context) {
  return context.Flash.FlashBlockUnit != 0;
}

// A whole block (block mode) or sector (sector mode): the units the progress line counts.
bool IsFullUnit(const IoRequest& context, const ImageUnit& unit) {
  // A partial block 0 is of kind kBlock but shorter, and in block mode the sectors and pages of
  // the tail do not count either; the closing Show(total, total) stands for all of them.
  return BlockMode(context) ? unit.kind == UnitKind::kBlock && unit.length == kFlashBlockBytes
                            : unit.kind == UnitKind::kSector;
}

// How a pass over the image ended.
enum class PassEnd : uint8_t { kDone, kFileFailed, kUnitFailed };
// failedKind matters to the callers only for kUnitFailed, where it selects the message form; after
// kDone it is just a filler.
struct PassResult {
  PassEnd end;
  UnitKind failedKind;
};

// Writes and checks `units` of the image; the progress advances after each full unit.
PassResult WritePass(IoRequest* context, Adapter* adapter, const ImageFile& image,
                     const std::vector<ImageUnit>& units, FlashProgress* progress) {
  const uint32_t nic = adapter->NicIndex;
  const uint32_t total = ProgressUnits(image.ImageBytes(), BlockMode(*context));
  uint32_t done = 0;
  std::vector<uint8_t> data;
  for (const ImageUnit& unit : units) {
    data.resize(unit.length);
    if (!ReadImageBytes(image.file.get(), image.header, unit.offset, data)) {
      Report(context, DBG_INFO, 0, "#%d Read datas From file ---- Failed, %s = %d\n", nic,
             UnitTitle(unit.kind), unit.Number());
      return {PassEnd::kFileFailed, unit.kind};
    }
    // The read-back decides, not the write's own result: a write may report a failure that
    // did reach the part, or succeed without programming it.
    WriteUnit(context, adapter, unit, data);
    const UnitCheck check = CheckUnit(context, adapter, unit, data);
    // The first mismatch ends the pass; the units after it are not written, since a retry erases
    // and begins again from the first unit.
    if (check != UnitCheck::kSame) {
      Report(context, DBG_INFO, kColorRed, "#%d Verify Iso download data, %s = %d, result = %d\n",
             nic, UnitName(unit.kind), unit.Number(), CheckResultValue(check));
      return {PassEnd::kUnitFailed, unit.kind};
    }
    if (progress != nullptr && IsFullUnit(*context, unit)) {
      progress->Show(++done, total);
    }
  }
  // Brings the progress to its end for the partial tail, which no full unit counted: for 10000
  // bytes in sector mode the total is 3 but done stops at 2.
  if (progress != nullptr) {
    progress->Show(total, total);
  }
  return {PassEnd::kDone, UnitKind::kBlock};
}

// After a failed unit: counts the failure. True when another pass may start. `pageForm`: the
// failure is reported in the page form ("PG Flash Fail!!!") of a page failing in block units.
bool MayRetry(IoRequest* context, Adapter* adapter, bool pageForm, uint32_t& code) {
  const uint32_t nic = adapter->NicIndex;
  Report(context, DBG_INFO, 0, "#%d Flash verify Failed !!!\n", nic);
  // The count lives in the context, not in the pass loops, so its value on entry decides how many
  // passes are left.
  ++context->Flash.FlashRetryCount;
  // Tested after counting: starting from 0, kFlashRetryPasses further passes may follow the first
  // one.
  if (context->Flash.FlashRetryCount > kFlashRetryPasses) {
    Report(context, DBG_INFO, kColorRed,
           pageForm ? "#%d PG Flash Fail!!! retry times exceed\n"
                    : "#%d PG Flash Failed !!! retry times exceed\n",
           nic);
    // code is set only when false is returned; after true it holds whatever the caller put there.
    code = E_PG_FLASH_PROGRAM_FAILED;
    return false;
  }
  if (context->Flash.FlashHwError != 0) {
    Report(context, DBG_INFO, kColorRed, "#%d PG Flash Failed !!! Not retry \n", nic);
    code = E_PG_FLASH_PROGRAM_FAILED;
    return false;
  }
  ConsolePrint(context, DBG_INFO, 0,
               pageForm ? "#%d PG Flash Fail!!! retry %d-times start...\n"
                        : "#%d PG Flash Failed !!! retry %d-times start...\n",
               nic, context->Flash.FlashRetryCount);
  return true;
}

uint32_t EraseChip(IoRequest* context, Adapter* adapter) {
  ConsolePrint(context, DBG_INFO, 0, "#%d Do Flash erase...\n", adapter->NicIndex);
  if (FlashErase(context, adapter) != 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Flash erase is Failed !!!\n", adapter->NicIndex);
    return E_PG_FLASH_ERASE_FAIL;
  }
  return 0;
}

// The checks that can refuse the image come before the erase: when the file cannot be opened or
// the image is larger than the flash, the old content is still in place.
uint32_t WriteImage(IoRequest* context, Adapter* adapter) {
  const uint32_t nic = adapter->NicIndex;
  ImageFile image;
  if (uint32_t code = OpenImageFile(context, adapter, true, image)) {
    return code;
  }
  const uint32_t capacity = FlashCapacity(context->Flash);
  DispNicFlashSize(context, adapter, capacity);
  if (capacity < image.ImageBytes()) {
    Report(context, DBG_INFO, kColorRed, "#%d The File is larger than your flash size !!!\n", nic);
    return E_PG_FLASH_SIZE_MISMATCH;
  }
  if (uint32_t code = EraseChip(context, adapter)) {
    return code;
  }
  const std::vector<ImageUnit> units = ImageUnits(image.ImageBytes(), BlockMode(*context));
  FlashProgress progress(context, false);
  // Each turn starts with an erased chip, from the EraseChip above the first time and from the one
  // at the end of the loop after that.
  for (;;) {
    Report(context, DBG_INFO, 0, "#%d Flash erase finished\n", nic);
    progress.Show(0, 1);
    const PassResult pass = WritePass(context, adapter, image, units, &progress);
    if (pass.end == PassEnd::kDone) {
      return 0;
    }
    // A read error of the file is not retried and leaves the flash erased or partly written.
    if (pass.end == PassEnd::kFileFailed) {
      return E_PG_FILE_OPEN_ERROR;
    }
    uint32_t code = 0;
    const bool pageForm = pass.failedKind == UnitKind::kPage && BlockMode(*context);
    if (!MayRetry(context, adapter, pageForm, code)) {
      return code;
    }
    // NOR flash programming can only turn 1 bits into 0, so the bytes of the failed pass must be
    // erased before they are written again.
    if (uint32_t erase = EraseChip(context, adapter)) {
      return erase;
    }
  }
}

// Compares the image part unit by unit, then checks that the rest of the flash up to its capacity
// is blank. It neither writes nor erases, and the first difference ends it without a retry.
uint32_t VerifyImage(IoRequest* context, Adapter* adapter) {
  const uint32_t nic = adapter->NicIndex;
  ImageFile image;
  if (uint32_t code = OpenImageFile(context, adapter, false, image)) {
    return code;
  }
  const uint32_t capacity = FlashCapacity(context->Flash);
  DispNicFlashSize(context, adapter, capacity);
  if (capacity < image.fileBytes) {
    Report(context, DBG_INFO, kColorRed, "#%d The File is larger than your flash size !!!\n", nic);
    return E_PG_FLASH_SIZE_MISMATCH;
  }
  const bool blockMode = BlockMode(*context);
  const uint32_t total = ProgressUnits(image.ImageBytes(), blockMode);
  FlashProgress progress(context, false);
  progress.Show(0, 1);
  uint32_t done = 0;
  std::vector<uint8_t> expected;
  for (const ImageUnit& unit : ImageUnits(image.ImageBytes(), blockMode)) {
    expected.resize(unit.length);
    if (!ReadImageBytes(image.file.get(), image.header, unit.offset, expected)) {
      Report(context, DBG_INFO, 0, "#%d Read datas From file ---- Failed, %s = %d\n", nic,
             UnitTitle(unit.kind), unit.Number());
      return E_PG_FILE_OPEN_ERROR;
    }
    const UnitCheck check = CheckUnit(context, adapter, unit, expected);
    if (check != UnitCheck::kSame) {
      Report(context, DBG_INFO, kColorRed, "#%d Verify Iso download data, %s = %d, result = %d\n",
             nic, UnitName(unit.kind), unit.Number(), CheckResultValue(check));
      Report(context, DBG_INFO, kColorRed, "#%d Flash verify Failed !!!\n", nic);
      return E_PG_FLASH_VERIFY_ERROR;
    }
    if (IsFullUnit(*context, unit)) {
      progress.Show(++done, total);
    }
  }
  progress.Show(total, total);
  Report(context, DBG_INFO, 0, "#%d Verify remainding space keep empty ...\n", nic);
  // Starts exactly where the image ends, which may be inside a page. When the image fills the
  // flash the list is empty and there is nothing left to check.
  for (const ImageUnit& unit : BlankUnits(image.ImageBytes(), capacity, blockMode)) {
    const UnitCheck check = CheckUnitBlank(context, adapter, unit);
    if (check != UnitCheck::kSame) {
      Report(context, DBG_INFO, kColorRed, "#%d Verify remainding space, %s = %d, result = %d\n",
             nic, UnitName(unit.kind), unit.Number(), CheckResultValue(check));
      Report(context, DBG_INFO, kColorRed, "#%d Flash verify Failed !!!\n", nic);
      return E_PG_FLASH_VERIFY_ERROR;
    }
  }
  return 0;
}

// What differs between /wrs and /wrb.
struct SingleUnitCommand {
  // Besides choosing the erase function, this decides how WriteOneUnit cuts the image: kBlock in
  // block mode, kSector in sector mode, whatever FlashBlockUnit says.
  UnitKind kind;
  const char* title;        // "#%d --- Write Flash Sector(%d) --- \n"
  // These texts are printf formats that take the adapter number; title takes the unit number as
  // well.
  const char* eraseStart;   // console
  const char* eraseFailed;  // red
  const char* eraseDone;
  const char* beyondFile;  // red
  uint32_t unitBytes;
};

constexpr SingleUnitCommand kSectorCommand{UnitKind::kSector,
                                           "#%d --- Write Flash Sector(%d) --- \n",
                                           "#%d Do Flash sector erase...\n",
                                           "#%d Flash sector erase is Failed !!!\n",
                                           "#%d Flash sector erase finished\n",
                                           "#%d The sector no. is larger than your file size !!!\n",
                                           kFlashSectorBytes};

constexpr SingleUnitCommand kBlockCommand{UnitKind::kBlock,
                                          "#%d --- Write Flash Block(%d) --- \n",
                                          "#%d Do Flash block erase...\n",
                                          "#%d Flash block erase is Failed !!!\n",
                                          "#%d Flash block erase finished\n",
                                          "#%d The block no. is larger than your file size !!!\n",
                                          kFlashBlockBytes};

uint32_t WriteOneUnit(IoRequest* context, Adapter* adapter, const SingleUnitCommand& command,
                      uint32_t number) {
  const uint32_t nic = adapter->NicIndex;
  const bool sectors = command.kind == UnitKind::kSector;
  ImageFile image;
  if (uint32_t code = OpenImageFile(context, adapter, false, image)) {
    return code;
  }
  // A unit number at the flash's unit count would wrap around to the start of the flash.
  const uint32_t count = sectors ? context->Flash.FlashSectorCount : context->Flash.FlashBlockCount;
  if (number >= count) {
    Report(context, DBG_INFO, kColorRed, "#%d The File is larger than your flash size !!!\n", nic);
    return E_PG_FLASH_SIZE_MISMATCH;
  }
  std::vector<ImageUnit> units;
  for (const ImageUnit& unit : ImageUnits(image.ImageBytes(), !sectors)) {
    // Picks the full unit, or the pieces of the tail that lie inside it: for sector 2 of a
    // 10000-byte image these are the pages from offset 8192 on.
    if (unit.offset / command.unitBytes == number) {
      units.push_back(unit);
    }
  }
  // The erase stands at the top of the loop, so it runs again before each retry.
  for (;;) {
    ConsolePrint(context, DBG_INFO, 0, command.eraseStart, nic);
    const uint32_t erase = sectors ? FlashEraseSector(context, adapter, number)
                                   : FlashEraseBlock(context, adapter, number);
    if (erase != 0) {
      Report(context, DBG_INFO, kColorRed, command.eraseFailed, nic);
      return E_PG_FLASH_ERASE_FAIL;
    }
    Report(context, DBG_INFO, 0, command.eraseDone, nic);
    // Empty when the number lies on the flash but past the image, as sector 3 for 10000 bytes,
    // which reach only into sector 2. The unit has been erased by then.
    if (units.empty()) {
      Report(context, DBG_INFO, kColorRed, command.beyondFile, nic);
      return E_PG_FLASH_SIZE_MISMATCH;
    }
    const PassResult pass = WritePass(context, adapter, image, units, nullptr);
    if (pass.end == PassEnd::kDone) {
      return 0;
    }
    if (pass.end == PassEnd::kFileFailed) {
      return E_PG_FILE_OPEN_ERROR;
    }
    // /wrs reports every failure in the sector form, whatever unit the run uses; /wrb's pages
    // take the page form.
    uint32_t code = 0;
    const bool pageForm = !sectors && pass.failedKind == UnitKind::kPage;
    if (!MayRetry(context, adapter, pageForm, code)) {
      return code;
    }
  }
}

// The commands run their work as the code argument, so it is finished before the verdict is
// printed. Both texts are formats taking the adapter number, and code goes back unchanged.
uint32_t Finish(IoRequest* context, Adapter* adapter, uint32_t code, const char* success,
                const char* failure) {
  if (code == 0) {
    Report(context, DBG_INFO, kColorYellow, success, adapter->NicIndex);
  } else {
    Report(context, DBG_INFO, kColorRed, failure, adapter->NicIndex);
  }
  return code;
}

}  // namespace

// A whole number of the units the flash works in, which BlankUnits relies on. 1024 sectors of 4096
// bytes give 4194304; a count of 0 gives 0, and WriteImage then refuses any non-empty image.
uint32_t FlashCapacity(const FlashTable& flash) {
  return flash.FlashBlockUnit != 0 ? flash.FlashBlockCount * kFlashBlockBytes
                                   : flash.FlashSectorCount * kFlashSectorBytes;
}

uint32_t SPIFlashWrite(IoRequest* context, Adapter* adapter) {
  // Named so that it lives until the function returns, after Finish has printed; an unnamed
  // temporary would be gone at the end of this statement.
  const FlashTrace trace(context, adapter, "SPIFlashWrite");
  Report(context, DBG_INFO, 0, "#%d --- Write Flash --- \n", adapter->NicIndex);
  return Finish(context, adapter, WriteImage(context, adapter),
                "#%d  Flash Write OK !!! Download Iso----Succeed!\n",
                "#%d  Write Flash ---- Failed !!! \n");
}

uint32_t SPIFlashVerify(IoRequest* context, Adapter* adapter) {
  const FlashTrace trace(context, adapter, "SPIFlashVerify");
  Report(context, DBG_INFO, 0, "#%d --- Verify Flash --- \n", adapter->NicIndex);
  return Finish(context, adapter, VerifyImage(context, adapter), "#%d  Flash Verify OK !!!\n",
                "#%d  Verify Flash ---- Failed !!! \n");
}

uint32_t SPIFlashWriteSector(IoRequest* context, Adapter* adapter, uint32_t sector) {
  const FlashTrace trace(context, adapter, "SPIFlashWriteSector", "#%d<==== %s\n");
  // Printed before the number is checked, so the title also appears for a refused one.
  Report(context, DBG_INFO, 0, kSectorCommand.title, adapter->NicIndex, sector);
  return Finish(context, adapter, WriteOneUnit(context, adapter, kSectorCommand, sector),
                "#%d  Flash Write sector OK !!!\n", "#%d  Write Flash sector ---- Failed !!! \n");
}

uint32_t SPIFlashWriteBlock(IoRequest* context, Adapter* adapter, uint32_t block) {
  const FlashTrace trace(context, adapter, "SPIFlashWriteBlock");
  Report(context, DBG_INFO, 0, kBlockCommand.title, adapter->NicIndex, block);
  return Finish(context, adapter, WriteOneUnit(context, adapter, kBlockCommand, block),
                "#%d  Flash Write block OK !!!\n", "#%d  Write Flash block ---- Failed !!! \n");
}
