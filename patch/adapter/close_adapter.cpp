/*
 * Takes an adapter out of use in two steps, diagnostic mode first and the library handle second,
 * since the disable call still works on the device. DiagEnabled and HandleOpen record which steps
 * remain, and both are cleared as they are taken, so a repeated call does nothing.
 */
#include "patch/adapter/close_adapter.h"

#include <algorithm>

#include "kvldiag.h"
#include "patch/base/result_codes.h"
#include "patch/base/result_record.h"

namespace {

void PrintResultIfLogged(const IoRequest* context, uint32_t code) {
  if (context->LogResult != 0) {
    PrintResult(code, context->LogFile, context->BrandName);
  }
}

}  // namespace

uint32_t CloseAdapter(IoRequest* context, Adapter* adapter) {
  uint32_t result = 0;
  if (adapter->DiagEnabled != 0) {
    // Cleared before the call, so a failed disable is not tried again later.
    adapter->DiagEnabled = 0;
    if (API_DisableKVNDiag(&adapter->Device) == 0) {
      PrintResultIfLogged(context, E_PG_API_DISABLE_DIAG);
      result = E_PG_API_DISABLE_DIAG;
    }
  }
  if (adapter->HandleOpen != 0) {
    adapter->HandleOpen = 0;
    if (API_Close(adapter->Device.Handle) == 0) {
      PrintResultIfLogged(context, E_PG_API_CLOSE_ERROR);
      // Replaces an earlier disable failure: when both steps fail, the caller gets only the close
      // error.
      return E_PG_API_CLOSE_ERROR;
    }
  }
  return result;
}

void CloseEveryAdapter(IoRequest* context) {
  // A negative count becomes 0 and a large one stops at kAdapterSlots, which bounds the index
  // below.
  const auto count =
      static_cast<uint32_t>(std::clamp<int32_t>(context->AdapterCount, 0, kAdapterSlots));
  for (uint32_t i = 0; i < count; ++i) {
    CloseAdapter(context, &context->Adapters[i]);
  }
  context->AdapterCount = 0;
}
