#include "patch/trace/serial_in_content.h"

#include <algorithm>
#include <vector>

#include "patch/autoload/config_item.h"
#include "patch/autoload/content_items.h"
#include "patch/autoload/eeprom_items.h"
#include "patch/autoload/record_kind.h"
#include "patch/autoload/record_layout.h"
#include "patch/autoload/serial_number.h"
#include "patch/efuse/efuse_items.h"
#include "patch/run/command_codes.h"

namespace {

struct Area {
  uint32_t first = 0;
  uint32_t end = 0;
};

// Where the medium's records lie, as the flows parse them; the whole image when the profile
// gave no end.
Area AreaOf(const IoRequest& context, uint32_t medium, size_t size) {
  const auto whole = static_cast<uint32_t>(size);
  if (medium == PG_TARGET_EFUSE) {
    const uint32_t end = context.Efuse.EfuseAutoloadEnd;
    return {context.Efuse.EfuseSkipByte, end != 0 ? std::min(end, whole) : whole};
  }
  const uint32_t end = context.Eeprom.EepromLimit;
  return {context.Eeprom.EepromSkipByte, end != 0 ? std::min(end, whole) : whole};
}

}  // namespace

std::optional<std::string> SerialInContent(const IoRequest& context, uint32_t medium,
                                           std::span<const uint8_t> image) {
  if (context.HwSuppSnVer == 0) {
    return std::nullopt;
  }
  const std::span<const ItemRow> rows =
      medium == PG_TARGET_EFUSE ? EfuseItemRows() : EepromItemRows();
  std::vector<ConfigItem> items(rows.size());
  const ItemTable table{items, rows};
  InitItemTable(table);
  ContentVersion version;
  bool versionFound = false;
  const uint8_t otpVer = context.HwSuppOtpVer;
  const Area area = AreaOf(context, medium, image.size());
  for (uint32_t position = area.first; position < area.end;) {
    const uint8_t type = image[position];
    const RecordKind kind = ClassifyRecord(type, otpVer);
    if (kind == RecordKind::EndOfAutoload) {
      break;
    }
    const uint32_t size = std::min<uint32_t>(RecordSize(type, otpVer), area.end - position);
    if (kind != RecordKind::InvalidCommand) {
      if (const auto record = DecodeRecord(image.subspan(position, size), otpVer)) {
        DecodeContentRecord(context, *record, table, version, versionFound);
      }
    }
    position += std::max<uint32_t>(size, 1);
  }
  const ConfigItem* serial = FindItem(table, ItemId::Sn);
  if (serial == nullptr || !SerialNumberHeldWhole(*serial, context.HwSuppSnVer)) {
    return std::nullopt;
  }
  const SerialChars chars = SerialNumberCharsOf(*serial, context.HwSuppSnVer);
  return std::string(chars.begin(), chars.end());
}
