/*
 * Works out which storage media an adapter has, with a file name and size for each, by looking up
 * its IC and its EEPROM and flash parts in the catalogs.
 */
#include "diaglib/sim/media/adapter_media.h"

#include "diaglib/sim/blocks/dash_items.h"
#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/catalog/media_catalog.h"

namespace kvsim {

const char* MediumFileName(Medium medium) {
  switch (medium) {
    case Medium::kEfuse:
      return "efuse.bin";
    case Medium::kEeprom:
      return "eeprom.bin";
    case Medium::kFlash:
      return "flash.bin";
    case Medium::kDash:
      return "dash.bin";
  }
  // Reached only for a value outside the enumerators handled above.
  return "";
}

std::vector<MediumSpec> MediaOf(const AdapterDesc& desc) {
  std::vector<MediumSpec> media;
  // An unknown IC code rules out eFuse and DASH, while EEPROM and flash are still listed because
  // they depend on their own parts.
  const IcModel* ic = FindIc(desc.ic_code);
  if (ic != nullptr && ic->efuse != EfuseAccess::kNone) {
    const size_t size = ic->efuse == EfuseAccess::kByte ? kByteEfuseSize : kDwordEfuseSize;
    media.push_back({Medium::kEfuse, MediumFileName(Medium::kEfuse), size});
  }
  const EepromPart* eeprom = FindEepromPart(desc.eeprom);
  // A catalog part of size 0 counts as having no EEPROM.
  if (eeprom != nullptr && eeprom->size > 0) {
    media.push_back({Medium::kEeprom, MediumFileName(Medium::kEeprom), eeprom->size});
  }
  if (const FlashPart* flash = FindFlashPart(desc.flash)) {
    media.push_back({Medium::kFlash, MediumFileName(Medium::kFlash), flash->Size()});
  }
  if (ic != nullptr && ic->family == Family::k3480) {
    media.push_back({Medium::kDash, MediumFileName(Medium::kDash), kDashStoreSize});
  }
  return media;
}

}  // namespace kvsim
