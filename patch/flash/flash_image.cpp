/*
 * Lays an image out as a header followed by the ISO file and cuts the flash into units: ImageUnits
 * covers the bytes the image occupies, BlankUnits the space from its end to the capacity. Nothing
 * here touches the flash; callers take the units in order, fetch the bytes of an image unit with
 * ReadImageBytes and write or check them.
 */
#include "patch/flash/flash_image.h"

#include <algorithm>

ImageHeader BuildImageHeader(const std::array<uint8_t, 4>& volumeSize,
                             const std::array<uint8_t, 4>& rootLength) {
  ImageHeader header;
  header.fill(0xFF);
  std::copy(volumeSize.begin(), volumeSize.end(), header.begin());
  std::copy(rootLength.begin(), rootLength.end(), header.begin() + 4);
  return header;
}

// A page number counts within its sector, so it repeats across the flash; in sector mode block is
// 0 and the sum is just the sector.
uint32_t ImageUnit::Number() const {
  switch (kind) {
    case UnitKind::kBlock:
      return block;
    case UnitKind::kSector:
      return block * kSectorsPerBlock + sector;
    case UnitKind::kPage:
      return page;
  }
  return 0;
}

namespace {

// The full pages of [offset, offset + length) inside one sector, then its partial last page.
void AddPages(std::vector<ImageUnit>& units, uint32_t offset, uint32_t length, bool blockMode) {
  // More than one page comes out right only if offset is page aligned, since each step adds a full
  // page; an unaligned start must be passed on its own up to the page end, as BlankUnits does.
  const uint32_t end = offset + length;
  for (uint32_t at = offset; at < end; at += kFlashPageBytes) {
    const uint32_t block = blockMode ? at / kFlashBlockBytes : 0;
    const uint32_t sector =
        blockMode ? at % kFlashBlockBytes / kFlashSectorBytes : at / kFlashSectorBytes;
    units.push_back({UnitKind::kPage, block, sector, at % kFlashSectorBytes / kFlashPageBytes, at,
                     std::min(kFlashPageBytes, end - at)});
  }
}

ImageUnit SectorUnit(uint32_t at, uint32_t length, bool blockMode) {
  return {UnitKind::kSector,
          blockMode ? at / kFlashBlockBytes : 0,
          blockMode ? at % kFlashBlockBytes / kFlashSectorBytes : at / kFlashSectorBytes,
          0,
          at,
          length};
}

}  // namespace

std::vector<ImageUnit> ImageUnits(uint32_t imageBytes, bool blockMode) {
  std::vector<ImageUnit> units;
  const uint32_t unitBytes = blockMode ? kFlashBlockBytes : kFlashSectorBytes;
  // Example in sector mode: 10000 bytes give two full sectors and 1808 bytes left at 8192, which
  // with 256-byte pages become seven full pages and one of 16 bytes.
  const uint32_t full = imageBytes / unitBytes;
  for (uint32_t i = 0; i < full; ++i) {
    const uint32_t at = i * unitBytes;
    units.push_back(blockMode ? ImageUnit{UnitKind::kBlock, i, 0, 0, at, unitBytes}
                              : SectorUnit(at, unitBytes, false));
  }
  uint32_t at = full * unitBytes;
  const uint32_t rest = imageBytes - at;
  if (rest == 0) {
    return units;
  }
  if (blockMode && full == 0) {
    units.push_back({UnitKind::kBlock, 0, 0, 0, 0, rest});
    return units;
  }
  if (blockMode) {
    for (; imageBytes - at >= kFlashSectorBytes; at += kFlashSectorBytes) {
      units.push_back(SectorUnit(at, kFlashSectorBytes, true));
    }
  }
  AddPages(units, at, imageBytes - at, blockMode);
  return units;
}

// Rounds up: 10000 bytes in 4096-byte sectors count as 2 + 1 = 3.
uint32_t ProgressUnits(uint32_t imageBytes, bool blockMode) {
  const uint32_t unitBytes = blockMode ? kFlashBlockBytes : kFlashSectorBytes;
  return imageBytes / unitBytes + (imageBytes % unitBytes != 0 ? 1 : 0);
}

std::vector<ImageUnit> BlankUnits(uint32_t imageBytes, uint32_t capacity, bool blockMode) {
  std::vector<ImageUnit> units;
  uint32_t at = imageBytes;
  auto next = [](uint32_t value, uint32_t unit) { return (value + unit - 1) / unit * unit; };
  // Rest of the page holding the end, then the rest of that sector's pages.
  const uint32_t sectorEnd = std::min(next(at, kFlashSectorBytes), capacity);
  if (at < sectorEnd) {
    // With 256-byte pages an image end of 10000 gives 240 bytes up to 10240 here, then eight full
    // pages up to 12288. The + 1 makes an end on a page boundary take the whole next page.
    AddPages(units, at, std::min(next(at + 1, kFlashPageBytes), sectorEnd) - at, blockMode);
    at = std::min(next(at + 1, kFlashPageBytes), sectorEnd);
    if (at < sectorEnd) {
      AddPages(units, at, sectorEnd - at, blockMode);
    }
    at = sectorEnd;
  }
  if (blockMode) {
    const uint32_t blockEnd = std::min(next(at, kFlashBlockBytes), capacity);
    for (; at < blockEnd; at += kFlashSectorBytes) {
      units.push_back(SectorUnit(at, kFlashSectorBytes, true));
    }
    // Lengths are not cut at capacity, so capacity must be a whole number of blocks, as
    // FlashCapacity returns in block mode.
    for (; at < capacity; at += kFlashBlockBytes) {
      units.push_back({UnitKind::kBlock, at / kFlashBlockBytes, 0, 0, at, kFlashBlockBytes});
    }
    return units;
  }
  for (; at < capacity; at += kFlashSectorBytes) {
    units.push_back(SectorUnit(at, kFlashSectorBytes, false));
  }
  return units;
}

bool ReadImageBytes(std::FILE* iso, const ImageHeader& header, uint32_t offset,
                    std::span<uint8_t> out) {
  size_t done = 0;
  // A range across the header's end is served from both sources: 256 bytes at offset 4000 take 96
  // from the header and 160 from the start of the file.
  while (done < out.size() && offset + done < kImageHeaderBytes) {
    out[done] = header[offset + done];
    ++done;
  }
  if (done == out.size()) {
    return true;
  }
  // The header shifts the file: image offset 8192 is byte 4096 of the ISO.
  const long fileOffset = static_cast<long>(offset + done - kImageHeaderBytes);
  if (std::fseek(iso, fileOffset, SEEK_SET) != 0) {
    return false;
  }
  return std::fread(out.data() + done, 1, out.size() - done, iso) == out.size() - done;
}
