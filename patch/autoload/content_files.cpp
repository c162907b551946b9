/*
 * Dumps EEPROM and eFuse content to map or bin files and loads an EEPROM from a map file. The
 * public dump functions differ only in the file kind they pass to DumpEeprom or DumpEfuse, which
 * open the file, fetch values through the caller's read function and hand each to PutValue. The
 * load goes the other way: it parses the whole text into a copy, commits the copy to EepromImage,
 * and then writes word by word through the caller's write function.
 */
#include "patch/autoload/content_files.h"

#include <algorithm>
#include <array>
#include <string>

#include "patch/autoload/eeprom_container.h"
#include "patch/autoload/map_text.h"
#include "patch/autoload/text_file.h"
#include "patch/base/file_handle.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"

namespace {

// The words of the container's node ID, kept by /macunchanged.
constexpr uint32_t kNodeIdFirstWord = kEepromNodeIdOffset / 2;
// Inclusive. With the node ID at byte 2 and 6 bytes long, the words are 2 / 2 = 1 to (2 + 6) / 2 -
// 1 = 3.
constexpr uint32_t kNodeIdLastWord = (kEepromNodeIdOffset + kEepromNodeIdBytes) / 2 - 1;

enum class FileKind : uint8_t { Map, Bin };

// Opens a dump file; reports and answers null when it cannot.
FileHandle OpenDump(IoRequest* context, const char* fileName, FileKind kind) {
  // A null name takes the same failure path as a file that cannot be opened. Binary mode matters
  // for both kinds: text mode on Windows would alter line feed bytes.
  FileHandle file = fileName != nullptr ? OpenFile(fileName, "wb") : FileHandle();
  if (!file) {
    Report(context, DBG_ALWAYS, kColorRed,
           kind == FileKind::Map ? "Error: Failed to open the file, %s.\n"
                                 : "Error: Failed to open the file, %s\n",
           fileName != nullptr ? fileName : "");
  }
  return file;
}

// Writes one value; the file's buffer is flushed when the dump ends or fails.
void PutValue(FILE* file, FileKind kind, uint32_t position, uint32_t first, uint8_t value) {
  // A bin file is the bare bytes in order; position and first shape the map text only.
  if (kind == FileKind::Bin) {
    std::fputc(value, file);
    return;
  }
  const std::string text = MapValueText(position, first, value);
  std::fwrite(text.data(), 1, text.size(), file);
}

uint32_t DumpEeprom(IoRequest* context, const char* fileName, const EepromWordReader& read,
                    FileKind kind) {
  FileHandle file = OpenDump(context, fileName, kind);
  if (!file) {
    return E_PG_FILE_OPEN_ERROR;
  }
  // An odd last byte is not dumped. The cap also keeps the word index within the reader's uint8_t:
  // 512 bytes end at word 255.
  const uint32_t words = std::min(context->Eeprom.EepromSize, kEepromMaxBytes) / 2;
  for (uint32_t w = 0; w < words; ++w) {
    uint16_t value = 0;
    if (read(static_cast<uint8_t>(w), value) != 0) {
      // The reader's own code is replaced by this one, unlike in DumpEfuse, which passes the code
      // on. Closing the file keeps the words put before.
      return E_PG_EEPROM_READ_FAIL;
    }
    // Low byte first: word 0 with value 0x8129 becomes 29 81.
    PutValue(file.get(), kind, 2 * w, 0, static_cast<uint8_t>(value));
    PutValue(file.get(), kind, 2 * w + 1, 0, static_cast<uint8_t>(value >> 8));
  }
  return 0;
}

uint32_t DumpEfuse(IoRequest* context, const char* fileName, const EfuseByteRead& read,
                   FileKind kind) {
  FileHandle file = OpenDump(context, fileName, kind);
  if (!file) {
    return E_PG_FILE_OPEN_ERROR;
  }
  const EfuseTable& efuse = context->Efuse;
  const uint32_t end = std::min(efuse.EfuseTotalSize, kEfuseMaxBytes);
  bool firstWritten = false;
  uint32_t first = 0;
  for (uint32_t position = efuse.EfuseHideByte; position < end; ++position) {
    // Positions left out take no room in the file, so in a bin file the offset of a byte is its
    // place among the dumped positions, not its eFuse position.
    if (!EfusePositionDumped(*context, position)) {
      continue;
    }
    uint8_t value = 0;
    if (uint32_t result = read(static_cast<uint16_t>(position), value); result != 0) {
      return result;
    }
    // Remembers where the dump really began, which is above 0 when EfuseHideByte is; the map text
    // of each later value is made relative to the same start.
    if (!firstWritten) {
      first = position;
      firstWritten = true;
    }
    PutValue(file.get(), kind, position, first, value);
  }
  return 0;
}

// Bad content gives the same code as a file that cannot be opened; only the printed text tells
// them apart. The value shown is the last one the parser reports.
uint32_t FormatError(IoRequest* context, uint8_t lastValue) {
  ConsolePrint(context, DBG_ALWAYS, 0, "data %X \n", lastValue);
  Report(context, DBG_ALWAYS, kColorRed, "Error: Error file format.\n");
  return E_PG_FILE_OPEN_ERROR;
}

}  // namespace

uint32_t DumpEepromToMap(IoRequest* context, Adapter* adapter, const char* fileName,
                         const EepromWordReader& read) {
  OpTrace trace(context, adapter, "DumpEepromToMap");
  return DumpEeprom(context, fileName, read, FileKind::Map);
}

uint32_t DumpEepromToBin(IoRequest* context, Adapter* adapter, const char* fileName,
                         const EepromWordReader& read) {
  OpTrace trace(context, adapter, "DumpEepromToBin");
  return DumpEeprom(context, fileName, read, FileKind::Bin);
}

uint32_t LoadEepromFromMap(IoRequest* context, Adapter* adapter, const char* fileName,
                           const EepromWordWriter& write) {
  OpTrace trace(context, adapter, "LoadEepromFromMap");
  std::string text;
  if (fileName == nullptr || !ReadWholeFile(fileName, text)) {
    Report(context, DBG_ALWAYS, kColorRed, "Error: Failed to open the file, %s.\n",
           fileName != nullptr ? fileName : "");
    return E_PG_FILE_OPEN_ERROR;
  }
  EepromTable& eeprom = context->Eeprom;
  const uint32_t size = std::min(eeprom.EepromSize, kEepromMaxBytes);
  // Read into a copy first: a refused file leaves the image as it was.
  std::array<uint8_t, kEepromMaxBytes> image = eeprom.EepromImage;
  const MapValues values = ReadMapValues(text, std::span(image).first(size), true);
  if (values.status != MapRead::Ok) {
    return FormatError(context, values.lastValue);
  }
  // A wrong code is reported but does not stop the load: it is put right in the copy, so both the
  // image and word 0 written below carry the proper one.
  if (!EepromIdCodePresent(image)) {
    Report(context, DBG_ALWAYS, kColorRed, "Error: ID Code in map file mismatch.\n");
    PutEepromIdCode(image);
  }
  // Committed before the first word is written, so when a write fails the image already holds the
  // file's content while the chip has only the words before the failure.
  eeprom.EepromImage = image;
  const bool keepNodeId = context->Flags.MacUnchanged != 0;
  // Both bounds are needed: the limit keeps the tail of the chip untouched, and the second keeps
  // the index inside the values read. Size 128 with limit 122 writes words 0 to 60.
  for (uint32_t w = 0; w < eeprom.EepromLimit / 2 && 2 * w + 1 < size; ++w) {
    if (keepNodeId && w >= kNodeIdFirstWord && w <= kNodeIdLastWord) {
      continue;
    }
    const auto value = static_cast<uint16_t>(image[2 * w] | image[2 * w + 1] << 8);
    if (uint32_t result = write(static_cast<uint8_t>(w), value); result != 0) {
      Report(context, DBG_ALWAYS, kColorRed, "Write EEPROM Failed !!!\n");
      return result;
    }
  }
  return 0;
}

bool EfusePositionDumped(const IoRequest& context, uint32_t position) {
  const uint8_t internal = context.Efuse.HwSuppInternalEfuseVer;
  if (internal == 0) {
    return true;
  }
  // The main area ends at 192 for version 1 and at 464 for later ones. On version 2, position 463
  // is always dumped and 464 only with one of the two flags; version 0 has no such split.
  const uint32_t mainEnd = internal == 1 ? 192 : 464;
  return position < mainEnd || context.Flags.InternalBlocks != 0 || context.Flags.IcInfo != 0;
}

uint32_t DumpEfuseToMap(IoRequest* context, Adapter* adapter, const char* fileName,
                        const EfuseByteRead& read) {
  OpTrace trace(context, adapter, "DumpEfuseToMap");
  return DumpEfuse(context, fileName, read, FileKind::Map);
}

uint32_t DumpEfuseToBin(IoRequest* context, Adapter* adapter, const char* fileName,
                        const EfuseByteRead& read) {
  OpTrace trace(context, adapter, "DumpEfuseToBin");
  return DumpEfuse(context, fileName, read, FileKind::Bin);
}
