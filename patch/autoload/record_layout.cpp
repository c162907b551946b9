/*
 * Drives encoding and decoding of autoload records from one table with a row per register-write
 * kind. Reading starts with the type byte: it is classified, its row is looked up, and length,
 * size and address follow from that row. Writing goes through a shared builder that fills in type
 * byte, address and data at the offsets of the same row. A kind without a row counts as a single
 * byte with no data, so a new register-write kind needs a row before either direction handles it.
 */
#include "patch/autoload/record_layout.h"

#include <algorithm>

namespace {

// The type-byte bits that carry a UPHY 2.0 register number or a SW-defined channel.
constexpr uint8_t kTypeNumberMask = 0x1F;

// One row per register-write kind.
constexpr std::array<RecordLayout, 7> kLayouts = {{
    {RecordKind::PlaAccess, 0x20, 2, 3, 0, 0x1F, false},
    {RecordKind::UsbAccess, 0x40, 2, 3, 0, 0x1F, false},
    {RecordKind::GphyAccess, 0x80, 2, 3, 2, 0x00, true},
    {RecordKind::Uphy20Access, 0xA0, 0, 1, 1, 0x00, false},
    {RecordKind::Uphy30Access, 0x60, 1, 2, 2, 0x00, true},
    {RecordKind::SwDefinedAccess, 0xC0, 0, 2, 2, 0x00, false},
    {RecordKind::DashOcpAccessV2, 0xE0, 4, 5, 0, 0x0F, false},
}};

// A non-zero mask means that the type byte holds the length minus one: 0x23 & 0x1F is 3, so four
// data bytes follow. A length of zero therefore cannot be expressed. With a zero mask the fixed
// size of the row applies.
uint8_t LayoutDataLength(const RecordLayout& layout, uint8_t typeByte) {
  if (layout.lengthMask != 0) {
    return static_cast<uint8_t>((typeByte & layout.lengthMask) + 1);
  }
  return layout.dataBytes;
}

// Builds a record of `kind`: type byte (base + `typeLow`), address, then `stored` as the
// data bytes in record order.
EncodedRecord Encode(RecordKind kind, uint8_t typeLow, uint32_t address,
                     std::span<const uint8_t> stored) {
  // Dereferenced without a check, so `kind` must have a row in kLayouts; the encoders below pass
  // only such kinds.
  const RecordLayout& layout = *FindRecordLayout(kind);
  EncodedRecord record;
  record.bytes[0] = static_cast<uint8_t>(layout.typeBase | typeLow);
  for (uint8_t i = 0; i < layout.addressBytes; ++i) {
    // The highest address byte goes first: for two address bytes the shifts are 8 and 0, so 0xE818
    // becomes 0xE8, 0x18. With no address bytes the loop does nothing and `address` is ignored.
    unsigned shift = 8u * (layout.addressBytes - 1u - i);
    record.bytes[1 + i] = static_cast<uint8_t>(address >> shift);
  }
  // Callers must have limited the length already. The largest case, 3 head bytes plus 32 data
  // bytes, fills the 35-byte buffer exactly.
  std::copy(stored.begin(), stored.end(), record.bytes.begin() + layout.dataOffset);
  record.size = static_cast<uint8_t>(layout.dataOffset + stored.size());
  return record;
}

std::optional<EncodedRecord> EncodeCounted(RecordKind kind, uint32_t address,
                                           std::span<const uint8_t> data, size_t maxData) {
  // Both limits protect the type byte. An empty span would make size - 1 wrap around, and 33 USB
  // bytes would give 0x40 | 0x20 = 0x60, which is a UPHY 3.0 record.
  if (data.empty() || data.size() > maxData) {
    return std::nullopt;
  }
  return Encode(kind, static_cast<uint8_t>(data.size() - 1), address, data);
}

std::array<uint8_t, 2> BigEndian(uint16_t value) {
  return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

std::array<uint8_t, 2> LittleEndian(uint16_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// does not own it.
const RecordLayout* FindRecordLayout(RecordKind kind) {
  for (const RecordLayout& layout : kLayouts) {
    if (layout.kind == kind) {
      return &layout;
    }
  }
  return nullptr;
}

uint8_t RecordDataLength(uint8_t typeByte, uint8_t hwSuppOtpVer) {
  const RecordLayout* layout = FindRecordLayout(ClassifyRecord(typeByte, hwSuppOtpVer));
  return layout == nullptr ? 0 : LayoutDataLength(*layout, typeByte);
}

uint8_t RecordSize(uint8_t typeByte, uint8_t hwSuppOtpVer) {
  const RecordLayout* layout = FindRecordLayout(ClassifyRecord(typeByte, hwSuppOtpVer));
  if (layout == nullptr) {
    // One and not zero, so that a reader stepping by this size still moves forward over fillers,
    // ends and unknown bytes.
    return 1;
  }
  return static_cast<uint8_t>(layout->dataOffset + LayoutDataLength(*layout, typeByte));
}

uint32_t DecodeRecordAddress(RecordKind kind, std::span<const uint8_t> head) {
  const RecordLayout* layout = FindRecordLayout(kind);
  // A zero from here looks the same as a real address 0, so callers that must tell them apart
  // check the head's length first.
  if (layout == nullptr || head.size() < layout->dataOffset) {
    return 0;
  }
  if (layout->addressBytes == 0) {
    return head[0] & kTypeNumberMask;
  }
  uint32_t address = 0;
  for (uint8_t i = 0; i < layout->addressBytes; ++i) {
    address = (address << 8) | head[1 + i];
  }
  return address;
}

// Works in place and is its own inverse: {0xAB, 0xCD} becomes {0xCD, 0xAB}, and a second call
// would swap it back. Call it once per record.
void DataToMemoryOrder(RecordKind kind, std::span<uint8_t> data) {
  const RecordLayout* layout = FindRecordLayout(kind);
  if (layout != nullptr && layout->bigEndianValue && data.size() == 2) {
    std::swap(data[0], data[1]);
  }
}

std::optional<EncodedRecord> EncodePlaRecord(uint16_t address, std::span<const uint8_t> data) {
  return EncodeCounted(RecordKind::PlaAccess, address, data, kMaxRegisterRecordData);
}

std::optional<EncodedRecord> EncodeUsbRecord(uint16_t address, std::span<const uint8_t> data) {
  return EncodeCounted(RecordKind::UsbAccess, address, data, kMaxRegisterRecordData);
}

EncodedRecord EncodeGphyRecord(uint16_t address, uint16_t value) {
  return Encode(RecordKind::GphyAccess, 0, address, BigEndian(value));
}

EncodedRecord EncodeUphy20Record(uint8_t reg, uint8_t value) {
  const std::array<uint8_t, 1> data = {value};
  // The mask keeps the register number out of the kind bits: without it, 0x45 would turn the base
  // 0xA0 into 0xE5, a DASH OCP type byte. The address argument is unused because this kind has no
  // address bytes.
  return Encode(RecordKind::Uphy20Access, reg & kTypeNumberMask, 0, data);
}

EncodedRecord EncodeUphy30Record(uint8_t address, uint16_t value) {
  return Encode(RecordKind::Uphy30Access, 0, address, BigEndian(value));
}

EncodedRecord EncodeSwDefinedRecord(uint8_t channel, uint16_t value) {
  // Byte 1 is always 0x00; the value follows low byte first.
  EncodedRecord record =
      Encode(RecordKind::SwDefinedAccess, channel & kTypeNumberMask, 0, LittleEndian(value));
  record.bytes[1] = 0x00;
  return record;
}

std::optional<EncodedRecord> EncodeDashOcpRecord(uint32_t address, std::span<const uint8_t> data) {
  return EncodeCounted(RecordKind::DashOcpAccessV2, address, data, kMaxDashOcpRecordData);
}

std::optional<DecodedRecord> DecodeRecord(std::span<const uint8_t> bytes, uint8_t hwSuppOtpVer) {
  if (bytes.empty()) {
    return std::nullopt;
  }
  RecordKind kind = ClassifyRecord(bytes[0], hwSuppOtpVer);
  const RecordLayout* layout = FindRecordLayout(kind);
  if (layout == nullptr) {
    return std::nullopt;
  }
  DecodedRecord record;
  record.kind = kind;
  record.dataLength = LayoutDataLength(*layout, bytes[0]);
  record.size = static_cast<uint8_t>(layout->dataOffset + record.dataLength);
  // Must come before the address and data are read, since the copy below relies on the whole
  // record being there. Bytes behind the record are allowed and ignored; `size` tells the caller
  // where the next one starts.
  if (bytes.size() < record.size) {
    return std::nullopt;
  }
  record.address = DecodeRecordAddress(kind, bytes);
  std::copy_n(bytes.begin() + layout->dataOffset, record.dataLength, record.data.begin());
  DataToMemoryOrder(kind, std::span(record.data).first(record.dataLength));
  return record;
}
