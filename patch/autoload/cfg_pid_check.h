// A CFG file may not give a chip the product ID of another family: the wrong driver would
// bind to it. Each family refuses the other families' default PIDs.
#ifndef PATCH_AUTOLOAD_CFG_PID_CHECK_H
#define PATCH_AUTOLOAD_CFG_PID_CHECK_H

#include <array>
#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

struct PidRefusalRow {
  int32_t family;
  int32_t icCode;  // 0: every IC code of the family not listed before
  std::array<uint16_t, 3> refused;
};

// Checked in order; the first row of the chip's family (and IC code) decides.
std::span<const PidRefusalRow> PidRefusalRows();

// True when the chip of `context` accepts `pid`; chips of no listed family accept any.
bool CheckCFGPID(const IoRequest& context, uint16_t pid);

#endif  // PATCH_AUTOLOAD_CFG_PID_CHECK_H
