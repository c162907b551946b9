// The parameter check of an adapter job, run once before the chip enters programming mode:
// has the chip passed its production test, and can it honour the options the run was given.
#ifndef PATCH_ADAPTER_PG_PARA_CHECK_H
#define PATCH_ADAPTER_PG_PARA_CHECK_H

#include <cstdint>
#include <span>

#include "patch/base/io_request.h"

// An option the chip refuses when it lacks the capability.
struct PgParaRefusal {
  const char* text;
  bool (*refuses)(const IoRequest& context);
};

// Checked in order; the first refusal ends the check with E_PG_COMMAND_INVALID.
std::span<const PgParaRefusal> PgParaRefusals();

// 0 or a PgResult code. Needs the chip profile of `adapter`. In test mode (/testmode,
// /newchip) a chip that has not passed its production test is accepted.
uint32_t PgParaCheck(IoRequest* context, Adapter* adapter);

#endif  // PATCH_ADAPTER_PG_PARA_CHECK_H
