#include "patch/flash/flash_byte_program.h"

#include "patch/flash/flash_device_table.h"

// Which programming each transport can drive on this part:
//
// - Hardware command mode: the controller runs the descriptor groups it knows (write enable,
//   erase, and page program, whose count byte gives the number of data bytes minus one) and
//   waits for the part to be idle between groups: that is what lets fifteen write-enabled page
//   programs share one command buffer. A page program of one data byte is that very descriptor
//   with the count 0 (eight bytes with its write enable), so byte programming is expressible,
//   some five hundred bytes per buffer. Word programming is not: its 0xAD commands carry data
//   outside the page-program shape, and the controller's contract says neither how it counts
//   such a group nor that it waits for the part after one; a word sent while the part is busy
//   is dropped without a trace.
// - Software waveform mode: the waveform buffers carry the pins themselves, so any command can
//   be played, but the player cannot wait for the part. Word programming works with every word
//   played as its own waveform and the status read by bit-bang before the next one; it needs
//   half the waits of byte programming.
// - Legacy mode: bit-bang drives any command and reads the status between words.
//
// So every mode can drive the part: the hardware mode by single-byte page programs, the software
// modes by word programming (SpiMaster::ProgramSingleBytes of each).

bool FlashProgramsSingleBytes(const FlashTable& flash) {
  const FlashDeviceRow* row = FindIdentifiedFlashDevice(flash.FlashMfrId, flash.FlashDevId);
  return row != nullptr && row->Programming == FlashProgramming::kSingleBytes;
}
