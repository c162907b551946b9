/*
 * Decides the place of a new record by seeking through the content and comparing each answer with
 * the end of the used part: a hit below the end is an existing record. The end is found first, as
 * every later step depends on it. Presence, overwriting and appending are then tried in that
 * order. Nothing is written here; the caller gets a position and a padding count.
 */
#include "patch/autoload/record_placement.h"

#include "patch/autoload/record_space.h"
#include "patch/autoload/usb_mailbox.h"

namespace {

bool AlwaysAppended(const SeekQuery& record) {
  return record.kind == RecordKind::SwDefinedAccess ||
         (record.kind == RecordKind::PlaAccess && record.address == kUsbMailboxRegister);
}

}  // namespace

PlacementResult PlaceRecord(const PlacementQuery& query, const ContentArea& area, uint32_t notFound,
                            uint8_t hwSuppOtpVer, const ContentByteReader& read) {
  const uint32_t end =
      SeekRecord(kEndOfContentQuery, area, notFound, area.first, hwSuppOtpVer, read);
  // When no end is met, `notFound` comes back as the end; a value beyond the limit byte, such as
  // the medium's size, then counts as full.
  if (ContentFull(end, area.last)) {
    return {Placement::Full, end, 0};
  }
  if (query.versionRecord && query.record.data != nullptr &&
      SeekRecord(query.record, area, notFound, area.first, hwSuppOtpVer, read) < end) {
    return {Placement::AlreadyPresent, 0, 0};
  }
  if (!AlwaysAppended(query.record)) {
    SeekQuery byAddress = query.record;
    // Without data the seek compares only kind, address and length, so a record with other
    // contents is found and can be replaced.
    byAddress.data = nullptr;
    const uint32_t existing = SeekRecord(byAddress, area, notFound, area.first, hwSuppOtpVer, read);
    if (existing < end) {
      // Same kind, address and length: the same size, so nothing behind it moves.
      return {Placement::Overwrite, existing, 0};
    }
  }
  const uint32_t padding = query.padding != nullptr ? query.padding(end) : 0;
  const uint32_t position = end + padding;
  // Padding counts towards the room in both checks: once as part of the position, once as part of
  // the size.
  const bool fits = query.versionRecord ? VersionRecordFits(position, area.last)
                                        : RecordFits(end, padding + query.size, area.last);
  if (!fits) {
    return {Placement::Full, end, 0};
  }
  return {Placement::Append, position, padding};
}
