// The listing of the profile values the programming steps work with (/swinfo).
#ifndef PATCH_ADAPTER_INTERNAL_VARIABLES_H
#define PATCH_ADAPTER_INTERNAL_VARIABLES_H

#include "patch/base/io_request.h"

void DumpInternalVariables(const IoRequest* context);

#endif  // PATCH_ADAPTER_INTERNAL_VARIABLES_H
