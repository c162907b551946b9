// The DWORD-access eFuse controller of the 3360 family. The array has two blocks of 1 KB: block
// 0 holds the content, block 1 cancels it (a DWORD burnt to 0 in block 1 makes the DWORD at the
// same place of block 0 read 0). A read request (bit 15 of PLA 0xDD04) loads the data register
// 0xDD00 with what the chip reads and the backup-bank registers 0xDD12 and 0xDD16 with the raw
// DWORDs of both blocks; a program request (bit 14) burns the data register's 0 bits.
//
// Commands take time as on the byte controller: busy over the next few accesses to the
// controller's registers, writes ignored while busy, read data loaded on completion, the burn
// landing on completion with program enable set from start to end. A program command whose
// data asks for a 1 over a burnt fuse is reported to the audit.
#ifndef KVSIM_BLOCKS_EFUSE_DWORD_CONTROLLER_H
#define KVSIM_BLOCKS_EFUSE_DWORD_CONTROLLER_H

#include <cstdint>

#include "diaglib/sim/blocks/efuse_array.h"
#include "diaglib/sim/blocks/efuse_audit.h"
#include "diaglib/sim/blocks/efuse_command.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/faults/efuse_faults.h"

namespace kvsim {

inline constexpr uint32_t kEfuseBlockDwords = 256;  // 1 KB per block

class EfuseDwordController : public RegisterBlock {
 public:
  // `faults` and `audit` (each may be null) outlive the controller.
  explicit EfuseDwordController(EfuseArray array, const EfuseFaults* faults = nullptr,
                                EfuseAudit* audit = nullptr)
      : array_(array), audit_(audit), command_(faults) {}

  bool Attach(Chip& chip);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;
  // Burns take their modelled time on `clock` (which outlives the controller).
  void set_clock(const ModelledClock* clock) { command_.set_clock(clock); }

  // What a read request of DWORD `index` (0..511) returns in the data register.
  uint32_t EffectiveDword(uint32_t index) const;

 private:
  static constexpr uint16_t kRead = 0x8000;
  static constexpr uint16_t kProgram = 0x4000;
  static constexpr uint16_t kIndexMask = 0x01FF;

  static bool ControllerAccess(uint32_t address, size_t length);
  void Tick();
  void StartCommand();
  void StartProgram();
  void Complete();

  EfuseArray array_;
  EfuseAudit* audit_;
  EfuseCommand command_;
  uint32_t data_ = 0;
  uint16_t command_register_ = 0;
  uint32_t bank0_ = 0;
  uint32_t bank1_ = 0;
  // The command in progress.
  uint32_t index_ = 0;
  uint32_t pattern_ = 0xFFFFFFFF;  // 0 bits are burnt
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EFUSE_DWORD_CONTROLLER_H
