/*
 * Walks length-coded records held in stored images and writes them into a chip's registers and
 * PHY. EfuseMainAreaOf picks the bounds of the eFuse records for a chip model, and an
 * AutoloadReplay built with them does the work through Replay. Both image sources end in
 * ReplayRecords, which asks Classify for the kind and size at each position, hands complete
 * records to Apply and counts them. The images are only viewed, so a replay uses their bytes as
 * they stand at that moment.
 */
#include "diaglib/sim/blocks/autoload_replay.h"

#include <algorithm>

#include "diaglib/sim/chip/phy.h"

namespace kvsim {
namespace {

constexpr uint8_t kEndOfAutoload = 0xFF;
constexpr uint8_t kEepromIdLow = 0x29;  // identification code 0x8129, low byte first
constexpr uint8_t kEepromIdHigh = 0x81;
constexpr size_t kEepromNodeId = 2;
constexpr size_t kEepromRecords = 8;
constexpr size_t kEepromTail = 6;            // the limit byte lies this far before the end
constexpr uint32_t kLiveNodeId = 0xC000;     // PLA
constexpr uint32_t kCurrentNodeId = 0xD000;  // PLA, the address the adapter answers to
constexpr size_t kByteEfuseAutoloadEnd = 0xBA;
constexpr size_t kDwordEfuseAutoloadEnd = 0x1CC;
constexpr size_t kDwordBlockSize = 0x400;
constexpr size_t kKvl3310bSkip = 0x20;  // calibration bytes before the main area
constexpr size_t kProductionSkip = 0x30;

enum class RecordKind : uint8_t { kSkip, kPla, kUsb, kGphy, kOther };

// The size covers the whole record, type byte and address included.
struct Record {
  RecordKind kind;
  size_t size;
};

// The top three bits of the type give the kind, the low bits the length where it varies. Type 0x23
// is a PLA record of 3 + 4 = 7 bytes: the type, two address bytes and four data bytes. Fillers and
// unknown types are one byte long, so the walk looks for a record at the very next byte.
Record Classify(uint8_t type, bool dash_records) {
  if (type == 0x00 || type < 0x20 || (type >= 0xE0 && !dash_records)) {
    return {RecordKind::kSkip, 1};
  }
  switch (type >> 5) {
    case 1:
      return {RecordKind::kPla, (type & 0x1Fu) + 4u};
    case 2:
      return {RecordKind::kUsb, (type & 0x1Fu) + 4u};
    case 3:
      return {RecordKind::kOther, 4};  // UPHY 3.0
    case 4:
      return {RecordKind::kGphy, 5};
    case 5:
      return {RecordKind::kOther, 2};  // UPHY 2.0
    case 6:
      return {RecordKind::kOther, 4};  // SW-defined
    default:
      return {RecordKind::kOther, (type & 0x0Fu) + 6u};  // DASH OCP
  }
}

uint16_t BigEndian16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

void Apply(Chip& chip, RecordKind kind, std::span<const uint8_t> record) {
  switch (kind) {
    case RecordKind::kPla:
    case RecordKind::kUsb:
      chip.Poke(kind == RecordKind::kPla ? Space::kPla : Space::kUsb, BigEndian16(record, 1),
                record.subspan(3));
      break;
    case RecordKind::kGphy:
      // On a chip without a PHY the record is dropped, but ReplayRecords still counts it.
      if (chip.phy() != nullptr) {
        chip.phy()->Write(BigEndian16(record, 1), BigEndian16(record, 3));
      }
      break;
    case RecordKind::kSkip:
    case RecordKind::kOther:
      break;
  }
}

}  // namespace

std::optional<EfuseMainArea> EfuseMainAreaOf(const AdapterDesc& desc, const IcModel& ic) {
  switch (ic.efuse) {
    case EfuseAccess::kNone:
      return std::nullopt;
    case EfuseAccess::kDword:
      return EfuseMainArea{0, kDwordEfuseAutoloadEnd, true};
    case EfuseAccess::kByte:
      break;
  }
  size_t first = 0;
  if (ic.ic_code == 5) {
    first = kKvl3310bSkip;
  } else if (ic.ic_code == 10 && desc.test_mark != TestMark::kEngineeringSample) {
    first = kProductionSkip;
  }
  return EfuseMainArea{first, kByteEfuseAutoloadEnd, false};
}

size_t ReplayRecords(Chip& chip, std::span<const uint8_t> content, size_t first, size_t limit,
                     bool dash_records) {
  limit = std::min(limit, content.size());
  size_t replayed = 0;
  size_t at = first;
  while (at < limit && content[at] != kEndOfAutoload) {
    const Record record = Classify(content[at], dash_records);
    if (record.kind != RecordKind::kSkip) {
      // A record may end exactly at the limit but not pass it. With limit 0xBA, five bytes at 0xB5
      // load, while at 0xB6 they would reach 0xBB and end the replay.
      if (at + record.size > limit) {
        break;  // records end before the limit: this one is cut off
      }
      Apply(chip, record.kind, content.subspan(at, record.size));
      ++replayed;
    }
    at += record.size;
  }
  return replayed;
}

void AutoloadReplay::Replay(Chip& chip) {
  replayed_ = ReplayEeprom(chip) + ReplayEfuse(chip);
}

size_t AutoloadReplay::ReplayEeprom(Chip& chip) {
  // The size test comes first: it keeps the identification bytes and the node ID inside the image
  // and the subtraction of the tail below from wrapping.
  if (eeprom_.size() <= kEepromRecords + kEepromTail || eeprom_[0] != kEepromIdLow ||
      eeprom_[1] != kEepromIdHigh) {
    return 0;
  }
  // Both the node-ID register and the current address take the EEPROM's node ID, as at power-up.
  chip.Poke(Space::kPla, kLiveNodeId, eeprom_.subspan(kEepromNodeId, 6));
  chip.Poke(Space::kPla, kCurrentNodeId, eeprom_.subspan(kEepromNodeId, 6));
  return ReplayRecords(chip, eeprom_, kEepromRecords, eeprom_.size() - kEepromTail, dash_records_);
}

size_t AutoloadReplay::ReplayEfuse(Chip& chip) {
  if (!area_ || efuse_.empty()) {
    return 0;
  }
  if (!area_->dword) {
    return ReplayRecords(chip, efuse_, area_->first, area_->limit, dash_records_);
  }
  // A DWORD burnt to 0 in block 1 cancels the DWORD at the same place of block 0.
  std::vector<uint8_t> content(std::min(kDwordBlockSize, efuse_.size()));
  for (size_t i = 0; i < content.size(); ++i) {
    // An image without block 1 cancels nothing, as 0xFF keeps every bit. A cancelled byte becomes
    // 0, which Classify steps over singly, so the records behind it keep their places.
    const uint8_t cancel = i + kDwordBlockSize < efuse_.size() ? efuse_[i + kDwordBlockSize] : 0xFF;
    content[i] = efuse_[i] & cancel;
  }
  return ReplayRecords(chip, content, area_->first, area_->limit, dash_records_);
}

}  // namespace kvsim
