/*
 * Reads the adapter's identification items, prints them, and writes new ones taken from the
 * command options. Two lists in the context carry the data: FlashNicItems holds what was read from
 * the adapter and FlashCfgItems what is to be written. InitFlashTable must come first, as it
 * clears both, and SetFlashTableFromNic then loads the adapter list. The write commands go through
 * WriteOtpData2Flash, which fills an entry, compares it with the adapter list and writes only when
 * they differ. That comparison uses the list as last loaded, not a fresh read.
 */
#include "patch/flash/flash_item_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "patch/autoload/node_id.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/dash_direct.h"

namespace {

constexpr uint16_t kNodeIdBytes = 6;
constexpr uint16_t kIdBytes = 2;
// The product string is requested at this fixed size because its real length is known only from
// its first byte.
constexpr uint16_t kProductRequestBytes = 64;
// Five 32-bit little-endian words: four parts of the version and the build date.
constexpr uint16_t kFirmwareVersionBytes = 20;
constexpr uint8_t kStringDescriptorType = 0x03;

// `item` indexes the table unchecked, so it must be below kFlashItemCount.
uint16_t DashIndexOf(uint8_t item) {
  return FlashItemRows()[item].DashIndex;
}

// Reads one item into the adapter list; a failed read leaves zero bytes, still marked valid.
void ReadItem(IoRequest* context, Adapter* adapter, uint8_t item, uint16_t length) {
  FlashItem& entry = context->Flash.FlashNicItems[item];
  std::array<uint8_t, kFlashItemDataMax> bytes{};
  // DashDirectRead returns 0 on failure; the fill then drops whatever it may have left in the
  // buffer.
  if (DashDirectRead(adapter, DashIndexOf(item), bytes.data(), length) == 0) {
    bytes.fill(0);
  }
  uint8_t kept = static_cast<uint8_t>(length);
  if (item == FLASH_ITEM_PRODUCT) {
    // Byte 0 of a string descriptor is its own length. One that is too long leaves the entry as it
    // was, so after InitFlashTable it stays not valid.
    if (bytes[0] > kMaxProductDescriptor) {
      return;
    }
    kept = bytes[0];
  }
  entry.Data = bytes;
  // Clears what the fixed-size request brought in beyond the descriptor's end.
  std::fill(entry.Data.begin() + kept, entry.Data.end(), uint8_t{0});
  entry.DataLength = kept;
  entry.Valid = 1;
}

// Marks each valid write-list entry changed when the adapter holds something else; returns how
// many are.
uint32_t CountChangedItems(IoRequest* context) {
  // Counts over the whole write list, not just the item being written. After a changed VID, a
  // changed PID makes the printed count 2, because the VID entry is still valid and the adapter
  // list was not reloaded.
  uint32_t changed = 0;
  for (uint32_t i = 0; i < kFlashItemCount; ++i) {
    FlashItem& cfg = context->Flash.FlashCfgItems[i];
    const FlashItem& nic = context->Flash.FlashNicItems[i];
    if (cfg.Valid == 0) {
      cfg.Changed = 0;
      continue;
    }
    // An item never read from the adapter counts as different. Lengths are compared before bytes,
    // so a shorter name that begins like the old one is still a change.
    const bool same =
        nic.Valid != 0 && nic.DataLength == cfg.DataLength &&
        std::equal(cfg.Data.begin(), cfg.Data.begin() + cfg.DataLength, nic.Data.begin());
    cfg.Changed = same ? 0 : 1;
    changed += cfg.Changed;
  }
  Report(context, DBG_INFO, 0, "Num Of Chaged Item = 0x%lX\n", static_cast<unsigned long>(changed));
  return changed;
}

std::optional<uint16_t> HexId(const char* text) {
  if (std::strlen(text) != 4) {
    return std::nullopt;
  }
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  // Refuses text such as "12G4", where strtoul stops at the G.
  if (end == nullptr || *end != '\0') {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// Fills the write-list entry from the options. 0, or kItemRefused (reported where there is a
// message).
uint32_t FillCfgItem(IoRequest* context, uint8_t item) {
  FlashItem& entry = context->Flash.FlashCfgItems[item];
  // Clearing first matters for the product string too, whose high bytes are not written below.
  entry.Data.fill(0);
  const OptionValues& values = context->Values;
  if (item == FLASH_ITEM_NODEID) {
    std::copy(values.NodeId.begin(), values.NodeId.end(), entry.Data.begin());
    entry.DataLength = kNodeIdBytes;
  } else if (item == FLASH_ITEM_VID || item == FLASH_ITEM_PID) {
    const std::optional<uint16_t> id =
        HexId(item == FLASH_ITEM_VID ? values.VidText.data() : values.PidText.data());
    if (!id) {
      return kItemRefused;
    }
    // Low byte first: "12AB" is stored as AB 12. DispNicFlashInfo prints byte 1 before byte 0 to
    // restore the reading order.
    entry.Data[0] = static_cast<uint8_t>(*id);
    entry.Data[1] = static_cast<uint8_t>(*id >> 8);
    entry.DataLength = kIdBytes;
  } else if (item == FLASH_ITEM_PRODUCT) {
    const std::string text = values.ProductText.data();
    // Two header bytes and two for each character: "AB" takes 6 bytes, stored as 06 03 41 00 42
    // 00. An empty name gives the header alone.
    const size_t length = 2 * text.size() + 2;
    if (length > kMaxProductDescriptor) {
      Report(context, DBG_INFO, kColorRed, "Failed: Product name too long\n");
      return kItemRefused;
    }
    entry.Data[0] = static_cast<uint8_t>(length);
    entry.Data[1] = kStringDescriptorType;
    for (size_t i = 0; i < text.size(); ++i) {
      // Control characters are refused. The cast keeps bytes from 0x80 up from comparing as
      // negative where char is signed.
      if (static_cast<unsigned char>(text[i]) < 0x20) {
        return kItemRefused;
      }
      entry.Data[2 + 2 * i] = static_cast<uint8_t>(text[i]);
    }
    entry.DataLength = static_cast<uint8_t>(length);
  } else {
    // Other items, such as the firmware version, have no option to fill them from.
    return kItemRefused;
  }
  entry.Valid = 1;
  return 0;
}

const char* ItemName(uint8_t item) {
  return item == FLASH_ITEM_NODEID ? "NODEID" : item == FLASH_ITEM_PRODUCT ? "PRODUCT" : "VID/PID";
}

// The top byte is cast before its shift, since a value of 0x80 or more would not fit a signed int.
// Bytes 78 56 34 12 give 0x12345678.
uint32_t LittleEndian32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

void InitFlashTable(IoRequest* context) {
  for (FlashItemList* list : {&context->Flash.FlashNicItems, &context->Flash.FlashCfgItems}) {
    for (uint32_t i = 0; i < kFlashItemCount; ++i) {
      (*list)[i] =
          FlashItem{FlashItemRows()[i].Keyword, FlashItemRows()[i].KeywordLength, 0, 0, 0, {}};
    }
  }
}

// The result is 0 even when reads fail; such items show up as zero bytes.
uint32_t SetFlashTableFromNic(IoRequest* context, Adapter* adapter) {
  ReadItem(context, adapter, FLASH_ITEM_NODEID, kNodeIdBytes);
  ReadItem(context, adapter, FLASH_ITEM_VID, kIdBytes);
  ReadItem(context, adapter, FLASH_ITEM_PID, kIdBytes);
  ReadItem(context, adapter, FLASH_ITEM_PRODUCT, kProductRequestBytes);
  ReadItem(context, adapter, FLASH_ITEM_FIRMWARE_VERSION, kFirmwareVersionBytes);
  return 0;
}

uint32_t DispNicFlashInfo(IoRequest* context, Adapter*) {
  const FlashItemList& items = context->Flash.FlashNicItems;
  if (const FlashItem& id = items[FLASH_ITEM_NODEID]; id.Valid != 0) {
    const auto& d = id.Data;
    Report(context, DBG_INFO, 0, "NODEID = %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X\n", d[0], d[1], d[2],
           d[3], d[4], d[5]);
  }
  if (const FlashItem& vid = items[FLASH_ITEM_VID]; vid.Valid != 0) {
    Report(context, DBG_INFO, 0, "VID = %2.2X %2.2X\n", vid.Data[1], vid.Data[0]);
  }
  if (const FlashItem& pid = items[FLASH_ITEM_PID]; pid.Valid != 0) {
    Report(context, DBG_INFO, 0, "PID = %2.2X %2.2X\n", pid.Data[1], pid.Data[0]);
  }
  if (const FlashItem& product = items[FLASH_ITEM_PRODUCT]; product.Valid != 0) {
    std::string text;
    // Skips the length and type bytes, then takes the low byte of each character. A DataLength of
    // 0, left by a failed read, gives an empty text.
    for (uint32_t i = 2; i < product.DataLength; i += 2) {
      text += static_cast<char>(product.Data[i]);
    }
    DbgPrintA(context, DBG_INFO, "FLASH_PRODUCT = %s\n", text.c_str());
    LogPrintA(context, DBG_INFO, context->LogFile, "FLASH_PRODUCT = %s\n", text.c_str());
  }
  if (const FlashItem& version = items[FLASH_ITEM_FIRMWARE_VERSION]; version.Valid != 0) {
    const uint8_t* d = version.Data.data();
    Report(context, DBG_INFO, 0, "FIRMWARE_VERSION = %X.%X.%X.%X BuildDate: %d\n",
           LittleEndian32(d), LittleEndian32(d + 4), LittleEndian32(d + 8), LittleEndian32(d + 12),
           static_cast<int>(LittleEndian32(d + 16)));
  }
  return 0;
}

// Returns 0 both after a write and when the adapter list already holds the same data, so callers
// report success in either case.
uint32_t WriteOtpData2Flash(IoRequest* context, Adapter* adapter, uint8_t item) {
  if (uint32_t refused = FillCfgItem(context, item)) {
    return refused;
  }
  CountChangedItems(context);
  const FlashItem& entry = context->Flash.FlashCfgItems[item];
  if (entry.Changed == 0) {
    Report(context, DBG_INFO, 0, " Same %s exist!!!\n", ItemName(item));
    return 0;
  }
  Report(context, DBG_INFO, 0, " Write %s to Flash\n", ItemName(item));
  // A node ID with the group bit set (or all zeros) is no station address.
  if (item == FLASH_ITEM_NODEID && !IsStationNodeId(std::span(entry.Data).first(6))) {
    Report(context, DBG_INFO, kColorRed, "Flash CFG NODEID Error!!!\n");
    return kFlashNodeIdError;
  }
  // Here 0 means failure, the opposite of this function's own result.
  if (DashDirectWrite(context, adapter, DashIndexOf(item), entry.Data.data(), entry.DataLength) ==
      0) {
    return E_PG_FLASH_UPDATE_FAIL;
  }
  return 0;
}

// Turns every failure of the write into the one code kNodeIdWriteFailed; the cause shows only in
// messages printed on the way.
uint32_t FlashNodeIdCommand(IoRequest* context, Adapter* adapter) {
  if (WriteOtpData2Flash(context, adapter, FLASH_ITEM_NODEID) != 0) {
    Report(context, DBG_INFO, kColorRed, "Write Mac Address To FLASH is Failed !!!\n");
    return kNodeIdWriteFailed;
  }
  // The DASH chip takes the new node ID from its item store; it has no live address registers
  // for the tool to load.
  const auto& id = context->Values.NodeId;
  // The address shown comes from the options, not from reading the adapter back.
  Report(context, DBG_INFO, kColorYellow,
         "Write Mac Address =  %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X Successfully\n", id[0], id[1],
         id[2], id[3], id[4], id[5]);
  return 0;
}

// The two IDs are written independently: the PID is tried even when the VID failed, and one
// failure is enough for kVidPidWriteFailed. An error can therefore mean that one of them was
// written.
uint32_t FlashVidPidCommand(IoRequest* context, Adapter* adapter) {
  uint32_t result = 0;
  if (WriteOtpData2Flash(context, adapter, FLASH_ITEM_VID) != 0) {
    Report(context, DBG_INFO, kColorRed, "Failed to write VID.\n");
    result = kVidPidWriteFailed;
  } else {
    Report(context, DBG_INFO, kColorYellow, "Write VID Successfully.\n");
  }
  if (WriteOtpData2Flash(context, adapter, FLASH_ITEM_PID) != 0) {
    Report(context, DBG_INFO, kColorRed, "Failed to write PID.\n");
    result = kVidPidWriteFailed;
  } else {
    Report(context, DBG_INFO, kColorYellow, "Write PID Successfully.\n");
  }
  return result;
}

// A name that is too long or holds a control character ends here as kProductWriteFailed, just like
// a failed write.
uint32_t FlashProductCommand(IoRequest* context, Adapter* adapter) {
  if (WriteOtpData2Flash(context, adapter, FLASH_ITEM_PRODUCT) != 0) {
    Report(context, DBG_INFO, kColorRed, "Failed to write PRODUCT.\n");
    return kProductWriteFailed;
  }
  Report(context, DBG_INFO, kColorYellow, "Write PRODUCT Successfully.\n");
  return 0;
}
