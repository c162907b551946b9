/*
 * Puts a chip, its media, injected faults and a modelled clock behind the calls the library makes
 * on one adapter. Public calls hold mutex_ while they touch this state, so threads may share an
 * adapter. A transfer is first charged to the statistics and the clock, then passed through the
 * fault rules, and only then reaches the chip. Diagnostic mode must be switched on before
 * transfers can succeed, and Restart switches it off again.
 */
#include "diaglib/sim/device/emulated_adapter.h"

#include <algorithm>
#include <cstring>

#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/chip/phy.h"
#include "diaglib/sim/device/chip_factory.h"

namespace kvsim {

// Members are initialised in declaration order, so desc_, media_ and faults_ must be declared
// before chip_, whose construction uses them. The chip keeps pointers to members of this object,
// which therefore must stay at its address.
EmulatedAdapter::EmulatedAdapter(AdapterDesc desc, AdapterMedia media)
    : desc_(std::move(desc)),
      media_(std::move(media)),
      clock_domain_(std::make_shared<ClockDomain>()),
      chip_(BuildChip(desc_, media_, &faults_.efuse(), &faults_.busy(), &efuse_audit_,
                      &faults_.eeprom(), &faults_.flash(), &clock_)) {
  const IcModel* ic = FindIc(desc_.ic_code);
  dash_family_ = ic != nullptr && ic->family == Family::k3480;
  // Faults are added after the chip is built, so the autoload that BuildChip runs sees none of
  // them.
  for (const FaultDesc& fault : desc_.faults) {
    faults_.Add(fault);
  }
}

bool EmulatedAdapter::Present() const {
  std::lock_guard lock(mutex_);
  return !faults_.unplugged();
}

void EmulatedAdapter::DescribeForList(KvlDeviceEntry& entry) const {
  std::lock_guard lock(mutex_);
  std::memset(entry.DevicePath, 0, sizeof entry.DevicePath);
  // Copying one character less than the field holds leaves the last one at the zero set above, so
  // a long path is cut but still terminated.
  const size_t n = std::min<size_t>(desc_.device_path.size(), KVL_DEVICE_PATH_CHARS - 1);
  for (size_t i = 0; i < n; ++i) {
    entry.DevicePath[i] = static_cast<unsigned char>(desc_.device_path[i]);
  }
  entry.DeviceKind = desc_.device_kind;
  entry.UsbVendorId = desc_.vid;
  // The instance ID, in the library's part of the record, for the device console tool.
  uint8_t* id = entry.LibraryPrivate + KVL_INSTANCE_ID_OFFSET;
  std::memset(id, 0, 2 * KVL_INSTANCE_ID_CHARS);
  const size_t chars = std::min<size_t>(desc_.instance_id.size(), KVL_INSTANCE_ID_CHARS - 1);
  for (size_t i = 0; i < chars; ++i) {
    // Only the low byte of each 16-bit character is written; the high byte keeps the zero from the
    // memset.
    id[2 * i] = static_cast<uint8_t>(desc_.instance_id[i]);
  }
}

bool EmulatedAdapter::DescribeInfo(KvlDeviceEntry& entry) const {
  std::lock_guard lock(mutex_);
  // Checked before anything is written, so a failed call leaves the caller's entry as it was.
  if (faults_.unplugged()) {
    return false;
  }
  std::memset(entry.Description, 0, sizeof entry.Description);
  std::memcpy(entry.Description, desc_.description.data(),
              std::min<size_t>(desc_.description.size(), KVL_DESCRIPTION_CHARS - 1));
  std::memcpy(entry.MacAddress, desc_.mac.data(), desc_.mac.size());
  entry.UsbVendorId = desc_.vid;
  entry.PortNo = desc_.port;
  entry.HubNo = desc_.hub;
  return true;
}

bool EmulatedAdapter::SetDiagnosticMode(bool on) {
  std::lock_guard lock(mutex_);
  if (faults_.unplugged()) {
    return false;
  }
  diagnostic_ = on;
  return true;
}

bool EmulatedAdapter::ReadBcdDevice(uint32_t* value) const {
  std::lock_guard lock(mutex_);
  if (faults_.unplugged()) {
    return false;
  }
  *value = desc_.bcd_device;
  return true;
}

bool EmulatedAdapter::ReadDriverVersion(uint32_t* value) const {
  std::lock_guard lock(mutex_);
  if (faults_.unplugged() || !desc_.driver_version) {
    return false;
  }
  *value = *desc_.driver_version;
  return true;
}

// Takes no lock itself and relies on Transfer holding mutex_. It runs before the outcome is known,
// so refused and failed transfers cost time and count in the totals too.
void EmulatedAdapter::Account(const KvlRegRequest& request, TransferDirection direction) {
  if (direction == TransferDirection::kRead) {
    ++stats_.reads;
    stats_.bytes_read += request.Length;
  } else {
    ++stats_.writes;
    stats_.bytes_written += request.Length;
  }
  stats_.largest = std::max<uint32_t>(stats_.largest, request.Length);
  const uint64_t bytes_ns = kTransferByteNs * request.Length;
  const uint64_t cost = kTransferRoundTripNs + bytes_ns;
  // The transfer starts when both the calling thread and the adapter are free.
  clock_.CatchUp(clock_domain_->ThreadNow());
  // The data stage follows the round trip's set-up; only it holds the shared bus.
  if (record_bus_) {
    // The hold time keeps growing after the list of uses is full; clearing `complete` tells
    // readers that the list is cut short while the sum is not.
    timeline_.hold_ns += bytes_ns;
    if (timeline_.uses.size() < kMaxBusUses) {
      timeline_.uses.push_back(
          {clock_.now_ns() + kTransferRoundTripNs, static_cast<uint32_t>(bytes_ns)});
    } else {
      timeline_.complete = false;
    }
  }
  stats_.device_time_ns += cost;
  // Must follow the recording above, which needs the clock to still show the start of the
  // transfer.
  clock_.Advance(cost);
  // Hands the finish time back to the calling thread, so its next transfer, even on another
  // adapter of the same domain, does not start before this one ended.
  clock_domain_->SetThreadNow(clock_.now_ns());
}

bool EmulatedAdapter::Transfer(KvlRegRequest& request, TransferDirection direction) {
  std::lock_guard lock(mutex_);
  Account(request, direction);
  // The 3480's direct requests carry an item index where other requests carry the space.
  const bool direct = dash_family_ && request.Address == KVL_DASH_DIRECT_TAG;
  TransferInfo info{direction, std::nullopt, request.Address, request.Length};
  if (!direct) {
    // For direct requests the space stays empty, since the field does not hold one. For the
    // others, a value other than KVL_SPACE_PLA counts as USB.
    info.space = request.Space == KVL_SPACE_PLA ? Space::kPla : Space::kUsb;
  }
  bool reaches_chip = false;
  const bool fails = faults_.TransferFails(info, &reaches_chip);
  const bool deliverable = diagnostic_ && request.Length <= desc_.max_transfer;
  bool ok = !fails && deliverable;
  // A fault that loses only the status sets reaches_chip: the chip does the work, yet ok stays
  // false. A plain failure never gets to the chip, and neither does a request that is too long or
  // sent outside diagnostic mode, whatever the fault says.
  if (ok || (reaches_chip && deliverable)) {
    const bool done =
        direction == TransferDirection::kRead ? chip_->Read(request) : chip_->Write(request);
    ok = ok && done;
  }
  // A write that reached the flash part can still lose its status on the way back.
  if (faults_.flash().TakeLostStatus()) {
    ok = false;
  }
  if (!ok) {
    ++stats_.failed;
  }
  return ok;
}

bool EmulatedAdapter::Read(KvlRegRequest& request) {
  return Transfer(request, TransferDirection::kRead);
}

bool EmulatedAdapter::Write(const KvlRegRequest& request) {
  // The chip only reads a write request; the copy keeps the caller's request untouched.
  KvlRegRequest copy = request;
  return Transfer(copy, TransferDirection::kWrite);
}

bool EmulatedAdapter::LinkUp() const {
  std::lock_guard lock(mutex_);
  return !faults_.unplugged() && chip_->phy() != nullptr && chip_->phy()->LinkUp();
}

bool EmulatedAdapter::SetProgrammingMode(bool on) {
  std::lock_guard lock(mutex_);
  if (faults_.unplugged()) {
    return false;
  }
  programming_ = on;
  return true;
}

bool EmulatedAdapter::SetPhyAccess(bool on) {
  std::lock_guard lock(mutex_);
  if (faults_.unplugged()) {
    return false;
  }
  phy_access_ = on;
  return true;
}

bool EmulatedAdapter::ExtDebugFlag(uint32_t flag) {
  std::lock_guard lock(mutex_);
  // An unplugged adapter or a flag other than the hard reset is refused without changing anything.
  if (faults_.unplugged() || flag != KVL_EXT_DBG_HARD_RESET) {
    return false;
  }
  // A USB hard reset: the chip comes up again from power-on and the driver's modes end.
  chip_->PowerOn();
  programming_ = false;
  phy_access_ = false;
  return true;
}

// Works without asking whether the adapter is unplugged. Statistics, clock and injected faults are
// kept; only the chip and the three mode flags start over.
void EmulatedAdapter::Restart() {
  std::lock_guard lock(mutex_);
  chip_->PowerOn();
  diagnostic_ = false;
  programming_ = false;
  phy_access_ = false;
  ++restarts_;
}

TransferStats EmulatedAdapter::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void EmulatedAdapter::ResetStats() {
  std::lock_guard lock(mutex_);
  // Clears the counters only. clock_ and timeline_ run on, so device_time_ns no longer matches
  // clock_ns() afterwards.
  stats_ = {};
}

void EmulatedAdapter::RecordBusUse() {
  std::lock_guard lock(mutex_);
  // Transfers made before this call are not in the timeline.
  record_bus_ = true;
}

AdapterTimeline EmulatedAdapter::timeline() const {
  std::lock_guard lock(mutex_);
  AdapterTimeline timeline = timeline_;
  // The end time is filled in on the copy, so each call reports the clock as it stands then.
  timeline.end_ns = clock_.now_ns();
  return timeline;
}

uint64_t EmulatedAdapter::clock_ns() const {
  std::lock_guard lock(mutex_);
  return clock_.now_ns();
}

void EmulatedAdapter::JoinClockDomain(std::shared_ptr<ClockDomain> domain) {
  std::lock_guard lock(mutex_);
  // Takes effect with the next transfer, when Account catches up with the calling thread's time in
  // the new domain. The pointer must not be null, because Account uses it unchecked.
  clock_domain_ = std::move(domain);
}

bool EmulatedAdapter::diagnostic_mode() const {
  std::lock_guard lock(mutex_);
  return diagnostic_;
}

bool EmulatedAdapter::programming_mode() const {
  std::lock_guard lock(mutex_);
  return programming_;
}

bool EmulatedAdapter::phy_access() const {
  std::lock_guard lock(mutex_);
  return phy_access_;
}

uint32_t EmulatedAdapter::restarts() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}

uint64_t EmulatedAdapter::efuse_violations() const {
  std::lock_guard lock(mutex_);
  return efuse_audit_.total();
}

void EmulatedAdapter::ClearEfuseViolations() {
  std::lock_guard lock(mutex_);
  efuse_audit_.Clear();
}

void EmulatedAdapter::SetEfuseAuditLog(std::string path) {
  std::lock_guard lock(mutex_);
  efuse_audit_.SetLogPath(std::move(path));
}

void EmulatedAdapter::AddFault(const FaultDesc& fault) {
  std::lock_guard lock(mutex_);
  faults_.Add(fault);
}

void EmulatedAdapter::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.Clear();
}

void EmulatedAdapter::Unplug() {
  std::lock_guard lock(mutex_);
  faults_.Unplug();
}

void EmulatedAdapter::Replug() {
  std::lock_guard lock(mutex_);
  faults_.Replug();
}

void EmulatedAdapter::SetCablePlugged(bool plugged) {
  std::lock_guard lock(mutex_);
  // Changes the PHY's cable state directly, whether or not the adapter itself is unplugged from
  // USB.
  if (chip_->phy() != nullptr) {
    chip_->phy()->set_cable_plugged(plugged);
  }
}

}  // namespace kvsim
