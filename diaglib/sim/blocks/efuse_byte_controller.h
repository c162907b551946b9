// The byte-access eFuse controller of the 3320 and 3330 families: one register at PLA 0xDD00
// takes read (bit 31) and program (bit 30) requests for a 16-bit word and returns the word as a
// 17-bit field with the marker bit inserted.
//
// Like the silicon, a command takes time: it stays busy over the next few accesses to the
// register, a command written while one is busy is ignored, read data appear only when the
// read completes, and a burn lands when the program command completes, and only when the
// program-enable bits were set both when it started and when it completed. A program command
// whose marker bit is not set burns nothing and is reported to the audit.
#ifndef KVSIM_BLOCKS_EFUSE_BYTE_CONTROLLER_H
#define KVSIM_BLOCKS_EFUSE_BYTE_CONTROLLER_H

#include <cstdint>

#include "diaglib/sim/blocks/efuse_array.h"
#include "diaglib/sim/blocks/efuse_audit.h"
#include "diaglib/sim/blocks/efuse_command.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/faults/efuse_faults.h"

namespace kvsim {

class EfuseByteController : public RegisterBlock {
 public:
  // `markers_intact`: the array is in its default format, every word's marker bit reads 1. A
  // chip programmed in another format reads 0 there. `faults` and `audit` (each may be null)
  // outlive the controller.
  EfuseByteController(EfuseArray array, bool markers_intact, const EfuseFaults* faults = nullptr,
                      EfuseAudit* audit = nullptr)
      : array_(array), markers_intact_(markers_intact), audit_(audit), command_(faults) {}

  bool Attach(Chip& chip);

  void Read(Space space, uint32_t address, std::span<uint8_t> out) override;
  void Write(Space space, uint32_t address, std::span<const uint8_t> data) override;
  void PowerOn() override;
  // Burns take their modelled time on `clock` (which outlives the controller).
  void set_clock(const ModelledClock* clock) { command_.set_clock(clock); }

 private:
  static constexpr uint32_t kRead = 0x80000000u;
  static constexpr uint32_t kProgram = 0x40000000u;

  // Time passes with every access to the command register.
  void Tick();
  void StartCommand();
  void StartProgram(unsigned marker);
  void Complete();

  EfuseArray array_;
  bool markers_intact_;
  EfuseAudit* audit_;
  EfuseCommand command_;
  uint32_t register_ = 0;
  // The command in progress.
  unsigned word_ = 0;
  uint16_t pattern_ = 0xFFFF;  // 0 bits are burnt
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EFUSE_BYTE_CONTROLLER_H
