/*
 * Writes the tool's version record, recognises such a record in decoded content and formats its
 * versions as text. Reading refuses a record unless kind, address and length all match, so the
 * four byte reads that follow stay within its data.
 */
#include "patch/autoload/version_record.h"

#include <cstdio>

namespace {

constexpr unsigned kCfgVersionScale = 1000;

}  // namespace

EncodedRecord EncodeVersionRecord(uint16_t versionRegister) {
  // Four data bytes always fit a PLA record.
  return *EncodePlaRecord(versionRegister, kVersionRecordData);
}

std::optional<ContentVersion> ReadVersionRecord(const DecodedRecord& record,
                                                uint16_t versionRegister) {
  if (record.kind != RecordKind::PlaAccess || record.address != versionRegister ||
      record.dataLength != kVersionRecordDataBytes) {
    return std::nullopt;
  }
  ContentVersion version;
  version.minor = record.data[0];
  version.major = record.data[1];
  version.cfgVersion = static_cast<uint16_t>(record.data[2] | (record.data[3] << 8));
  return version;
}

VersionText FormatContentVersion(const ContentVersion& version) {
  VersionText text{};
  // 1019 splits into 1 and 19, and the zero padding shows it as 1.019 rather than 1.19.
  std::snprintf(text.data(), text.size(), "V%d.%02d(%d.%03d)", version.major, version.minor,
                version.cfgVersion / kCfgVersionScale, version.cfgVersion % kCfgVersionScale);
  return text;
}
