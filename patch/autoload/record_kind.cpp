/*
 * Sorts record type bytes into kinds by their top three bits, with 0x00 and 0xFF handled apart,
 * and gives each kind its trace line. The trace table and the access test both depend on the
 * numeric order of the RecordKind codes.
 */
#include "patch/autoload/record_kind.h"

#include <array>
#include <cstddef>

namespace {

// Kind by the top three bits of the type byte (0x00 and 0xFF are taken out first).
constexpr std::array<RecordKind, 8> kKindByTopBits = {
    RecordKind::Unknown,          // 000: 0x01-0x1F
    RecordKind::PlaAccess,        // 001
    RecordKind::UsbAccess,        // 010
    RecordKind::Uphy30Access,     // 011
    RecordKind::GphyAccess,       // 100
    RecordKind::Uphy20Access,     // 101
    RecordKind::SwDefinedAccess,  // 110
    RecordKind::DashOcpAccessV2,  // 111
};

// Indexed by the kind code.
constexpr std::array<const char*, 10> kKindTrace = {
    "",
    "OTP Data Type = OTP UNKNOWN_TYPE\n",
    "OTP Data Type = OTP End Of Autoload\n",
    "OTP Data Type = OTP PLA Access\n",
    "OTP Data Type = OTP USB Access\n",
    "OTP Data Type = OTP GPHY Access\n",
    "OTP Data Type = OTP UPHY 2.0 Access\n",
    "OTP Data Type = OTP UPHY 3.0 Access\n",
    "OTP Data Type = OTP SW_DEFINED_TYPE Access\n",
    "OTP Data Type = OTP DASH OCP Access V2\n",
};

// The first record-format version that knows DASH OCP records.
constexpr uint8_t kDashOcpOtpVer = 2;

}  // namespace

RecordKind ClassifyRecord(uint8_t typeByte, uint8_t hwSuppOtpVer) {
  // Tested first, so that with version 0 even 0x00 and 0xFF are unknown.
  if (hwSuppOtpVer == 0) {
    return RecordKind::Unknown;
  }
  if (typeByte == kInvalidCommandByte) {
    return RecordKind::InvalidCommand;
  }
  if (typeByte == kEndOfAutoloadByte) {
    return RecordKind::EndOfAutoload;
  }
  // The shift leaves 0 to 7, within the table: 0x25 gives 1, PLA, and 0xA3 gives 5, UPHY 2.0.
  RecordKind kind = kKindByTopBits[typeByte >> 5];
  if (kind == RecordKind::DashOcpAccessV2 && hwSuppOtpVer < kDashOcpOtpVer) {
    return RecordKind::Unknown;
  }
  return kind;
}

const char* RecordKindTrace(RecordKind kind) {
  size_t code = static_cast<size_t>(kind);
  // The bound covers values cast to RecordKind from outside the enum.
  return code < kKindTrace.size() ? kKindTrace[code] : "";
}

bool IsAccessRecord(RecordKind kind) {
  // Relies on the access kinds having the unbroken codes 3 to 9; a one-byte kind placed among them
  // would pass as a record.
  return kind >= RecordKind::PlaAccess && kind <= RecordKind::DashOcpAccessV2;
}
