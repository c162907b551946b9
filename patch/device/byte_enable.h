// Byte enables of a register write: which bytes of the first and the last double word of
// the transfer the chip takes.
#ifndef PATCH_DEVICE_BYTE_ENABLE_H
#define PATCH_DEVICE_BYTE_ENABLE_H

#include <cstdint>

// Low nibble: the bytes from `address` to the end of its double word (or to the end of the
// data when it ends sooner). High nibble, when the data reach past the first double word:
// the bytes of the last double word up to the end of the data.
uint8_t ByteEnableMask(uint32_t address, uint32_t length);

#endif  // PATCH_DEVICE_BYTE_ENABLE_H
