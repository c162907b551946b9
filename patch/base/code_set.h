// A set of small chip numbers (IC codes 0-31, product models 0-31) for the keys of the chip
// tables. Built from constants only.
#ifndef PATCH_BASE_CODE_SET_H
#define PATCH_BASE_CODE_SET_H

#include <cstdint>
#include <initializer_list>

struct CodeSet {
  uint32_t bits = 0xFFFFFFFFu;  // every code unless the row narrows it

  constexpr bool Has(int32_t code) const {
    return code >= 0 && code < 32 && ((bits >> code) & 1u) != 0;
  }
  constexpr bool IsAny() const { return bits == 0xFFFFFFFFu; }
};

inline constexpr CodeSet kAnyCode{};

consteval CodeSet Codes(std::initializer_list<int> codes) {
  CodeSet set{0};
  for (int code : codes) {
    if (code < 0 || code > 31) {
      throw "chip code out of range";
    }
    set.bits |= 1u << code;
  }
  return set;
}

consteval CodeSet CodeRange(int first, int last) {
  CodeSet set{0};
  for (int code = first; code <= last; ++code) {
    set.bits |= Codes({code}).bits;
  }
  return set;
}

consteval CodeSet AllCodesExcept(CodeSet excluded) {
  return CodeSet{~excluded.bits};
}

#endif  // PATCH_BASE_CODE_SET_H
