#include "patch/efuse/efuse_dump.h"

#include <algorithm>
#include <span>
#include <vector>

#include "patch/autoload/content_walk.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_dword_access.h"

namespace {

struct DumpReader {
  IoRequest* context;
  Adapter* adapter;
  bool shadow;
  std::vector<bool> read;  // per byte: read in this dump

  uint32_t Read(uint32_t position) {
    EfuseTable& efuse = context->Efuse;
    if (position >= efuse.EfuseTotalSize || read[position]) {
      return 0;
    }
    if (efuse.EfuseDwordAccess != 0) {
      // One DWORD read gives four bytes.
      const uint32_t first = position & ~3u;
      uint32_t value = 0;
      if (const uint32_t code =
              EFuseReadDword(context, adapter, static_cast<uint16_t>(first), value)) {
        return code;
      }
      for (uint32_t k = 0; k < 4; ++k) {
        Keep(first + k, static_cast<uint8_t>(value >> (8 * k)));
      }
      return 0;
    }
    // One word read gives two bytes.
    EfuseUnit unit;
    if (const uint32_t code =
            EFuseReadUnit(context, adapter, static_cast<uint16_t>(position), unit)) {
      return code;
    }
    for (uint32_t k = 0; k < unit.count && unit.first + k < efuse.EfuseTotalSize; ++k) {
      Keep(unit.first + k, unit.bytes[k]);
    }
    return 0;
  }

  void Keep(uint32_t position, uint8_t value) {
    EfuseTable& efuse = context->Efuse;
    efuse.EfuseImage[position] = value;
    if (shadow) {
      efuse.EfuseShadow[position] = value;
    }
    read[position] = true;
  }
};

// Reads [from, end) byte by byte.
uint32_t ReadBytes(DumpReader& reader, uint32_t from, uint32_t end) {
  for (uint32_t position = from; position < end; ++position) {
    if (const uint32_t code = reader.Read(position)) {
      return code;
    }
  }
  return 0;
}

// Reads the records from `recordsFrom` until an End-of-autoload byte or `recordsEnd`, with
// the bytes of a record that runs on past `recordsEnd` up to `end`; `next` is where the
// byte-by-byte reading goes on.
uint32_t ReadRecords(DumpReader& reader, uint32_t recordsFrom, uint32_t recordsEnd, uint32_t end,
                     uint32_t& next) {
  next = recordsFrom;
  const std::optional<ContentArea> area = AreaBefore(recordsFrom, recordsEnd);
  if (!area) {
    return 0;
  }
  const EfuseTable& efuse = reader.context->Efuse;
  uint32_t result = 0;
  const auto read = [&](uint32_t position, uint8_t& value) {
    result = reader.Read(position);
    value = efuse.EfuseImage[position];
    return result == 0;
  };
  const auto visit = [&](uint32_t position, uint8_t, RecordKind, uint32_t& step) {
    for (uint32_t k = 1; k < step && position + k < end; ++k) {
      if ((result = reader.Read(position + k)) != 0) {
        return VisitStep::Stop;
      }
    }
    return VisitStep::Continue;
  };
  const WalkOutcome outcome =
      WalkContentStepping(*area, area->first, reader.context->HwSuppOtpVer, read, visit);
  // Behind an End-of-autoload byte the rest of the records' stretch is not read.
  next = outcome.end == WalkEnd::EndOfAutoload ? recordsEnd : outcome.position;
  return result;
}

// Reads [first, end): bytes before `recordsFrom` one by one, then record by record until an
// End-of-autoload byte (the rest of the stretch up to `recordsEnd` is then not read), then
// the bytes from `recordsEnd` on one by one.
uint32_t ReadStretch(DumpReader& reader, uint32_t first, uint32_t recordsFrom, uint32_t recordsEnd,
                     uint32_t end, bool everyByte) {
  if (everyByte || first >= end) {
    return ReadBytes(reader, first, end);
  }
  const uint32_t from = std::clamp(recordsFrom, first, end);
  if (const uint32_t code = ReadBytes(reader, first, from)) {
    return code;
  }
  uint32_t next = from;
  if (const uint32_t code = ReadRecords(reader, from, std::min(recordsEnd, end), end, next)) {
    return code;
  }
  return ReadBytes(reader, next, end);
}

uint32_t MainAreaBytes(const IoRequest& context) {
  return context.HwSuppOtpVer < 2 ? 0xC0 : 0x1D0;
}

bool HasInternalArea(const IoRequest& context) {
  return context.Efuse.HwSuppInternalEfuseVer != 0;
}

void PrintBytes(const IoRequest* context, std::span<const uint8_t> bytes, uint32_t first,
                uint32_t end) {
  for (uint32_t position = first; position < end && position < bytes.size(); ++position) {
    if (position % 16 == 0) {
      Report(context, DBG_INFO, 0, "\n");
    }
    Report(context, DBG_INFO, 0, "%2.2X ", bytes[position]);
  }
}

void PrintDump(const IoRequest* context) {
  const EfuseTable& efuse = context->Efuse;
  const uint32_t total = efuse.EfuseTotalSize;
  const bool hidden = context->Flags.InternalBlocks != 0 || context->Flags.IcInfo != 0;
  if (!HasInternalArea(*context)) {
    PrintBytes(context, efuse.EfuseImage, 0, total);
  } else {
    const uint32_t main = MainAreaBytes(*context);
    PrintBytes(context, efuse.EfuseImage, hidden ? 0 : efuse.EfuseHideByte, main);
    if (hidden) {
      if (context->Flags.IcInfo != 0) {
        Report(context, DBG_INFO, 0, "\n\nDump MCU Info");
      }
      PrintBytes(context, efuse.EfuseImage, main, total);
    }
  }
  if (efuse.EfuseBackupBank != 0 && hidden) {
    Report(context, DBG_INFO, 0, "\n\nDump Block0 Info");
    PrintBytes(context, efuse.EfuseBk0Image, 0, total);
    Report(context, DBG_INFO, 0, "\n\nDump Block1 Info");
    PrintBytes(context, efuse.EfuseBk1Image, 0, total);
  }
  Report(context, DBG_INFO, 0, "\n");
}

uint32_t ReadAll(IoRequest* context, Adapter* adapter, bool shadow) {
  EfuseTable& efuse = context->Efuse;
  DumpReader reader{context, adapter, shadow, std::vector<bool>(efuse.EfuseTotalSize, false)};
  const bool everyByte = context->Command == CMD_DUMP;
  const uint32_t main = MainAreaBytes(*context);
  const uint32_t total = std::min<uint32_t>(efuse.EfuseTotalSize, kEfuseMaxBytes);
  // The housekeeping bytes at the top of the main area first: they lie behind the records.
  for (uint32_t position = main; position-- > main - 3;) {
    if (const uint32_t code = reader.Read(position)) {
      return code;
    }
  }
  // Without an internal area the main area's records may run on to its limit byte.
  const uint32_t mainEnd = HasInternalArea(*context) ? main : total;
  if (const uint32_t code =
          ReadStretch(reader, 0, efuse.EfuseSkipByte, mainEnd, mainEnd, everyByte)) {
    return code;
  }
  if (mainEnd >= total) {
    return 0;
  }
  const uint32_t recordsEnd = total - efuse.InternalEfuseSkipLastOfByte;
  return ReadStretch(reader, main, main + efuse.InternalEfuseSkipByte, recordsEnd, total,
                     everyByte);
}

}  // namespace

uint32_t DumpEFuse(IoRequest* context, Adapter* adapter, bool print, bool shadow) {
  EfuseTable& efuse = context->Efuse;
  efuse.EfuseImage.fill(0xFF);
  efuse.EfuseShadow.fill(0xFF);
  efuse.EfuseBk0Image.fill(0xFF);
  efuse.EfuseBk1Image.fill(0xFF);
  const uint32_t result = ReadAll(context, adapter, shadow);
  if (result == 0 && print) {
    PrintDump(context);
  }
  return result;
}
