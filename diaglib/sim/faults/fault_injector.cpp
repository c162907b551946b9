/*
 * Decides for each transfer of one adapter whether it fails. Add lists a fault as active and
 * offers it to the eFuse, busy, EEPROM and flash sets, which keep their own kinds. TransferFails
 * counts the transfer and walks the active list, where a transfer fault must match before its own
 * counter and generator decide. Unplugging lasts until Replug or Clear.
 */
#include "diaglib/sim/faults/fault_injector.h"

#include <algorithm>

namespace kvsim {

void FaultInjector::Add(const FaultDesc& fault) {
  active_.push_back({fault, 0, std::mt19937_64(fault.seed)});
  efuse_.Add(fault);
  busy_.Add(fault);
  eeprom_.Add(fault);
  flash_.Add(fault);
  // An unplug with after=3 added once three transfers have passed takes effect at once, without
  // waiting for a fourth.
  if (fault.kind == FaultKind::kUnplug && fault.after <= transfers_) {
    unplugged_ = true;
  }
}

void FaultInjector::Clear() {
  active_.clear();
  efuse_.Clear();
  busy_.Clear();
  eeprom_.Clear();
  flash_.Clear();
  unplugged_ = false;
}

std::vector<FaultDesc> FaultInjector::faults() const {
  std::vector<FaultDesc> out;
  for (const Active& a : active_) {
    out.push_back(a.desc);
  }
  return out;
}

void FaultInjector::Replug() {
  active_.erase(std::remove_if(active_.begin(), active_.end(),
                               [this](const Active& a) {
                                 // A struck fault has to go: the transfer count is not reset, so
                                 // the next transfer would unplug the adapter again.
                                 return a.desc.kind == FaultKind::kUnplug &&
                                        a.desc.after <= transfers_;
                               }),
                active_.end());
  unplugged_ = false;
}

bool FaultInjector::Matches(const FaultDesc& fault, const TransferInfo& transfer) {
  if (fault.direction != TransferDirection::kAny && fault.direction != transfer.direction) {
    return false;
  }
  if (fault.space && fault.space != transfer.space) {
    return false;
  }
  // Length 0 is treated as one byte, which keeps the subtraction from wrapping.
  const uint32_t last_byte = transfer.address + std::max<uint32_t>(transfer.length, 1) - 1;
  return transfer.address <= fault.last && fault.first <= last_byte;
}

bool FaultInjector::Strikes(Active& active) {
  const FaultDesc& f = active.desc;
  ++active.matched;
  if (active.matched < f.at) {
    return false;
  }
  // A probability replaces count; the generator advances only on matches from the at-th on.
  if (f.probability > 0) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(active.random) < f.probability;
  }
  return f.count == 0 || active.matched - f.at < f.count;
}

bool FaultInjector::TransferFails(const TransferInfo& transfer, bool* reaches_chip) {
  ++transfers_;
  bool fails = false;
  bool lost_before_chip = false;
  // No early exit, so later faults count this transfer too.
  for (Active& active : active_) {
    if (active.desc.kind == FaultKind::kUnplug) {
      if (transfers_ > active.desc.after) {
        unplugged_ = true;
      }
    } else if (active.desc.kind == FaultKind::kTransfer && Matches(active.desc, transfer) &&
               Strikes(active)) {
      fails = true;
      lost_before_chip = lost_before_chip || !active.desc.status_lost;
    }
  }
  if (reaches_chip != nullptr) {
    *reaches_chip = fails && !lost_before_chip && !unplugged_;
  }
  return fails || unplugged_;
}

}  // namespace kvsim
