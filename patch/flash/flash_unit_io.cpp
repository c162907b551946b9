/*
 * Maps an image unit to the flash operation of its size, so callers can handle blocks, sectors and
 * pages alike. The checks build on ReadUnit: they read into a buffer of their own and compare,
 * keeping a failed read apart from differing bytes. Block and sector calls pass no offset; only a
 * page read takes account of unit.offset.
 */
#include "patch/flash/flash_unit_io.h"

#include <algorithm>
#include <vector>

#include "patch/flash/flash_memory.h"

const char* UnitName(UnitKind kind) {
  switch (kind) {
    case UnitKind::kBlock:
      return "block";
    case UnitKind::kSector:
      return "sector";
    case UnitKind::kPage:
      return "page";
  }
  return "unit";
}

const char* UnitTitle(UnitKind kind) {
  switch (kind) {
    case UnitKind::kBlock:
      return "Block";
    case UnitKind::kSector:
      return "Sector";
    case UnitKind::kPage:
      return "Page";
  }
  return "Unit";
}

uint32_t ReadUnit(IoRequest* context, Adapter* adapter, const ImageUnit& unit,
                  std::span<uint8_t> out) {
  switch (unit.kind) {
    case UnitKind::kBlock:
      return FlashReadBlock(context, adapter, unit.block, out);
    case UnitKind::kSector:
      return FlashReadSector(context, adapter, unit.block, unit.sector, out);
    case UnitKind::kPage:
      break;
  }
  // Page reads start at the page boundary, so the bytes before the unit are read too and then
  // dropped. With 256-byte pages, offset 0x110 gives a skip of 16.
  const uint32_t skip = unit.offset % kFlashPageBytes;
  std::vector<uint8_t> page(skip + out.size());
  if (uint32_t code = FlashReadPage(context, adapter, unit.block, unit.sector, unit.page, page)) {
    return code;
  }
  std::copy(page.begin() + skip, page.end(), out.begin());
  return 0;
}

uint32_t WriteUnit(IoRequest* context, Adapter* adapter, const ImageUnit& unit,
                   std::span<const uint8_t> data) {
  switch (unit.kind) {
    case UnitKind::kBlock:
      return FlashWriteBlock(context, adapter, unit.block, data);
    case UnitKind::kSector:
      return FlashWriteSector(context, adapter, unit.block, unit.sector, data);
    case UnitKind::kPage:
      break;
  }
  // Must be set before the call, since FlashWritePage receives no argument that marks the last
  // page.
  context->Flash.FlashLastPage = 1;
  return FlashWritePage(context, adapter, unit.block, unit.sector, unit.page, data);
}

UnitCheck CheckUnit(IoRequest* context, Adapter* adapter, const ImageUnit& unit,
                    std::span<const uint8_t> expected) {
  // The size of expected decides how much is read and compared, so it should match the unit's
  // length.
  std::vector<uint8_t> actual(expected.size());
  if (ReadUnit(context, adapter, unit, actual) != 0) {
    return UnitCheck::kReadFailed;
  }
  return std::equal(actual.begin(), actual.end(), expected.begin()) ? UnitCheck::kSame
                                                                    : UnitCheck::kDiffers;
}

UnitCheck CheckUnitBlank(IoRequest* context, Adapter* adapter, const ImageUnit& unit) {
  const std::vector<uint8_t> erased(unit.length, 0xFF);
  return CheckUnit(context, adapter, unit, erased);
}
