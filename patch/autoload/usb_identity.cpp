#include "patch/autoload/usb_identity.h"

#include <algorithm>

#include "patch/autoload/usb_mailbox.h"

namespace {

constexpr uint8_t kLowWord = 0x3;
constexpr uint8_t kHighWord = 0xC;

bool Seen(const ConfigItem& item, size_t i) {
  return i < item.DataLength && item.ByteFlags[i] != 0;
}

// A value of two bytes of the item; a table parsed from content may hold one byte only.
std::optional<uint16_t> Word(const ConfigItem& item, size_t at, bool needSeen) {
  if (item.DataLength < at + 2 || (needSeen && (!Seen(item, at) || !Seen(item, at + 1)))) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(item.Data[at] | item.Data[at + 1] << 8);
}

bool AnySeen(const ConfigItem& item) {
  return std::any_of(item.ByteFlags.begin(), item.ByteFlags.begin() + item.DataLength,
                     [](uint32_t seen) { return seen != 0; });
}

UsbIdentity FromMailbox(ItemId id, const ConfigItem& item) {
  UsbIdentity identity;
  if (item.DataLength != sizeof(MailboxRecord)) {
    return identity;
  }
  MailboxRecord block{};
  std::copy_n(item.Data.begin(), block.size(), block.begin());
  const MailboxFields fields = ReadMailbox(block);
  const auto low = static_cast<uint16_t>(fields.data);
  const auto high = static_cast<uint16_t>(fields.data >> 16);
  if (id == ItemId::BcdDevice) {
    if (fields.target == kMailboxTargetBcd && (fields.byteMask & kLowWord) == kLowWord) {
      identity.bcd = low;
    }
    return identity;
  }
  if (fields.target != kMailboxTargetVidPid) {
    return identity;
  }
  if ((fields.byteMask & kLowWord) == kLowWord) {
    identity.vid = low;
  }
  if ((fields.byteMask & kHighWord) == kHighWord) {
    identity.pid = high;
  }
  return identity;
}

}  // namespace

bool UsbIdentityItem(ItemId id) {
  return id == ItemId::Vid || id == ItemId::Pid || id == ItemId::BcdDevice;
}

UsbIdentity UsbIdentityOfItem(const IoRequest& context, ItemId id, const ConfigItem& item) {
  if (item.Valid == 0 || !UsbIdentityItem(id)) {
    return {};
  }
  if (context.UsbIdViaMailbox != 0) {
    return FromMailbox(id, item);
  }
  // Parsed content marks the bytes it saw; a CFG item marks none and holds both.
  const std::optional<uint16_t> value = Word(item, 0, AnySeen(item));
  UsbIdentity identity;
  (id == ItemId::Vid ? identity.vid : id == ItemId::Pid ? identity.pid : identity.bcd) = value;
  return identity;
}

UsbIdentity UsbIdentityOf(const IoRequest& context, const ItemTable& table) {
  UsbIdentity identity;
  // The PID item goes first: a VID item that carries both words decides the PID only when no
  // block of the PID's own came after it (the parser then holds that block in both items).
  for (const ItemId id : {ItemId::Pid, ItemId::Vid, ItemId::BcdDevice}) {
    const ConfigItem* item = FindItem(table, id);
    if (item == nullptr) {
      continue;
    }
    const UsbIdentity one = UsbIdentityOfItem(context, id, *item);
    identity.vid = identity.vid ? identity.vid : one.vid;
    identity.pid = identity.pid ? identity.pid : one.pid;
    identity.bcd = identity.bcd ? identity.bcd : one.bcd;
  }
  return identity;
}

bool UsbIdentityChanged(const IoRequest& context, ItemId id, const ConfigItem& item,
                        const UsbIdentity& held) {
  const UsbIdentity wanted = UsbIdentityOfItem(context, id, item);
  const auto differs = [](const std::optional<uint16_t>& want,
                          const std::optional<uint16_t>& have) { return want && want != have; };
  if (!wanted.vid && !wanted.pid && !wanted.bcd) {
    return true;  // nothing this writer understands: leave it to be written as it stands
  }
  return differs(wanted.vid, held.vid) || differs(wanted.pid, held.pid) ||
         differs(wanted.bcd, held.bcd);
}
