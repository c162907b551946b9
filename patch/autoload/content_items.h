// Which records of chip content carry which configuration item, and which are known but
// carry none. A record that is neither is content the tool does not understand.
#ifndef PATCH_AUTOLOAD_CONTENT_ITEMS_H
#define PATCH_AUTOLOAD_CONTENT_ITEMS_H

#include <cstdint>
#include <span>

#include "patch/autoload/record_layout.h"
#include "patch/autoload/version_record.h"
#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

enum class RecordMeaning : uint8_t {
  NotRecognised = 0,
  Item = 1,      // the record set an item
  Accepted = 2,  // known, carries no item
};

// Addresses of records accepted without an item, per kind and length rule.
struct AcceptedAddresses {
  RecordKind kind;
  uint8_t length;  // data length the record must have; 0: any
  std::span<const uint16_t> addresses;
};
std::span<const AcceptedAddresses> AcceptedRecordTables();

// Takes `record` (from a walk of content of the chip of `context`) into `nic`; a version
// record also fills `version`. Sets data, byte flags, length and presence of the item.
RecordMeaning DecodeContentRecord(const IoRequest& context, const DecodedRecord& record,
                                  const ItemTable& nic, ContentVersion& version,
                                  bool& versionFound);

// Places `data` into `item` from `offset` on (bytes beyond the item are left out), marks
// those bytes seen and the item present; the length grows to cover them.
void PlaceItemBytes(ConfigItem& item, uint32_t offset, std::span<const uint8_t> data);

#endif  // PATCH_AUTOLOAD_CONTENT_ITEMS_H
