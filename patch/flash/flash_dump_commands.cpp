/*
 * Reads units of the SPI flash, a sector or a block, and writes them as hex lines to the log,
 * optionally to the console as well, or as raw bytes to a file. The single-unit commands go
 * through DumpUnitCommand to DumpOne, which checks the number, reads and prints. The whole-flash
 * log dump loops over the same DumpOne with the console output off, while the file dump reads the
 * units itself. Both work in blocks when FlashBlockUnit is set, otherwise in sectors, and the
 * first nonzero result code ends them and is returned.
 */
#include "patch/flash/flash_dump_commands.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/flash/flash_device_table.h"
#include "patch/flash/flash_info.h"
#include "patch/flash/flash_memory.h"
#include "patch/flash/flash_progress.h"
#include "platform/console.h"

namespace {

constexpr uint32_t kBytesPerLine = 16;
// A multiple of kBytesPerLine, so the running byte count lands on it exactly: 4096 / 16 gives a
// pause after every 256 lines.
constexpr uint32_t kPauseEvery = 4096;

// What differs between a sector and a block dump. The strings are printf formats that take the
// unit number, except tooLarge, which is printed as plain text.
struct DumpUnit {
  const char* title;     // "--- Dump Flash Sector(%d) ---\n"
  const char* logLine;   // "Flash sector = %d\n"
  const char* tooLarge;  // red
  const char* ok;        // yellow
  const char* failed;    // red
  uint32_t bytes;
  bool block;
};

constexpr DumpUnit kSectorDump{"--- Dump Flash Sector(%d) ---\n",
                               "Flash sector = %d\n",
                               "The Sector number is larger than flash sector size !!!\n",
                               " Dump Flash Sector(%d) OK !!!\n",
                               " Dump Flash Sector(%d) ---- Failed !!! \n",
                               kFlashSectorBytes,
                               false};
constexpr DumpUnit kBlockDump{"--- Dump Flash Block(%d) ---\n",
                              "Flash block = %d\n",
                              "The Block number is larger than flash block size !!!\n",
                              " Dump Flash Block(%d) OK !!!\n",
                              " Dump Flash Block(%d) ---- Failed !!! \n",
                              kFlashBlockBytes,
                              true};

// Resizes the caller's buffer to one unit and clears it, so a buffer reused from unit to unit
// carries nothing over. Here a sector number counts from the start of the flash, not within a
// block.
uint32_t ReadWholeUnit(IoRequest* context, Adapter* adapter, const DumpUnit& unit, uint32_t n,
                       std::vector<uint8_t>& bytes) {
  bytes.assign(unit.bytes, 0);
  return unit.block ? FlashReadBlock(context, adapter, n, bytes)
                    : FlashReadSector(context, adapter, 0, n, bytes);
}

// Console pauses of long block dumps, only where someone can press Enter.
void MaybePause(const IoRequest* context, uint32_t shown) {
  if (context->GuiMode != 0 || !LevelEnabled(context, DBG_INFO) || !ConsoleIsInteractive() ||
      shown % kPauseEvery != 0) {
    return;
  }
  DbgPrint(context, DBG_INFO, "\nPress ENTER to continue...\n");
  WaitForEnter();
  ClearConsole();
  DbgPrint(context, DBG_INFO, "\n\n");
}

// The log gets every line; show adds the console, and pause matters only together with show.
void PrintBytes(IoRequest* context, const std::vector<uint8_t>& bytes, bool show, bool pause) {
  for (uint32_t at = 0; at < bytes.size(); at += kBytesPerLine) {
    std::string line;
    char text[4];
    for (uint32_t i = at; i < at + kBytesPerLine && i < bytes.size(); ++i) {
      std::snprintf(text, sizeof text, "%02X ", bytes[i]);
      line += text;
    }
    line += "\n";
    LogPrint(context, DBG_ALWAYS, context->LogFile, "%s", line.c_str());
    if (show) {
      DbgPrint(context, DBG_ALWAYS, "%s", line.c_str());
      if (pause) {
        MaybePause(context, at + kBytesPerLine);
      }
    }
  }
}

uint32_t DumpOne(IoRequest* context, Adapter* adapter, const DumpUnit& unit, uint32_t n,
                 bool show) {
  const FlashTable& flash = context->Flash;
  const uint32_t count = unit.block ? flash.FlashBlockCount : flash.FlashSectorCount;
  if (count == 0 && flash.FlashDetected == 0) {
    Report(context, DBG_INFO, kColorRed, "Flash does not exist !!!\n");
    return E_PG_FLASH_NOT_SUPPORT;
  }
  if (n > count) {
    Report(context, DBG_INFO, kColorRed, "%s", unit.tooLarge);
    return E_PG_FLASH_SIZE_MISMATCH;
  }
  std::vector<uint8_t> bytes;
  if (uint32_t code = ReadWholeUnit(context, adapter, unit, n, bytes)) {
    return code;
  }
  LogPrint(context, DBG_ALWAYS, context->LogFile, unit.logLine, n);
  PrintBytes(context, bytes, show, unit.block);
  return 0;
}

// Without show the title and the OK line are left out too, but a failure is reported in either
// case, after any more specific message from DumpOne.
uint32_t DumpUnitCommand(IoRequest* context, Adapter* adapter, const DumpUnit& unit, uint32_t n,
                         bool show) {
  if (show) {
    Report(context, DBG_INFO, 0, unit.title, n);
  }
  const uint32_t code = DumpOne(context, adapter, unit, n, show);
  if (code != 0) {
    Report(context, DBG_INFO, kColorRed, unit.failed, n);
  } else if (show) {
    Report(context, DBG_INFO, kColorYellow, unit.ok, n);
  }
  return code;
}

const DumpUnit& WholeFlashUnit(const IoRequest& context) {
  return context.Flash.FlashBlockUnit != 0 ? kBlockDump : kSectorDump;
}

// Must test the same flag as WholeFlashUnit, because callers pair this count with that unit; a
// sector count with block reads would run past the end of the flash.
uint32_t UnitCount(const IoRequest& context) {
  return context.Flash.FlashBlockUnit != 0 ? context.Flash.FlashBlockCount
                                           : context.Flash.FlashSectorCount;
}

uint32_t DumpAll(IoRequest* context, Adapter* adapter) {
  if (context->Flash.FlashDetected == 0) {
    Report(context, DBG_INFO, kColorRed, "Flash does not exist !!!\n");
    return E_PG_FLASH_NOT_SUPPORT;
  }
  const DumpUnit& unit = WholeFlashUnit(*context);
  const uint32_t count = UnitCount(*context);
  DispNicFlashSize(context, adapter, count * unit.bytes);
  FlashProgress progress(context, true);
  for (uint32_t i = 0; i < count; ++i) {
    // show is false, so the bytes go to the log only and the console keeps the progress display.
    if (uint32_t code = DumpOne(context, adapter, unit, i, false)) {
      return code;
    }
    progress.Show(i + 1, count);
  }
  return 0;
}

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the units one after another with no header, so byte n of the file is flash address n. A
// failure part way leaves the file with the units written so far.
uint32_t DumpToFile(IoRequest* context, Adapter* adapter, const char* name) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name, "wb"));
  if (!file) {
    Report(context, DBG_INFO, 0, "Error: Failed to open the file, %s\n", name);
    return E_PG_FILE_OPEN_ERROR;
  }
  if (context->Flash.FlashDetected == 0) {
    Report(context, DBG_INFO, kColorRed, "Flash does not exist !!!\n");
    return E_PG_FLASH_NOT_SUPPORT;
  }
  const DumpUnit& unit = WholeFlashUnit(*context);
  const uint32_t count = UnitCount(*context);
  FlashProgress progress(context, true);
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < count; ++i) {
    if (uint32_t code = ReadWholeUnit(context, adapter, unit, i, bytes)) {
      return code;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
      Report(context, DBG_INFO, 0, "Error: Failed to write the file, %s\n", name);
      return E_PG_FILE_OPEN_ERROR;
    }
    progress.Show(i + 1, count);
  }
  // fwrite may only have filled the stdio buffer. Flushing here brings a late write error, such as
  // a full disk, to light, since FileCloser discards the result of fclose.
  if (std::fflush(file.get()) != 0) {
    Report(context, DBG_INFO, 0, "Error: Failed to write the file, %s\n", name);
    return E_PG_FILE_OPEN_ERROR;
  }
  return 0;
}

}  // namespace

uint32_t SPIFlashDumpSector(IoRequest* context, Adapter* adapter, uint32_t sector, bool show) {
  return DumpUnitCommand(context, adapter, kSectorDump, sector, show);
}

uint32_t SPIFlashDumpBlock(IoRequest* context, Adapter* adapter, uint32_t block, bool show) {
  return DumpUnitCommand(context, adapter, kBlockDump, block, show);
}

uint32_t SPIFlashDump(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "--- Dump Flash --- \n");
  const uint32_t code = DumpAll(context, adapter);
  if (code == 0) {
    Report(context, DBG_INFO, kColorYellow, " Dump Flash OK !!!\n");
  } else {
    Report(context, DBG_INFO, kColorRed, " Dump Flash ---- Failed !!! \n");
  }
  return code;
}

uint32_t DumpBinFlash(IoRequest* context, Adapter* adapter) {
  // The %s formats and fopen need a valid pointer, so a null name is replaced first.
  const char* name = context->BinFileName != nullptr ? context->BinFileName : "";
  LogPrintA(context, DBG_INFO, context->LogFile, "Dump Flash content to %s\n", name);
  DbgPrintA(context, DBG_INFO, "Dump Flash content to %s\n", name);
  Report(context, DBG_INFO, 0, "--- Dump Flash to bin --- \n");
  const uint32_t code = DumpToFile(context, adapter, name);
  if (code == 0) {
    Report(context, DBG_INFO, kColorYellow, " Dump Flash to bin OK !!!\n");
  } else {
    Report(context, DBG_INFO, kColorRed, " Dump Flash to bin ---- Failed !!! \n");
  }
  return code;
}
