// What a medium holds when the adapter leaves the factory: EEPROMs and flash parts come blank
// (0xFF); the eFuse carries the production-test marker in its internal area (and, on chips
// that keep calibration in their first bytes, that calibration); the DASH store carries the
// firmware version and the adapter's identity.
#ifndef KVSIM_MEDIA_FACTORY_CONTENT_H
#define KVSIM_MEDIA_FACTORY_CONTENT_H

#include <cstdint>
#include <vector>

#include "diaglib/sim/desc/adapter_desc.h"
#include "diaglib/sim/media/adapter_media.h"

namespace kvsim {

// Register 0xE814 with one data byte: the marker production test writes.
inline constexpr uint16_t kTestMarkerRegister = 0xE814;
inline constexpr uint8_t kTestMarkerTested = 1;
inline constexpr uint8_t kTestMarkerEngineeringSample = 3;

// Where the internal (MCU) area's first record goes.
inline constexpr size_t kByteEfuseInternalStart = 0xC0 + 8;
inline constexpr size_t kDwordEfuseInternalStart = 0x1D0 + 0x80;

// Factory bytes before the main area on chips whose content starts later.
size_t FactoryCalibrationBytes(const AdapterDesc& desc);

std::vector<uint8_t> FactoryContent(const AdapterDesc& desc, const MediumSpec& medium);

}  // namespace kvsim

#endif  // KVSIM_MEDIA_FACTORY_CONTENT_H
