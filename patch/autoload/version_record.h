// The version record the tool leaves after programming: a PLA record at the chip's
// version register with four data bytes, tool minor and major version and the
// configuration version (low byte first). Shown as "V2.10(1.019)".
#ifndef PATCH_AUTOLOAD_VERSION_RECORD_H
#define PATCH_AUTOLOAD_VERSION_RECORD_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "patch/autoload/record_layout.h"
#include "patch/base/tool_version.h"

// The versions this tool writes, as the record's bytes hold them.
inline constexpr uint8_t kVersionRecordMajor = static_cast<uint8_t>(kPgVersionMajor);
inline constexpr uint8_t kVersionRecordMinor = static_cast<uint8_t>(kPgVersionMinor);
inline constexpr uint16_t kVersionRecordCfgVersion = static_cast<uint16_t>(kPgCfgVersion);
static_assert(kVersionRecordMajor == kPgVersionMajor && kVersionRecordMinor == kPgVersionMinor &&
              kVersionRecordCfgVersion == kPgCfgVersion);

inline constexpr size_t kVersionRecordDataBytes = 4;
inline constexpr uint32_t kVersionRecordSize = 3 + kVersionRecordDataBytes;

// The record's data bytes: 0x0A, 0x02, 0xFB, 0x03.
inline constexpr std::array<uint8_t, kVersionRecordDataBytes> kVersionRecordData = {
    kVersionRecordMinor, kVersionRecordMajor, static_cast<uint8_t>(kVersionRecordCfgVersion),
    static_cast<uint8_t>(kVersionRecordCfgVersion >> 8)};

// Versions as found in content.
struct ContentVersion {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint16_t cfgVersion = 0;
};

// The tool's version record for `versionRegister` (the profile's RegMap[8]).
EncodedRecord EncodeVersionRecord(uint16_t versionRegister);

// The versions of a record that is a PLA record at `versionRegister` with exactly four
// data bytes; none for any other record.
std::optional<ContentVersion> ReadVersionRecord(const DecodedRecord& record,
                                                uint16_t versionRegister);

// "V%d.%02d(%d.%03d)": major, minor, configuration version / 1000 and its remainder.
inline constexpr size_t kVersionTextChars = 24;
using VersionText = std::array<char, kVersionTextChars>;
VersionText FormatContentVersion(const ContentVersion& version);

#endif  // PATCH_AUTOLOAD_VERSION_RECORD_H
