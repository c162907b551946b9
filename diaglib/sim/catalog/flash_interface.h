// Where each silicon revision keeps its flash controller: its generation (which flag registers
// the hardware command buffers use, which controller mode it runs in), whether it has the extra
// enable bit, the PLA addresses of its two hardware command buffers and the USB address its read
// engine's buffer starts from.
#ifndef KVSIM_CATALOG_FLASH_INTERFACE_H
#define KVSIM_CATALOG_FLASH_INTERFACE_H

#include <cstdint>
#include <span>

namespace kvsim {

struct FlashInterface {
  int ic_code;
  uint8_t generation;  // 0 to 4
  bool extra_enable;   // PLA 0xE84C bit 4 must be set before the interface answers
  uint16_t command_buffer_a;
  uint16_t command_buffer_b;
  uint16_t read_base;  // USB address of read-buffer word 0
};

std::span<const FlashInterface> FlashInterfaces();
const FlashInterface* FindFlashInterface(int ic_code);

// PLA flag registers of the hardware command buffers: 0xD380/0xD384 from generation 3 on (shared
// with the waveform buffers), 0xD390/0xD394 before.
uint16_t CommandFlagA(const FlashInterface& fi);
// The controller-mode value (PLA 0xE83C bits 17-16) of the hardware command mode.
uint8_t CommandMode(const FlashInterface& fi);

}  // namespace kvsim

#endif  // KVSIM_CATALOG_FLASH_INTERFACE_H
