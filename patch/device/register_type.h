// Register types: every register access names one. Bit 0 picks the space; the value picks
// what a failed transfer means.
#ifndef PATCH_DEVICE_REGISTER_TYPE_H
#define PATCH_DEVICE_REGISTER_TYPE_H

#include <cstdint>

#include "kvldiag.h"

enum RegType : uint8_t {
  REG_USB = 0,            // read retried
  REG_PLA = 1,            // read retried
  REG_USB_NO_RETRY = 2,   // one attempt
  REG_PLA_NO_RETRY = 3,   // one attempt
  REG_USB_SKIP_FAIL = 4,  // a failed transfer counts as success
  REG_PLA_SKIP_FAIL = 5,  // a failed transfer counts as success
};

// The space byte of a register request. Unknown types act as REG_USB.
constexpr uint8_t RegSpace(uint8_t type) {
  return type == REG_PLA || type == REG_PLA_NO_RETRY || type == REG_PLA_SKIP_FAIL ? KVL_SPACE_PLA
                                                                                  : KVL_SPACE_USB;
}

constexpr bool RegNoRetry(uint8_t type) {
  return type == REG_USB_NO_RETRY || type == REG_PLA_NO_RETRY;
}

constexpr bool RegSkipsFailure(uint8_t type) {
  return type == REG_USB_SKIP_FAIL || type == REG_PLA_SKIP_FAIL;
}

#endif  // PATCH_DEVICE_REGISTER_TYPE_H
