// Autoload record kinds. The type byte of a record alone decides its kind; the kind codes
// are both what classification answers and what the seek takes as its kind argument.
#ifndef PATCH_AUTOLOAD_RECORD_KIND_H
#define PATCH_AUTOLOAD_RECORD_KIND_H

#include <cstdint>

enum class RecordKind : uint8_t {
  Unknown = 0,          // content error; readers step one byte
  InvalidCommand = 1,   // 0x00 filler
  EndOfAutoload = 2,    // 0xFF, ends the content
  PlaAccess = 3,        // 0x20-0x3F
  UsbAccess = 4,        // 0x40-0x5F
  GphyAccess = 5,       // 0x80-0x9F
  Uphy20Access = 6,     // 0xA0-0xBF
  Uphy30Access = 7,     // 0x60-0x7F
  SwDefinedAccess = 8,  // 0xC0-0xDF
  DashOcpAccessV2 = 9,  // 0xE0-0xFE, record-format version 2 only
};

inline constexpr uint8_t kInvalidCommandByte = 0x00;
inline constexpr uint8_t kEndOfAutoloadByte = 0xFF;

// The kind of a record starting with `typeByte` on a chip of record-format version
// `hwSuppOtpVer` (0: the chip has no records and every byte is unknown; 1: every kind but
// DASH OCP; 2 and above: every kind).
RecordKind ClassifyRecord(uint8_t typeByte, uint8_t hwSuppOtpVer);

// The trace line of a kind ("OTP Data Type = ...\n"); empty for Unknown and for codes
// outside the table.
const char* RecordKindTrace(RecordKind kind);

// True for the kinds that are register-write records (PLA to DASH OCP), as opposed to the
// one-byte kinds.
bool IsAccessRecord(RecordKind kind);

#endif  // PATCH_AUTOLOAD_RECORD_KIND_H
