// The raw images an adapter carries: which ones exist for its chip and parts, their file names
// in the station (adapters/<n>/...) and sizes, and the images themselves.
#ifndef KVSIM_MEDIA_ADAPTER_MEDIA_H
#define KVSIM_MEDIA_ADAPTER_MEDIA_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "diaglib/sim/desc/adapter_desc.h"
#include "diaglib/sim/media/image.h"

namespace kvsim {

enum class Medium : uint8_t { kEfuse = 0, kEeprom = 1, kFlash = 2, kDash = 3 };
inline constexpr size_t kMediumCount = 4;

struct MediumSpec {
  Medium medium;
  const char* file_name;
  size_t size;
};

// Byte-access eFuse: 256 bytes. DWORD access: 1 KB block 0 followed by the 1 KB block 1.
inline constexpr size_t kByteEfuseSize = 256;
inline constexpr size_t kDwordEfuseSize = 2048;

// The media `desc` calls for, in Medium order. `desc` must be valid (see ValidateAdapter).
std::vector<MediumSpec> MediaOf(const AdapterDesc& desc);
const char* MediumFileName(Medium medium);

class AdapterMedia {
 public:
  Image& operator[](Medium m) { return images_[static_cast<size_t>(m)]; }
  const Image& operator[](Medium m) const { return images_[static_cast<size_t>(m)]; }

 private:
  std::array<Image, kMediumCount> images_;
};

}  // namespace kvsim

#endif  // KVSIM_MEDIA_ADAPTER_MEDIA_H
