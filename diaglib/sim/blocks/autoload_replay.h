// The chip's autoload: the records stored in its EEPROM and in the main area of its eFuse,
// replayed into the live registers after power-on, after a reset and when software asks for
// it. The EEPROM (when it carries the identification code) goes first and gives its node ID to
// the live address registers; the eFuse follows, so its records win where both set a register.
// PLA and USB access records write registers, GPHY access records the PHY; the other kinds
// reach parts the emulator does not model and are stepped over.
#ifndef KVSIM_BLOCKS_AUTOLOAD_REPLAY_H
#define KVSIM_BLOCKS_AUTOLOAD_REPLAY_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/desc/adapter_desc.h"

namespace kvsim {

// Where the records of an eFuse's main area lie: from `first` up to `limit`, a byte that records
// end before. DWORD chips read each content DWORD through its cancel DWORD in block 1.
struct EfuseMainArea {
  size_t first;
  size_t limit;
  bool dword;
};

std::optional<EfuseMainArea> EfuseMainAreaOf(const AdapterDesc& desc, const IcModel& ic);

// Replays the records of `content` from `first` on: up to an End-of-autoload byte (0xFF) or a
// record that would reach `limit`. `dash_records`: 0xE0-0xFE begin DASH OCP records, as on the
// 3360 family; otherwise they are unknown bytes. Returns how many records were replayed.
size_t ReplayRecords(Chip& chip, std::span<const uint8_t> content, size_t first, size_t limit,
                     bool dash_records);

class AutoloadReplay : public AutoloadSource {
 public:
  // Views into the adapter's images (either may be empty); they must outlive the chip.
  AutoloadReplay(std::span<const uint8_t> eeprom, std::span<const uint8_t> efuse,
                 std::optional<EfuseMainArea> area, bool dash_records)
      : eeprom_(eeprom), efuse_(efuse), area_(area), dash_records_(dash_records) {}

  void Replay(Chip& chip) override;

  // Records replayed by the last autoload.
  size_t replayed() const { return replayed_; }

 private:
  size_t ReplayEeprom(Chip& chip);
  size_t ReplayEfuse(Chip& chip);

  std::span<const uint8_t> eeprom_;
  std::span<const uint8_t> efuse_;
  std::optional<EfuseMainArea> area_;
  bool dash_records_;
  size_t replayed_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_AUTOLOAD_REPLAY_H
