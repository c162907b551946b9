// The flash image of an installer ISO file: a 4 KB header (the ISO's volume space size and
// root directory length, copied as stored, then 0xFF), the ISO file unchanged, 0xFF to the end
// of the flash; and how the image is cut into the units that are written and checked.
#ifndef PATCH_FLASH_FLASH_IMAGE_H
#define PATCH_FLASH_FLASH_IMAGE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "patch/flash/flash_device_table.h"

// Where the header's two fields come from in the ISO file.
inline constexpr long kIsoVolumeSizeOffset = 32848;
inline constexpr long kIsoRootLengthOffset = 32934;
inline constexpr uint32_t kImageHeaderBytes = kFlashSectorBytes;

using ImageHeader = std::array<uint8_t, kImageHeaderBytes>;
// 0xFF with the two 4-byte fields at offsets 0 and 4.
ImageHeader BuildImageHeader(const std::array<uint8_t, 4>& volumeSize,
                             const std::array<uint8_t, 4>& rootLength);

// One unit of the image: a whole block, a sector, or a page (possibly partial), with its place
// on the flash and in the image.
enum class UnitKind : uint8_t { kBlock, kSector, kPage };
struct ImageUnit {
  UnitKind kind;
  uint32_t block;
  uint32_t sector;  // within the block; absolute in sector mode (block 0)
  uint32_t page;    // within the sector
  uint32_t offset;  // in the image (= flash address)
  uint32_t length;
  // The number printed in messages: block, sector (absolute in sector mode) or page.
  uint32_t Number() const;
};

// The units of an image of `imageBytes`, in order. Block mode: full blocks; a last partial
// block is one unit when it is block 0, else its full sectors, full pages and last partial
// page. Sector mode: full sectors, then the partial sector's full pages and last partial page.
std::vector<ImageUnit> ImageUnits(uint32_t imageBytes, bool blockMode);

// The units that count for the progress line: full units, and the partial tail as one more.
uint32_t ProgressUnits(uint32_t imageBytes, bool blockMode);

// The erased space after an image of `imageBytes` up to `capacity`: the rest of the page
// holding the image end, the rest of that sector's pages, the rest of that block's sectors
// (block mode), then whole blocks (block mode) or sectors. `offset` of the first unit may lie
// inside its page; its `length` counts from there.
std::vector<ImageUnit> BlankUnits(uint32_t imageBytes, uint32_t capacity, bool blockMode);

// Copies image bytes [offset, offset + out.size()) from the header and the ISO file. False when
// the file could not be read.
bool ReadImageBytes(std::FILE* iso, const ImageHeader& header, uint32_t offset,
                    std::span<uint8_t> out);

#endif  // PATCH_FLASH_FLASH_IMAGE_H
