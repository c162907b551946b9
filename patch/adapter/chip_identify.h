// Identifying the chip of an opened adapter: its bcdDevice, its TCR (family, IC code and
// revision), its product model and its marks. The adapter is accepted only when all of it
// could be read and the product belongs to this build's brand.
#ifndef PATCH_ADAPTER_CHIP_IDENTIFY_H
#define PATCH_ADAPTER_CHIP_IDENTIFY_H

#include <cstdint>

#include "patch/base/io_request.h"

// The bcdDevice and the TCR are read at most this many times, kRetryWaitMs apart.
inline constexpr uint32_t kIdentifyAttempts = 5;

// Enables the library's diagnostic mode (DiagEnabled), reads bcdDevice into the context's
// BcdDevice and fills the adapter's identity. 0 when the adapter is accepted; otherwise
// E_PG_API_ENABLE_DIAG, E_PG_API_BCDDEVICE, E_PG_NOT_SUPPORT_NIC (no known chip, no product,
// or a product of the other brand), kIdentifyRegisterFailed, or an eFuse read code.
uint32_t IdentifyChip(IoRequest* context, Adapter* adapter);

#endif  // PATCH_ADAPTER_CHIP_IDENTIFY_H
