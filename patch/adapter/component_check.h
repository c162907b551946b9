// The component check of an adapter job: the storage parts the chip may carry (an SPI flash,
// an EEPROM) are looked for before programming mode, and a part the run's target needs must
// answer.
#ifndef PATCH_ADAPTER_COMPONENT_CHECK_H
#define PATCH_ADAPTER_COMPONENT_CHECK_H

#include <cstdint>

#include "patch/base/io_request.h"

// 0, or the failure of the part the target needs: the flash for the flash target, the EEPROM
// for the EEPROM target and for writing the EEPROM patch with /wreepfss. Needs the chip profile.
uint32_t CheckComponent(IoRequest* context, Adapter* adapter);

#endif  // PATCH_ADAPTER_COMPONENT_CHECK_H
