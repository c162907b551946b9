// Blinking an adapter's LED, so a user can tell which adapter a run works on (or failed on).
#ifndef PATCH_DEVICE_LED_H
#define PATCH_DEVICE_LED_H

#include "patch/base/io_request.h"

// Switches the LED register between the normal pattern and the blink pattern of the chip's
// family. A register showing neither is left alone; the 3360 and 3480 families have none.
void BlinkLED(IoRequest* context, Adapter* adapter);

#endif  // PATCH_DEVICE_LED_H
