// Byte layouts of the autoload records: sizes, building a record from its register write,
// and taking address and data back out. Addresses inside records are big-endian; data
// bytes follow register byte order. GPHY and UPHY 3.0 records carry a 16-bit big-endian
// value, which the decoders hand out in memory order (low byte first), the form callers
// pass values in. SW-defined records keep their value low byte first.
#ifndef PATCH_AUTOLOAD_RECORD_LAYOUT_H
#define PATCH_AUTOLOAD_RECORD_LAYOUT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "patch/autoload/record_kind.h"

// The longest record: a PLA or USB record with 32 data bytes.
inline constexpr size_t kMaxRecordBytes = 35;
inline constexpr size_t kMaxRecordData = 32;
// Data-length limits of the records whose type byte carries the length.
inline constexpr size_t kMaxRegisterRecordData = 32;  // PLA, USB
inline constexpr size_t kMaxDashOcpRecordData = 16;

// Where the parts of a record of one kind lie.
struct RecordLayout {
  RecordKind kind;
  uint8_t typeBase;      // type byte with the low bits clear
  uint8_t addressBytes;  // big-endian address from offset 1; 0: number in the type byte
  uint8_t dataOffset;    // first data byte, also the size of the record's head
  uint8_t dataBytes;     // fixed data size; 0: taken from the type byte
  uint8_t lengthMask;    // type-byte bits holding data length - 1
  bool bigEndianValue;   // data is one 16-bit big-endian value
};

// Layout of a register-write kind; null for the one-byte kinds.
const RecordLayout* FindRecordLayout(RecordKind kind);

// Data bytes of the record starting with `typeByte` (0 for the one-byte kinds).
uint8_t RecordDataLength(uint8_t typeByte, uint8_t hwSuppOtpVer);

// Bytes a reader steps over for the record starting with `typeByte` (1 for the one-byte
// kinds, unknown bytes included).
uint8_t RecordSize(uint8_t typeByte, uint8_t hwSuppOtpVer);

// The address of a record of `kind` from its head (at least the layout's dataOffset
// bytes, type byte first): the register or OCP address, the UPHY 2.0 register number or
// the SW-defined channel type.
uint32_t DecodeRecordAddress(RecordKind kind, std::span<const uint8_t> head);

// Turns a record's data bytes as stored into memory order (swaps a 16-bit big-endian
// value, leaves other data alone).
void DataToMemoryOrder(RecordKind kind, std::span<uint8_t> data);

// A built record.
struct EncodedRecord {
  std::array<uint8_t, kMaxRecordBytes> bytes{};
  uint8_t size = 0;

  std::span<const uint8_t> View() const { return std::span(bytes).first(size); }
};

// PLA and USB records: 1..32 data bytes for address, address + 1, ...
std::optional<EncodedRecord> EncodePlaRecord(uint16_t address, std::span<const uint8_t> data);
std::optional<EncodedRecord> EncodeUsbRecord(uint16_t address, std::span<const uint8_t> data);
// GPHY record: PHY register address and value.
EncodedRecord EncodeGphyRecord(uint16_t address, uint16_t value);
// UPHY 2.0 record: the low five bits of `reg` go into the type byte.
EncodedRecord EncodeUphy20Record(uint8_t reg, uint8_t value);
// UPHY 3.0 record: 8-bit register address and value.
EncodedRecord EncodeUphy30Record(uint8_t address, uint16_t value);
// SW-defined record: the low five bits of `channel` go into the type byte.
EncodedRecord EncodeSwDefinedRecord(uint8_t channel, uint16_t value);
// DASH OCP record: 32-bit OCP address and 1..16 data bytes.
std::optional<EncodedRecord> EncodeDashOcpRecord(uint32_t address, std::span<const uint8_t> data);

// A record taken apart.
struct DecodedRecord {
  RecordKind kind = RecordKind::Unknown;
  uint8_t size = 0;
  uint32_t address = 0;
  uint8_t dataLength = 0;
  std::array<uint8_t, kMaxRecordData> data{};  // memory order

  std::span<const uint8_t> Data() const { return std::span(data).first(dataLength); }
};

// Decodes the register-write record at the start of `bytes`; none for a one-byte kind or
// when `bytes` is shorter than the record.
std::optional<DecodedRecord> DecodeRecord(std::span<const uint8_t> bytes, uint8_t hwSuppOtpVer);

#endif  // PATCH_AUTOLOAD_RECORD_LAYOUT_H
