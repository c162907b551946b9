/*
 * Takes a node ID from a text file or a map file into the request's Values.NodeId; for an eFuse
 * target the map also replaces the eFuse images. Both entry points load the named file whole,
 * parse it into local arrays, and store the outcome only once parsing and checking are through.
 * GetInfoFromMap picks the path by PgTarget. The eFuse path lays the map over an 0xFF image and
 * walks its records, gathering node ID bytes on the way; the EEPROM path copies six bytes out of
 * the first block.
 */
#include "patch/autoload/mac_sources.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "patch/autoload/content_walk.h"
#include "patch/autoload/efuse_map_records.h"
#include "patch/autoload/map_text.h"
#include "patch/autoload/record_kind.h"
#include "patch/autoload/text_file.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/node_id_registers.h"
#include "patch/device/op_trace.h"

namespace {

// The fewest values an EEPROM map may hold. The read is not exact, so a 256-value map passes with
// its first 128 used, while 127 values are too short.
constexpr size_t kEepromMapValues = 128;

// Gives -1 for anything but a hex digit, which callers use as their test. The casts matter: the
// cctype functions are undefined for a negative char.
int HexValue(char c) {
  if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
    return -1;
  }
  return std::isdigit(static_cast<unsigned char>(c)) != 0
             ? c - '0'
             : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}

// A null name is printed as an empty one, since %s must not be given a null pointer.
uint32_t OpenFailed(IoRequest* context, const char* name) {
  Report(context, DBG_ALWAYS, kColorRed, "Error: Failed to open the file, %s.\n",
         name != nullptr ? name : "");
  return E_PG_FILE_OPEN_ERROR;
}

// lastValue is the last value that parsed, which helps to find the bad spot; it is 0 when the very
// first one failed.
uint32_t MapFormatError(IoRequest* context, uint8_t lastValue) {
  ConsolePrint(context, DBG_ALWAYS, 0, "data %X ", lastValue);
  Report(context, DBG_ALWAYS, kColorRed, "Error: Error file format.\n");
  return E_PG_FORMAT_MISMATCH;
}

uint32_t EepromMapNodeId(IoRequest* context, const std::string& text) {
  std::array<uint8_t, kEepromMapValues> values{};
  const MapValues read = ReadMapValues(text, values, false);
  if (read.status != MapRead::Ok) {
    return MapFormatError(context, read.lastValue);
  }
  // The offset comes from the request's EEPROM table and must leave six bytes within the 128
  // values. With offset 2, values 2 to 7 become the node ID.
  const size_t at = context->Eeprom.EepromNodeIdVer;
  std::copy_n(values.begin() + at, 6, context->Values.NodeId.begin());
  return 0;
}

// The last position an eFuse map holds for the chip's record format.
uint32_t EfuseMapLast(const IoRequest& context) {
  // Inclusive: a map starting at position 0 needs 192 values below version 2 and 464 from version
  // 2 on.
  return context.HwSuppOtpVer < 2 ? 191 : 463;
}

struct MapWalk {
  uint32_t result = 0;
  uint32_t end = 0;
};

// Checks the records of `image` as the map load would burn them.
MapWalk WalkEfuseMap(IoRequest* context, Adapter* adapter,
                     const std::array<uint8_t, kEfuseMaxBytes>& image,
                     std::array<uint8_t, 6>& nodeId) {
  const uint8_t otpVer = context->HwSuppOtpVer;
  // Exclusive bound, capped at the array size so that the spans cut from image stay inside it.
  const uint32_t limit = std::min<uint32_t>(context->Efuse.EfuseAutoloadEnd, kEfuseMaxBytes);
  const bool mapMac = context->Flags.MacFromMap != 0;
  const uint32_t first = context->Efuse.EfuseSkipByte;
  uint32_t failed = 0;
  const auto visit = [&](uint32_t position, uint8_t type, RecordKind kind) {
    // A filler byte has no address or data to decode, so it is passed over before the record
    // check.
    if (kind == RecordKind::InvalidCommand) {
      return VisitStep::Continue;
    }
    const auto record = DecodeRecord(std::span(image).subspan(position, limit - position), otpVer);
    if (!record || !EfuseMapAccepts(*context, *record)) {
      Report(context, DBG_ALWAYS, kColorRed,
             "The content of EFuse in MAP file is not recongized!!!\n");
      // With NoCheckContent set, a refused record is still reported but the walk goes on; its data
      // is not used for the node ID.
      if (context->Flags.NoCheckContent == 0) {
        Report(context, DBG_ALWAYS, 0, "MAP Efuse(%04X) = 0x%02X\n", position, type);
        failed = E_PG_EFUSE_CONFIG;
        return VisitStep::Stop;
      }
    } else if (mapMac && record->kind == RecordKind::PlaAccess &&
               record->address >= kNodeIdRegister && record->address < kNodeIdRegister + 6) {
      // k is the node ID index of the record's first data byte. A record at kNodeIdRegister + 4
      // with four data bytes sets only nodeId[4] and nodeId[5]; bytes no record covers keep their
      // earlier value.
      const uint32_t k = record->address - kNodeIdRegister;
      for (uint32_t i = 0; i < record->dataLength && k + i < nodeId.size(); ++i) {
        nodeId[k + i] = record->data[i];
      }
    }
    return VisitStep::Continue;
  };
  uint32_t end = first;
  if (const std::optional<ContentArea> area = AreaBefore(first, limit)) {
    const WalkOutcome outcome = WalkContent(
        *area, area->first, otpVer,
        [&image](uint32_t position, uint8_t& value) {
          value = image[position];
          return true;
        },
        visit);
    // A stop asked for by visit is told from a normal end by this code alone.
    if (failed != 0) {
      return {failed, outcome.position};
    }
    end = outcome.position;
  }
  Report(context, DBG_TRACE, 0, "#%d EfuseMapEndOfAutoload = %x\n", adapter->NicIndex,
         std::min(end, limit));
  return {0, std::min(end, limit)};
}

uint32_t EfuseMap(IoRequest* context, Adapter* adapter, const std::string& text) {
  EfuseTable& efuse = context->Efuse;
  std::array<uint8_t, kEfuseMaxBytes> image{};
  // Positions the map does not supply, such as the skipped ones, stay 0xFF, the end-of-autoload
  // byte.
  image.fill(0xFF);
  const uint32_t first = efuse.EfuseSkipByte;
  const uint32_t last = EfuseMapLast(*context);
  // Without this test a skip count well above last would wrap the unsigned length below. The map's
  // first value lands at position first: with first 16 and last 191, 176 values are read.
  if (first <= last) {
    const MapValues read =
        ReadMapValues(text, std::span(image).subspan(first, last - first + 1), false);
    if (read.status != MapRead::Ok) {
      return MapFormatError(context, read.lastValue);
    }
  }
  std::array<uint8_t, 6> nodeId = context->Values.NodeId;
  const MapWalk walk = WalkEfuseMap(context, adapter, image, nodeId);
  if (walk.result != 0) {
    return walk.result;
  }
  // Only a map that passed changes the run's images.
  efuse.EfuseImage = image;
  efuse.EfuseShadow = image;
  efuse.EfuseMapEndOfAutoload = walk.end;
  context->Values.NodeId = nodeId;
  return 0;
}

}  // namespace

// Bytes are stored as they are parsed, so a false return can leave nodeId partly overwritten;
// callers should pass a scratch array.
bool ReadMacText(std::string_view text, std::array<uint8_t, 6>& nodeId) {
  size_t at = 0;
  for (uint8_t& byte : nodeId) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
      ++at;
    }
    if (at >= text.size() || HexValue(text[at]) < 0) {
      return false;
    }
    int value = HexValue(text[at++]);
    // The second digit is optional: "2 C5" gives 0x02 and 0xC5, but "2C5" gives 0x2C and 0x05.
    if (at < text.size() && HexValue(text[at]) >= 0) {
      value = value << 4 | HexValue(text[at++]);
    }
    byte = static_cast<uint8_t>(value);
  }
  return true;
}

uint32_t GetNodeIdFromFile(IoRequest* context) {
  Report(context, DBG_INFO, 0, "Get NodeId from file\n");
  std::string text;
  const char* name = context->TxtFileName;
  if (name == nullptr || !ReadWholeFile(name, text)) {
    return OpenFailed(context, name);
  }
  std::array<uint8_t, 6> nodeId{};
  if (!ReadMacText(text, nodeId)) {
    Report(context, DBG_ALWAYS, kColorRed, "Error: Error file format.\n");
    return E_PG_FORMAT_MISMATCH;
  }
  context->Values.NodeId = nodeId;
  return 0;
}

uint32_t GetInfoFromMap(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "GetInfoFromMap");
  if (context->Flags.MacFromMap != 0) {
    Report(context, DBG_INFO, 0, "Get NodeId from map file\n");
  }
  std::string text;
  const char* name = context->MapFileName;
  if (name == nullptr || !ReadWholeFile(name, text)) {
    return OpenFailed(context, name);
  }
  const uint32_t target = context->PgTarget;
  // The eFuse path runs only when eFuse is the target without EEPROM; both bits together, or
  // neither, lead to the EEPROM path.
  if ((target & PG_TARGET_EEPROM) == 0 && (target & PG_TARGET_EFUSE) != 0) {
    return EfuseMap(context, adapter, text);
  }
  return EepromMapNodeId(context, text);
}
