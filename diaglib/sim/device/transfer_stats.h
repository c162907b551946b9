// What the register transfers of one adapter cost: counts, bytes, the largest transfer and a
// modelled device time.
#ifndef KVSIM_DEVICE_TRANSFER_STATS_H
#define KVSIM_DEVICE_TRANSFER_STATS_H

#include <cstdint>

namespace kvsim {

// Modelled time of one transfer: a control transfer's round trip through the driver (setup,
// data and status stages, scheduled in 125 us microframes) plus the payload on a high-speed bus
// at about 40 MB/s of control-transfer throughput.
inline constexpr uint64_t kTransferRoundTripNs = 250'000;
inline constexpr uint64_t kTransferByteNs = 25;

struct TransferStats {
  uint64_t reads = 0;
  uint64_t writes = 0;
  uint64_t failed = 0;  // counted in reads or writes too
  uint64_t bytes_read = 0;
  uint64_t bytes_written = 0;
  uint32_t largest = 0;  // longest transfer seen, in bytes
  uint64_t device_time_ns = 0;

  uint64_t transfers() const { return reads + writes; }
};

}  // namespace kvsim

#endif  // KVSIM_DEVICE_TRANSFER_STATS_H
