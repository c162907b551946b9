/*
 * Decodes an image of the medium into a fresh item table and takes the serial number from that
 * table. The walk over the content area hands each record's position to a callback, which decodes
 * the record into the table; the serial-number item is looked up only once the walk is over. The
 * bytes come from the image alone, while the context supplies the chip's versions and the bounds
 * of the area.
 */
#include "patch/trace/serial_in_content.h"

#include <vector>

#include "patch/autoload/content_items.h"
#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_layout.h"
#include "patch/autoload/serial_number.h"
#include "patch/base/command_codes.h"
#include "patch/base/config_item.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/efuse_items.h"
#include "patch/efuse/efuse_seek.h"

namespace {

// Where the medium's records lie, as the flows seek them; the area's last byte is the limit
// byte, which the walk still reads.
ContentArea AreaOf(const IoRequest& context, uint32_t medium) {
  if (medium == PG_TARGET_EFUSE) {
    return EfuseSeekArea(&context, false);
  }
  return {context.Eeprom.EepromSkipByte, context.Eeprom.EepromLimit};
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
  const ContentByteReader read = [image](uint32_t position, uint8_t& value) {
    // The area's bounds come from the context, not from the image, so a position past the image's
    // end must be refused here.
    if (position >= image.size()) {
      return false;
    }
    value = image[position];
    return true;
  };
  const ContentArea area = AreaOf(context, medium);
  WalkContent(area, area.first, otpVer, read, [&](uint32_t position, uint8_t type, RecordKind) {
    const size_t size = RecordSize(type, otpVer);
    // A record that runs past the image's end is skipped, since subspan needs the whole range
    // inside. In an image of 256 bytes, a 4-byte record at 252 is decoded and one at 253 is not.
    if (position + size <= image.size()) {
      if (const auto record = DecodeRecord(image.subspan(position, size), otpVer)) {
        DecodeContentRecord(context, *record, table, version, versionFound);
      }
    }
    return VisitStep::Continue;
  });
  const ConfigItem* serial = FindItem(table, ItemId::Sn);
  if (serial == nullptr || !SerialNumberHeldWhole(*serial, context.HwSuppSnVer)) {
    return std::nullopt;
  }
  const SerialChars chars = SerialNumberCharsOf(*serial, context.HwSuppSnVer);
  return std::string(chars.begin(), chars.end());
}
