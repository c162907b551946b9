// The progress line of the long flash commands: " | Proceeding..... 42%" rewritten in place.
// Shown only on a terminal, so a redirected run or the log gets none of it.
#ifndef PATCH_FLASH_FLASH_PROGRESS_H
#define PATCH_FLASH_FLASH_PROGRESS_H

#include <cstdint>

#include "patch/base/io_request.h"

class FlashProgress {
 public:
  // `inParallel`: whether the command still shows progress when adapters run in parallel.
  FlashProgress(const IoRequest* context, bool inParallel);

  // Shows `done` of `total` units.
  void Show(uint32_t done, uint32_t total);

 private:
  bool shown_;
  uint32_t step_ = 1;  // the first line shows '/'
};

#endif  // PATCH_FLASH_FLASH_PROGRESS_H
