/*
 * Models the handshake by which the host asks for the flash and polls until it is free. A request
 * bit going from 0 to 1 in the release or borrow register starts a countdown, and status reads run
 * it down until the free bit appears. Later requests change nothing until PowerOn.
 */
#include "diaglib/sim/blocks/flash_borrow.h"

#include "diaglib/sim/chip/register_bytes.h"

namespace kvsim {
namespace {

constexpr uint8_t kReleaseRequest = 0x08;
constexpr uint32_t kBorrowRequest = 0x8000;

}  // namespace

bool FlashBorrow::Attach(Chip& chip) {
  return chip.Map(Space::kPla, kFlashStatus, kFlashStatus + 3, this) &&
         chip.Map(Space::kPla, kFlashRelease, kFlashRelease, this) &&
         chip.Map(Space::kPla, kFlashBorrow, kFlashBorrow + 3, this);
}

void FlashBorrow::Read(Space, uint32_t address, std::span<uint8_t> out) {
  // Only reads touching the low two status bytes count. The one that reaches 0 already returns the
  // free bit.
  if (requested_ && reads_to_free_ > 0 && Overlaps(address, out.size(), kFlashStatus, 2) &&
      --reads_to_free_ == 0) {
    status_ |= kFlashFree;
  }
  CopyOut(status_, kFlashStatus, 4, address, out);
  CopyOut(release_, kFlashRelease, 1, address, out);
  CopyOut(borrow_, kFlashBorrow, 4, address, out);
}

void FlashBorrow::Write(Space, uint32_t address, std::span<const uint8_t> data) {
  const uint32_t written = static_cast<uint32_t>(MergeIn(status_, kFlashStatus, 4, address, data));
  // The host can write the other status bits, but the free bit keeps its present state.
  status_ = (written & ~kFlashFree) | (status_ & kFlashFree);
  const uint8_t release_before = release_;
  release_ = static_cast<uint8_t>(MergeIn(release_, kFlashRelease, 1, address, data));
  const uint32_t borrow_before = borrow_;
  borrow_ = static_cast<uint32_t>(MergeIn(borrow_, kFlashBorrow, 4, address, data));
  if ((release_ & ~release_before & kReleaseRequest) != 0 ||
      (borrow_ & ~borrow_before & kBorrowRequest) != 0) {
    Requested();
  }
}

void FlashBorrow::Requested() {
  if (requested_) {
    return;
  }
  requested_ = true;
  const bool stuck = faults_ != nullptr && faults_->StaysBusy(Space::kPla, kFlashStatus);
  // A count of 0 is not run down by reads, so a stuck flash does not become free.
  reads_to_free_ = stuck ? 0 : kFlashFreeReads;
}

void FlashBorrow::PowerOn() {
  status_ = 0;
  release_ = 0;
  borrow_ = 0;
  requested_ = false;
  reads_to_free_ = 0;
}

}  // namespace kvsim
