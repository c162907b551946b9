/*
 * Backs one register space with two byte arrays, the power-on image and the live values, plus a
 * sorted list of address ranges handed to blocks. Read and Write check the range first, then let
 * Walk cut the access into runs, each going either to the owning block or to the live array. Bytes
 * under a mapped range in the live array are therefore bypassed. PowerOn copies the image over the
 * live values and leaves the blocks alone.
 */
#include "diaglib/sim/chip/register_space.h"

#include <algorithm>
#include <cstring>

namespace kvsim {

RegisterSpace::RegisterSpace(Space space)
    : space_(space), power_on_(kSpaceSize, 0), live_(kSpaceSize, 0) {}

// Updates both arrays, so a value set while the chip is being built is readable without a PowerOn
// call. Bytes that would fall past the end of the space are dropped silently.
void RegisterSpace::SetPowerOn(uint32_t address, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size() && address + i < kSpaceSize; ++i) {
    power_on_[address + i] = bytes[i];
    live_[address + i] = bytes[i];
  }
}

void RegisterSpace::SetPowerOn16(uint32_t address, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  SetPowerOn(address, bytes);
}

void RegisterSpace::SetPowerOn32(uint32_t address, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  SetPowerOn(address, bytes);
}

bool RegisterSpace::Map(uint32_t first, uint32_t last, RegisterBlock* block) {
  if (block == nullptr || first > last || last >= kSpaceSize) {
    return false;
  }
  for (const Mapping& m : mappings_) {
    // Both ends are inclusive, so ranges that share a single address collide: [0x10, 0x1F] and
    // [0x1F, 0x2F] are refused.
    if (first <= m.last && m.first <= last) {
      return false;
    }
  }
  mappings_.push_back({first, last, block});
  // MappingAtOrAfter does a binary search and needs this order after each insertion.
  std::sort(mappings_.begin(), mappings_.end(),
            [](const Mapping& a, const Mapping& b) { return a.first < b.first; });
  return true;
}

const RegisterSpace::Mapping* RegisterSpace::MappingAtOrAfter(uint32_t address) const {
  // Searching by the last address works because disjoint ranges sorted by first are sorted by last
  // too.
  auto it = std::lower_bound(mappings_.begin(), mappings_.end(), address,
                             [](const Mapping& m, uint32_t a) { return m.last < a; });
  return it == mappings_.end() ? nullptr : &*it;
}

// Splits [address, address + size) into runs owned by one block or by no block.
template <typename Bytes, typename OnBlock, typename OnPlain>
void RegisterSpace::Walk(uint32_t address, Bytes bytes, OnBlock on_block, OnPlain on_plain) const {
  size_t done = 0;
  while (done < bytes.size()) {
    const uint32_t at = address + static_cast<uint32_t>(done);
    const size_t left = bytes.size() - done;
    const Mapping* m = MappingAtOrAfter(at);
    if (m != nullptr && m->first <= at) {
      const size_t run = std::min<size_t>(left, m->last - at + 1);
      on_block(*m->block, at, bytes.subspan(done, run));
      done += run;
    } else {
      // With a block at [0x100, 0x10F], a 4-byte access at 0xFE gives a plain run of 2 bytes, then
      // a block run of 2.
      const size_t run = m == nullptr ? left : std::min<size_t>(left, m->first - at);
      on_plain(at, bytes.subspan(done, run));
      done += run;
    }
  }
}

bool RegisterSpace::Read(uint32_t address, std::span<uint8_t> out) {
  // Testing the address first keeps the subtraction from wrapping. An empty access inside the
  // space succeeds and touches nothing.
  if (address >= kSpaceSize || out.size() > kSpaceSize - address) {
    return false;
  }
  Walk(
      address, out,
      [this](RegisterBlock& block, uint32_t at, std::span<uint8_t> run) {
        block.Read(space_, at, run);
      },
      [this](uint32_t at, std::span<uint8_t> run) {
        std::memcpy(run.data(), &live_[at], run.size());
      });
  return true;
}

bool RegisterSpace::Write(uint32_t address, std::span<const uint8_t> data) {
  if (address >= kSpaceSize || data.size() > kSpaceSize - address) {
    return false;
  }
  Walk(
      address, data,
      [this](RegisterBlock& block, uint32_t at, std::span<const uint8_t> run) {
        block.Write(space_, at, run);
      },
      [this](uint32_t at, std::span<const uint8_t> run) {
        std::memcpy(&live_[at], run.data(), run.size());
      });
  return true;
}

void RegisterSpace::PowerOn() {
  live_ = power_on_;
}

}  // namespace kvsim
