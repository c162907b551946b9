/*
 * Counts flash events against the faults that match them and reports which ones strike. Asking is
 * itself the event for ProgramFails, NeverFinishes and LosesStatus, so an extra call shifts later
 * strikes. A lost status is held in a flag between LosesStatus and TakeLostStatus.
 */
#include "diaglib/sim/faults/flash_faults.h"

namespace kvsim {
namespace {

bool Always(const FaultDesc&, uint32_t) {
  return true;
}

bool CoversPage(const FaultDesc& f, uint32_t page) {
  return f.first <= page && page <= f.last;
}

}  // namespace

bool IsFlashFault(const FaultDesc& fault) {
  return fault.kind == FaultKind::kFlashProgram || fault.kind == FaultKind::kFlashBusy ||
         fault.kind == FaultKind::kFlashStatusLost || fault.kind == FaultKind::kFlashProtected;
}

void FlashFaults::Add(const FaultDesc& fault) {
  if (IsFlashFault(fault)) {
    entries_.push_back({fault, 0});
  }
}

void FlashFaults::Clear() {
  entries_.clear();
  status_lost_ = false;
}

// Every fault of `kind` that matches counts the event; it strikes on its at-th to
// (at + count - 1)-th match, or on every match from the at-th on when count is 0.
bool FlashFaults::Strikes(FaultKind kind, bool (*matches)(const FaultDesc&, uint32_t),
                          uint32_t value) {
  bool strikes = false;
  for (Entry& e : entries_) {
    if (e.desc.kind != kind || !matches(e.desc, value)) {
      continue;
    }
    ++e.matched;
    // With at=2 and count=3, matches 2, 3 and 4 strike. The loop goes on after a strike so that
    // the other matching faults count the event as well.
    if (e.matched >= e.desc.at && (e.desc.count == 0 || e.matched - e.desc.at < e.desc.count)) {
      strikes = true;
    }
  }
  return strikes;
}

bool FlashFaults::ProgramFails(uint32_t page) {
  return Strikes(FaultKind::kFlashProgram, CoversPage, page);
}

bool FlashFaults::NeverFinishes() {
  return Strikes(FaultKind::kFlashBusy, Always, 0);
}

// Depends on the fault's presence alone, so asking repeatedly changes nothing.
bool FlashFaults::KeepsProtection() const {
  for (const Entry& e : entries_) {
    if (e.desc.kind == FaultKind::kFlashProtected) {
      return true;
    }
  }
  return false;
}

bool FlashFaults::LosesStatus() {
  if (Strikes(FaultKind::kFlashStatusLost, Always, 0)) {
    // Set but not cleared here: a later write that is not struck keeps the pending loss until
    // TakeLostStatus collects it.
    status_lost_ = true;
  }
  return status_lost_;
}

bool FlashFaults::TakeLostStatus() {
  const bool lost = status_lost_;
  status_lost_ = false;
  return lost;
}

}  // namespace kvsim
