// Which of the found adapters the run works on: the one named by /#, all of them with /all,
// else the first. The others are let go before the work starts.
#ifndef PATCH_ADAPTER_ADAPTER_SELECTION_H
#define PATCH_ADAPTER_ADAPTER_SELECTION_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0, or E_PG_INPUT_ARGS_ERROR after reporting the bad number when SelectedNic is not below
// `count`.
uint32_t CheckNicIndex(IoRequest* context, uint32_t count);

// The adapters of the run, [first, last).
struct AdapterSelection {
  uint32_t first;
  uint32_t last;
};

// With /# the selected adapter, with /all every adapter, else adapter 0; every adapter outside
// the selection is closed. Needs a SelectedNic that passed CheckNicIndex.
AdapterSelection SelectAdapters(IoRequest* context);

#endif  // PATCH_ADAPTER_ADAPTER_SELECTION_H
