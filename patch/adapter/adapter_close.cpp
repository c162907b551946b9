/*
 * Closes a request's adapters in slot order, then zeroes the count so that a repeated call closes
 * none.
 */
#include "patch/adapter/adapter_close.h"

#include <algorithm>

#include "patch/adapter/close_adapter.h"

void CloseEveryAdapter(IoRequest* context) {
  // Clamping while still signed turns a negative count into 0, not a huge unsigned one.
  const auto count =
      static_cast<uint32_t>(std::clamp<int32_t>(context->AdapterCount, 0, kAdapterSlots));
  for (uint32_t i = 0; i < count; ++i) {
    CloseAdapter(context, &context->Adapters[i]);
  }
  context->AdapterCount = 0;
}
