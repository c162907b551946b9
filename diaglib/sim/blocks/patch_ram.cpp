/*
 * Backs one address range with two separate arrays, picked by the space of the access.
 */
#include "diaglib/sim/blocks/patch_ram.h"

#include <algorithm>

namespace kvsim {

bool PatchRam::Attach(Chip& chip) {
  const uint32_t last = kPatchRamFirst + kPatchRamSize - 1;
  return chip.Map(Space::kPla, kPatchRamFirst, last, this) &&
         chip.Map(Space::kUsb, kPatchRamFirst, last, this);
}

void PatchRam::Read(Space space, uint32_t address, std::span<uint8_t> out) {
  const Ram& r = ram(space);
  // Nothing here checks bounds: address plus length must stay within the 0x400 bytes, whose last
  // index 0x3FF is 0xFBFF.
  std::copy_n(r.begin() + (address - kPatchRamFirst), out.size(), out.begin());
}

void PatchRam::Write(Space space, uint32_t address, std::span<const uint8_t> data) {
  std::copy(data.begin(), data.end(), ram(space).begin() + (address - kPatchRamFirst));
  writes_.push_back({space, address, static_cast<uint32_t>(data.size())});
}

void PatchRam::PowerOn() {
  // The write log stays; only ClearLog empties it.
  usb_.fill(0);
  pla_.fill(0);
}

void PatchRam::SoftwareReset() {
  pla_.fill(0);
}

}  // namespace kvsim
