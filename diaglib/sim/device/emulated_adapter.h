// One emulated USB adapter as the library sees it: the chip and its storage images, the
// driver-level state (diagnostic mode, programming mode, PHY access), the faults it suffers and
// what its transfers cost. Every operation takes the adapter's own lock, so one thread per
// adapter may call the library while other threads work on other adapters.
#ifndef KVSIM_DEVICE_EMULATED_ADAPTER_H
#define KVSIM_DEVICE_EMULATED_ADAPTER_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "diaglib/sim/blocks/efuse_audit.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/chip/modelled_clock.h"
#include "diaglib/sim/desc/adapter_desc.h"
#include "diaglib/sim/device/host_thread_clock.h"
#include "diaglib/sim/device/shared_bus.h"
#include "diaglib/sim/device/transfer_stats.h"
#include "diaglib/sim/faults/fault_injector.h"
#include "diaglib/sim/media/adapter_media.h"
#include "kvldiag.h"

namespace kvsim {

class EmulatedAdapter {
 public:
  // `media` must hold the images MediaOf(desc) names.
  EmulatedAdapter(AdapterDesc desc, AdapterMedia media);
  EmulatedAdapter(const EmulatedAdapter&) = delete;
  EmulatedAdapter& operator=(const EmulatedAdapter&) = delete;

  const AdapterDesc& desc() const { return desc_; }

  // --- What the library's operations do with the adapter.
  bool Present() const;
  // Device path, kind and vendor ID, as the device list shows them.
  void DescribeForList(KvlDeviceEntry& entry) const;
  // Description, MAC address, port and hub.
  bool DescribeInfo(KvlDeviceEntry& entry) const;
  bool SetDiagnosticMode(bool on);
  bool ReadBcdDevice(uint32_t* value) const;
  bool ReadDriverVersion(uint32_t* value) const;
  bool Read(KvlRegRequest& request);
  bool Write(const KvlRegRequest& request);
  bool LinkUp() const;
  bool SetProgrammingMode(bool on);
  bool SetPhyAccess(bool on);
  bool ExtDebugFlag(uint32_t flag);
  // The driver stops and starts the device again (the device console tool's restart): the chip
  // comes up from power-on and autoloads its stored content, and the driver's modes end. The
  // USB hard reset (ExtDebugFlag) brings the chip up the same way.
  void Restart();

  // --- What tests may look at and change.
  TransferStats stats() const;
  void ResetStats();
  // From now on, keeps each transfer's use of the station's shared bus (the benchmark's
  // figures; off by default, as a long run would keep a lot).
  void RecordBusUse();
  // The uses kept so far, ending at the adapter's clock now.
  AdapterTimeline timeline() const;
  // The adapter's clock now: its last transfer's end on the station's time line.
  uint64_t clock_ns() const;
  // Its transfers take turns with the calling threads' clocks of `domain` (its station's).
  void JoinClockDomain(std::shared_ptr<ClockDomain> domain);
  bool diagnostic_mode() const;
  bool programming_mode() const;
  bool phy_access() const;
  uint32_t restarts() const;  // restarts carried out in this process
  void AddFault(const FaultDesc& fault);
  // What the eFuse controller saw the tool do wrong (see EfuseAudit).
  uint64_t efuse_violations() const;
  void ClearEfuseViolations();
  // A station on disk keeps a line per violation in this file.
  void SetEfuseAuditLog(std::string path);
  void ClearFaults();
  void Unplug();
  void Replug();
  void SetCablePlugged(bool plugged);
  // Runs `f` on the chip, or on the media, under the adapter's lock.
  template <typename F>
  auto WithChip(F&& f) {
    std::lock_guard lock(mutex_);
    return f(*chip_);
  }
  template <typename F>
  auto WithMedia(F&& f) {
    std::lock_guard lock(mutex_);
    return f(media_);
  }

 private:
  bool Transfer(KvlRegRequest& request, TransferDirection direction);
  void Account(const KvlRegRequest& request, TransferDirection direction);

  mutable std::mutex mutex_;
  AdapterDesc desc_;
  AdapterMedia media_;
  FaultInjector faults_;    // before chip_: the chip's eFuse controller keeps a view of it
  EfuseAudit efuse_audit_;  // before chip_ too
  ModelledClock clock_;     // before chip_: the flash part keeps its time by it; never reset
  std::shared_ptr<ClockDomain> clock_domain_;  // whose threads' clocks its transfers meet
  std::unique_ptr<Chip> chip_;
  TransferStats stats_;
  bool record_bus_ = false;
  AdapterTimeline timeline_;
  bool dash_family_ = false;
  bool diagnostic_ = false;
  bool programming_ = false;
  bool phy_access_ = false;
  uint32_t restarts_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_DEVICE_EMULATED_ADAPTER_H
