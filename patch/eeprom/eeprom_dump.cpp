/*
 * Reads the EEPROM byte by byte through ImageReader into the context's image and, on request, its
 * shadow. DumpEeprom blanks both arrays, reads the tail backwards, then lets ReadContent walk the
 * header and records. The image is printed only after all of these reads have succeeded; the first
 * failure ends the run with its code and leaves the bytes read so far in place.
 */
#include "patch/eeprom/eeprom_dump.h"

#include <cstdio>

#include "patch/autoload/record_kind.h"
#include "patch/autoload/record_layout.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/device/op_trace.h"
#include "patch/eeprom/eeprom_access.h"

namespace {

// Every record kind is stepped over whole, whatever the chip's record-format version.
constexpr uint8_t kAllKinds = 2;
constexpr uint32_t kTailRead = 3;  // error status byte and write counter
constexpr uint32_t kBytesPerLine = 16;

class ImageReader {
 public:
  ImageReader(IoRequest* context, Adapter* adapter, bool toShadow)
      : context_(context), adapter_(adapter), toShadow_(toShadow) {}

  uint32_t Read(uint32_t offset, uint8_t& value) {
    if (const uint32_t code =
            EepromRead(context_, adapter_, static_cast<uint16_t>(offset), value)) {
      return code;
    }
    context_->Eeprom.EepromImage[offset] = value;
    if (toShadow_) {
      context_->Eeprom.EepromShadow[offset] = value;
    }
    return 0;
  }

 private:
  IoRequest* context_;
  Adapter* adapter_;
  bool toShadow_;
};

// Header bytes one by one, then whole records up to the end-of-autoload byte.
uint32_t ReadContent(IoRequest* context, ImageReader& reader) {
  const EepromTable& eeprom = context->Eeprom;
  const bool everyByte = context->Command == CMD_DUMP;
  uint32_t offset = 0;
  uint32_t boundary = eeprom.EepromSkipByte;
  bool ended = false;
  while (offset < eeprom.EepromSize) {
    // The stop comes at the boundary after the end byte, so the end byte itself has been read:
    // with it at offset 19 and a size of 1, the walk returns at 20.
    if (offset == boundary) {
      if (ended && !everyByte) {
        return 0;
      }
    }
    uint8_t value = 0;
    if (const uint32_t code = reader.Read(offset, value)) {
      return code;
    }
    // Only a byte on a boundary is a record's kind; an equal byte inside record data must not end
    // the walk.
    if (offset == boundary) {
      ended = value == kEndOfAutoloadByte;
      boundary += RecordSize(value, kAllKinds);
    }
    ++offset;
  }
  return 0;
}

void PrintImage(IoRequest* context) {
  const EepromTable& eeprom = context->Eeprom;
  // Three characters for each of 16 bytes make 48, and the terminating null still fits.
  char line[kBytesPerLine * 3 + 2] = {};
  size_t used = 0;
  for (uint32_t i = 0; i < eeprom.EepromSize; ++i) {
    used += static_cast<size_t>(
        std::snprintf(line + used, sizeof line - used, "%02X ", eeprom.EepromImage[i]));
    if ((i + 1) % kBytesPerLine == 0 || i + 1 == eeprom.EepromSize) {
      Report(context, DBG_INFO, 0, "%s\n", line);
      used = 0;
    }
  }
}

}  // namespace

uint32_t DumpEeprom(IoRequest* context, Adapter* adapter, bool print, bool toShadow) {
  OpTrace trace(context, adapter, "DumpEeprom");
  EepromTable& eeprom = context->Eeprom;
  eeprom.EepromImage.fill(0xFF);
  eeprom.EepromShadow.fill(0xFF);
  ImageReader reader(context, adapter, toShadow);
  // Offsets count back from the end, 127, 126 and 125 on a 128-byte part; the second bound keeps
  // the unsigned subtraction from wrapping on a tiny size.
  for (uint32_t back = 1; back <= kTailRead && back <= eeprom.EepromSize; ++back) {
    uint8_t value = 0;
    if (const uint32_t code = reader.Read(eeprom.EepromSize - back, value)) {
      return code;
    }
  }
  if (const uint32_t code = ReadContent(context, reader)) {
    return code;
  }
  if (print) {
    PrintImage(context);
  }
  return 0;
}
