/*
 * Turns one identity value from the command line into a new eFuse record, unless the chip already
 * holds that value. WriteOtpData2EFuse refuses a chip without OTP support and a full area, then
 * takes one of two paths. The node ID path walks the eFuse itself, burns from the first differing
 * byte on and reads the new record back. The path for the 16-bit USB values compares with the item
 * table EfuseNicItems in the context, so that table must reflect the chip before the call.
 */
#include "patch/efuse/efuse_item_writer.h"

#include <cstdlib>
#include <optional>

#include "patch/autoload/cfg_pid_check.h"
#include "patch/autoload/content_walk.h"
#include "patch/autoload/node_id.h"
#include "patch/autoload/record_layout.h"
#include "patch/autoload/usb_identity.h"
#include "patch/autoload/usb_mailbox.h"
#include "patch/base/efuse_items.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/node_id_registers.h"
#include "patch/device/op_trace.h"
#include "patch/device/pla_mailbox.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_device_reader.h"
#include "patch/efuse/efuse_record_write.h"
#include "patch/efuse/efuse_seek.h"
#include "patch/efuse/efuse_writers.h"

namespace {

// Length of the PLA record that carries a mailbox. WriteIdentity passes it along with a PlaMailbox
// viewed as raw bytes, so the struct must supply at least this many.
constexpr uint8_t kMailboxBytes = 8;

// One row serves both ways of writing a USB value: regMapIndex for a direct USB record,
// mailboxRegister and byteEnables for a record that goes through the mailbox. UsbIdViaMailbox
// chooses between them.
struct IdentityItem {
  EfuseOtpItem item;
  uint32_t regMapIndex;  // the USB register in the profile's register map
  uint16_t mailboxRegister;
  // One bit per byte of the 32-bit register: 0x3 selects its lower word, 0xC its upper one. The
  // product ID at 0xC052 shares a register with the vendor ID at 0xC050 and so needs 0xC.
  uint8_t byteEnables;
  const char* writing;
  const char* same;
};
constexpr IdentityItem kIdentityItems[] = {
    {EfuseOtpItem::kVid, 0, 0xC050, 0x3, " Write VID/PID to EFuse\n", " Same VID/PID exist!!!\n"},
    {EfuseOtpItem::kPid, 1, 0xC052, 0xC, " Write VID/PID to EFuse\n", " Same VID/PID exist!!!\n"},
    {EfuseOtpItem::kBcdDevice, 2, 0xC054, 0x3, " Write BCD_DEVICE to EFuse\n",
     " Same BCD_DEVICE exist!!!\n"},
};

// Returns null for kNodeId, which has no row. WriteOtpData2EFuse dereferences the result without a
// test, so it has to branch off the node ID first.
const IdentityItem* FindIdentityItem(EfuseOtpItem item) {
  for (const IdentityItem& i : kIdentityItems) {
    if (i.item == item) {
      return &i;
    }
  }
  return nullptr;
}

void ShowMac(const IoRequest* context, const char* label, const uint8_t* bytes, uint32_t count) {
  Report(context, DBG_INFO, 0, "%s", label);
  for (uint32_t i = 0; i < count; ++i) {
    Report(context, DBG_INFO, 0, "%2.2X ", bytes[i]);
  }
  Report(context, DBG_INFO, 0, "\n");
}

// The 16-bit value of a hexadecimal option text; none when it is not one.
std::optional<uint16_t> HexValue(const char* text) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 16);
  // No digits, trailing text and values over 16 bits are all refused: "1G" leaves end at the G,
  // and "12345" is above 0xFFFF. A leading 0x is accepted, as strtoul skips it for base 16.
  if (end == text || *end != '\0' || value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// Everything but kVid and kPid gets the BCD text, so callers must keep kNodeId away from here.
const char* ItemText(const IoRequest* context, EfuseOtpItem item) {
  switch (item) {
    case EfuseOtpItem::kVid:
      return context->Values.VidText.data();
    case EfuseOtpItem::kPid:
      return context->Values.PidText.data();
    default:
      return context->Values.BcdText.data();
  }
}

// Finds the record just burnt and compares it with the wanted bytes. `start` is the number of
// leading bytes the chip already held, so the record covers only the rest: start 4 means two bytes
// at kNodeIdRegister + 4.
uint32_t VerifyNodeId(IoRequest* context, Adapter* adapter, const uint8_t* mac, uint32_t start) {
  const auto length = static_cast<uint8_t>(6 - start);
  const uint32_t end = EfuseAreaEnd(context, adapter, EFUSE_MAIN_AREA);
  const uint16_t match =
      EfuseSeekGphyUphyAndEndOfOtp(context, adapter, RecordKind::PlaAccess, kNodeIdRegister + start,
                                   nullptr, length, false, context->Efuse.EfuseSkipByte);
  Report(context, DBG_INFO, 0, "lastEndByte = %x, lastMatchByte = %x \n", end, match);
  // A position at or past the end of the used area means that the seek met no matching record.
  if (match >= end) {
    Report(context, DBG_INFO, kColorRed, "Check NIC Efuse NODEID Error!!!\n");
    return E_PG_EFUSE_CONTENT_ERROR;
  }
  uint8_t readBack[6] = {};
  for (uint32_t i = 0; i < length; ++i) {
    // The data follows one header byte and two address bytes, hence the 3.
    if (EFuseRead(context, adapter, static_cast<uint16_t>(match + 3 + i), readBack[i]) != 0 ||
        readBack[i] != mac[start + i]) {
      Report(context, DBG_INFO, kColorRed, "Check Efuse CFG NODEID Error!!!\n");
      return E_PG_EFUSE_CONTENT_ERROR;
    }
  }
  Report(context, DBG_INFO, 0, "Index = %x, StartIndex = %x \n", length, start);
  ShowMac(context, "(NIC MAC) ", readBack, length);
  return 0;
}

uint32_t WriteNodeId(IoRequest* context, Adapter* adapter) {
  const std::array<uint8_t, 6>& mac = context->Values.NodeId;
  EfuseNodeId held;
  // A failed read must end the run here: with incomplete held bytes the comparison below would
  // choose the wrong start and burn bytes a second time.
  if (const uint32_t code = ReadEfuseNodeId(context, adapter, held)) {
    Report(context, DBG_INFO, kColorRed, "#%d Read Efuse content failed!!!\n", adapter->NicIndex);
    return code;
  }
  uint32_t same = 0;
  // Counts the leading bytes that need no write and stops at the first byte that is missing or
  // different. If only the last byte differs, same is 5 and a one-byte record is enough; if byte 1
  // differs, bytes 1 to 5 are written even where some of them match.
  while (same < 6 && held.held[same] && held.bytes[same] == mac[same]) {
    ++same;
  }
  if (same == 6) {
    Report(context, DBG_INFO, 0, " Same NODEID exist!!!\n");
    return 0;
  }
  Report(context, DBG_INFO, 0, " Write NODEID to EFuse\n");
  ShowMac(context, "(CFG MAC) ", mac.data(), 6);
  // All six bytes are judged, although perhaps only the tail is burnt. An ID the chip already
  // holds has returned above and does not get this check.
  if (!IsStationNodeId(mac)) {
    // A group address (or all zeros) cannot be an adapter's own.
    Report(context, DBG_INFO, kColorRed, "Efuse CFG NODEID Error!!!\n");
    return E_PG_EFUSE_CONTENT_ERROR;
  }
  context->Efuse.EfuseRecordCheck = 1;
  const uint32_t result =
      EfuseWritePLA(context, adapter, static_cast<uint16_t>(kNodeIdRegister + same),
                    static_cast<uint8_t>(6 - same), mac.data() + same, EFUSE_MAIN_AREA);
  // Reset before the result is looked at, so that a failed write does not leave the check switched
  // on for later writes.
  context->Efuse.EfuseRecordCheck = 0;
  if (result != 0) {
    return result;
  }
  if (const uint32_t code = VerifyNodeId(context, adapter, mac.data(), same)) {
    return code;
  }
  // Recorded only once the read-back has matched; each earlier return leaves NodeId and
  // NodeIdWritten as they were.
  context->Efuse.NodeId = mac;
  context->Efuse.NodeIdWritten = 1;
  return 0;
}

// The value the option gives is compared with what the chip holds for it, not with one
// record: a later mailbox block for the other word of the register would hide an equal one.
bool IdentityHeld(IoRequest* context, EfuseOtpItem item, uint16_t value) {
  const UsbIdentity held = UsbIdentityOf(*context, EfuseNicItems(context->Efuse));
  const std::optional<uint16_t>& have = item == EfuseOtpItem::kVid   ? held.vid
                                        : item == EfuseOtpItem::kPid ? held.pid
                                                                     : held.bcd;
  // An empty optional never equals a value, so an item the chip does not hold counts as different
  // and gets written.
  return have == value;
}

uint32_t WriteIdentity(IoRequest* context, Adapter* adapter, const IdentityItem& item) {
  // This check also guarantees that HexValue succeeds on the same text below, which is why *value
  // is used there without a test.
  if (const uint32_t code = CheckOtpItemValue(context, adapter, item.item)) {
    return code;
  }
  const std::optional<uint16_t> value = HexValue(ItemText(context, item.item));
  if (IdentityHeld(context, item.item, *value)) {
    Report(context, DBG_INFO, 0, "%s", item.same);
    return 0;
  }
  // Low byte first: 0x1234 becomes 34 12.
  const uint8_t bytes[2] = {static_cast<uint8_t>(*value), static_cast<uint8_t>(*value >> 8)};
  if (context->UsbIdViaMailbox != 0) {
    PlaMailbox mailbox{};
    // Here 0 means failure, the reverse of the write functions. Nothing has been burnt at this
    // point.
    if (FillPlaAccessUsbMailBox(context, adapter, &mailbox, item.mailboxRegister, bytes, 2,
                                item.byteEnables) == 0) {
      return PG_FAILED;
    }
    Report(context, DBG_INFO, 0, "%s", item.writing);
    return EfuseWritePLA(context, adapter, kUsbMailboxRegister, kMailboxBytes,
                         reinterpret_cast<const uint8_t*>(&mailbox), EFUSE_MAIN_AREA);
  }
  Report(context, DBG_INFO, 0, "%s", item.writing);
  return EfuseWriteUSB(context, adapter, context->RegMap[item.regMapIndex], 2, bytes,
                       EFUSE_MAIN_AREA);
}

}  // namespace

uint32_t ReadEfuseNodeId(IoRequest* context, Adapter* adapter, EfuseNodeId& id) {
  id = EfuseNodeId{};
  const EfuseByteReader device = EfuseDeviceReader(context, adapter);
  // The first failed read, anywhere in the walk: the bytes seen so far would show a node ID
  // byte that is held as not held, and it would be burnt again.
  uint32_t failed = 0;
  const ContentByteReader bytes = [&device, &failed](uint32_t position, uint8_t& value) {
    const uint32_t code = device(static_cast<uint16_t>(position), value);
    // Keeps the first error code; later failures do not replace it.
    failed = failed != 0 ? failed : code;
    return code == 0;
  };
  const ContentArea area = EfuseSeekArea(context, false);
  // The walk does not stop at the first node ID record. Later records overwrite the bytes of
  // earlier ones, which is what lets WriteNodeId change an ID by adding a record.
  WalkContent(area, area.first, context->HwSuppOtpVer, bytes,
              [&](uint32_t position, uint8_t type, RecordKind kind) {
                if (kind != RecordKind::PlaAccess) {
                  return VisitStep::Continue;
                }
                std::array<uint8_t, kMaxRecordBytes> record{};
                const uint8_t size = RecordSize(type, context->HwSuppOtpVer);
                for (uint32_t i = 0; i < size; ++i) {
                  // The code needs no handling here, since the reader has already stored it in
                  // `failed`.
                  if (!bytes(position + i, record[i])) {
                    return VisitStep::Stop;
                  }
                }
                const std::optional<DecodedRecord> decoded =
                    DecodeRecord(std::span(record).first(size), context->HwSuppOtpVer);
                // A record that cannot be decoded makes the condition false at once and is passed
                // over.
                for (uint32_t i = 0; decoded && i < decoded->dataLength; ++i) {
                  const uint32_t at = decoded->address + i;
                  // Tested byte by byte, as a record may overlap the node ID only in part: four
                  // bytes from kNodeIdRegister + 4 supply ID bytes 4 and 5, and the other two are
                  // ignored.
                  if (at >= kNodeIdRegister && at < kNodeIdRegister + 6u) {
                    id.bytes[at - kNodeIdRegister] = decoded->data[i];
                    id.held[at - kNodeIdRegister] = true;
                  }
                }
                return VisitStep::Continue;
              });
  return failed;
}

uint32_t CheckOtpItemValue(IoRequest* context, Adapter* /*adapter*/, EfuseOtpItem item) {
  // The node ID is already held as bytes, so there is no text to check; WriteNodeId judges it.
  if (item == EfuseOtpItem::kNodeId) {
    return 0;
  }
  const std::optional<uint16_t> value = HexValue(ItemText(context, item));
  if (!value) {
    return PG_FAILED;
  }
  if (item == EfuseOtpItem::kPid && !CheckCFGPID(*context, *value)) {
    Report(context, DBG_INFO, kColorRed, "Invalid PID!!!\n");
    return PG_FAILED;
  }
  return 0;
}

uint32_t WriteOtpData2EFuse(IoRequest* context, Adapter* adapter, EfuseOtpItem item) {
  OpTrace trace(context, adapter, "WriteOtpData2EFuse");
  if (context->HwSuppOtpVer == 0) {
    return PG_FAILED;
  }
  const uint32_t end = EfuseAreaEnd(context, adapter, EFUSE_MAIN_AREA);
  // Comes before any comparison with held values, so a full area is reported even for a value the
  // chip already holds. An end equal to EfuseAutoloadEnd still passes.
  if (end > context->Efuse.EfuseAutoloadEnd) {
    Report(context, DBG_INFO, kColorRed, "WrOtp Efuse is full!!!\n");
    return E_PG_EFUSE_FULL;
  }
  if (item == EfuseOtpItem::kNodeId) {
    return WriteNodeId(context, adapter);
  }
  return WriteIdentity(context, adapter, *FindIdentityItem(item));
}
