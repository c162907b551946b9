/*
 * Settles which adapters the run works on and closes the rest. CheckNicIndex has to pass first, as
 * SelectAdapters uses SelectedNic unchecked: 0xFFFFFFFF + 1 would wrap to an empty range.
 */
#include "patch/adapter/adapter_selection.h"

#include <algorithm>

#include "patch/adapter/close_adapter.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"

uint32_t CheckNicIndex(IoRequest* context, uint32_t count) {
  if (context->SelectedNic < count) {
    return 0;
  }
  Report(context, DBG_ALWAYS, kColorRed, "Invalid NIC index (%u)!\n\n", context->SelectedNic);
  return E_PG_INPUT_ARGS_ERROR;
}

AdapterSelection SelectAdapters(IoRequest* context) {
  const auto count =
      static_cast<uint32_t>(std::clamp<int32_t>(context->AdapterCount, 0, kAdapterSlots));
  // The default presumes that at least one adapter was found; /# takes precedence over /all.
  AdapterSelection selection{0, 1};
  if (context->NicSelected != 0) {
    selection = {context->SelectedNic, context->SelectedNic + 1};
  } else if (context->Flags.All != 0) {
    selection = {0, count};
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (i < selection.first || i >= selection.last) {
      CloseAdapter(context, &context->Adapters[i]);
    }
  }
  return selection;
}
