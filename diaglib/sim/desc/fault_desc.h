// A fault a station can inject into an adapter: transfers that fail, an adapter that stops
// answering as if it had been unplugged, an eFuse command whose busy bit never clears, eFuse
// bits that will not burn, eFuse burns that are lost (the command completes, nothing lands),
// chip work (an autoload, a wait for the MCU or the flash interface) that never finishes, an
// EEPROM command whose busy bit never clears, EEPROM words whose writes do not take (they read
// back wrong, or the write is lost), or a flash part that misbehaves (pages that will not
// program, a part that stays busy, a write whose status is lost, protection that stays set).
#ifndef KVSIM_DESC_FAULT_DESC_H
#define KVSIM_DESC_FAULT_DESC_H

#include <cstdint>
#include <optional>

#include "diaglib/sim/chip/register_block.h"

namespace kvsim {

enum class FaultKind : uint8_t {
  kTransfer,
  kUnplug,
  kEfuseBusy,
  kEfuseUnburnable,
  kBusy,
  kEepromBusy,   // EEPROM commands of `direction` (kRead, kWrite, kAny) stay busy
  kEepromWrong,  // writes to EEPROM words [first, last] land with the bits of `flip` inverted
  kEepromLost,   // writes to EEPROM words [first, last] complete but leave the word as it was
  kEfuseBurnLost,
  kEfuseWeak,
  kFlashProgram,     // program commands to pages [first, last] leave the array unchanged
  kFlashBusy,        // the at-th program or erase never finishes
  kFlashStatusLost,  // writes handed to the flash take effect but their transfer fails
  kFlashProtected,   // the status register's protection bits cannot be cleared
};
// The EEPROM's word index has 8 bits.
inline constexpr uint16_t kEepromLastWord = 0xFF;

enum class TransferDirection : uint8_t { kAny, kRead, kWrite };

struct FaultDesc {
  FaultKind kind = FaultKind::kTransfer;

  // Transfer faults: which transfers count as matching.
  // eFuse busy faults: kRead for read requests, kWrite for program requests, kAny for both.
  TransferDirection direction = TransferDirection::kAny;
  // Busy faults: the status registers in [first, last] of `space` whose work never finishes.
  std::optional<Space> space;  // empty: both spaces (and the 3480's direct requests)
  uint16_t first = 0;          // the transfer's bytes must reach into [first, last]
  uint16_t last = 0xFFFF;      // (eFuse unburnable faults: the eFuse byte positions;
                               // EEPROM word faults: the word indexes;
                               //  flash program faults: the 256-byte page numbers)

  // eFuse unburnable and weak faults: the bits of each byte in [first, last] that stay 1 (weak:
  // that stay 1 after their first program pulse and burn on the second).
  uint8_t bits = 0xFF;

  // EEPROM wrong-word faults: the bits of the word that land inverted.
  uint16_t flip = 0x0001;

  // Transfer faults: the transfer reaches the chip and only its status is lost on the way
  // back, so the caller sees a failure for work the chip did.
  bool status_lost = false;

  // Which matching transfers fail (eFuse burn-lost faults: which program commands lose
  // their burn, counted over the adapter's life in this process; flash faults: which matching
  // events strike): `count` of them starting with the `at`-th (1-based); a count of 0 means
  // every one from the `at`-th on. EEPROM word faults strike the first `count` writes of each
  // word (0: every write). With a probability above 0, each matching transfer from the `at`-th
  // on fails with that chance instead, drawn from a generator seeded with `seed`.
  uint64_t at = 1;
  uint64_t count = 1;
  double probability = 0;
  uint64_t seed = 1;

  // Unplug faults: transfers that still succeed before the adapter stops answering; 0 means
  // the adapter is gone from the start and is not even listed.
  uint64_t after = 0;

  bool operator==(const FaultDesc&) const = default;
};

}  // namespace kvsim

#endif  // KVSIM_DESC_FAULT_DESC_H
