/*
 * Checks adapter descriptions and returns the first problem found as text, or an empty string when
 * there is none. ValidateStation runs ValidateAdapter on each adapter and then compares it with
 * the earlier ones; ValidateAdapter checks chip and parts, then host facts, then faults. Later
 * checks rely on earlier ones having passed, so their order matters. Each level puts its own place
 * in front of the message, giving for example "adapters[2].faults[0]: ...".
 */
#include "diaglib/sim/station/adapter_rules.h"

#include <set>
#include <utility>

#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/catalog/media_catalog.h"
#include "diaglib/sim/media/adapter_media.h"
#include "kvldiag.h"

namespace kvsim {
namespace {

// Accepts space to tilde. Bytes of 0x80 and above fail whether char is signed (negative, so below
// 0x20) or unsigned (above 0x7E). Empty text passes, so callers that need content test for it
// themselves.
bool PrintableAscii(const std::string& text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) {
      return false;
    }
  }
  return true;
}

std::string ValidateChip(const AdapterDesc& desc, const ProductModel& product) {
  const std::string name = CompactName(product);
  if (!HasIcCode(product, desc.ic_code)) {
    return "ic_code: " + name + " has no IC code " + std::to_string(desc.ic_code);
  }
  // Must follow the HasIcCode check, because `ic` is used below without a null test.
  const IcModel* ic = FindIc(desc.ic_code);
  // The packaging has to be offered by the product and also be one the IC revision supports.
  if (!HasPackaging(product, desc.packaging) || !PackagingBits(ic->packaging, desc.packaging)) {
    return "packaging: " + name + " has no packaging version " + std::to_string(desc.packaging);
  }
  const EepromPart* eeprom = FindEepromPart(desc.eeprom);
  if (eeprom == nullptr) {
    return "eeprom: unknown EEPROM type \"" + desc.eeprom + "\"";
  }
  // A part whose bus is kNone needs no pins, so it is accepted for every product.
  if (eeprom->bus != EepromBus::kNone && !product.eeprom_pins) {
    return "eeprom: " + name + " has no EEPROM interface";
  }
  if (desc.flash != "none") {
    if (FindFlashPart(desc.flash) == nullptr) {
      return "flash: unknown flash ID \"" + desc.flash + "\"";
    }
    if (!product.flash_pins) {
      return "flash: " + name + " has no flash interface";
    }
  }
  return {};
}

std::string ValidateHostFacts(const AdapterDesc& desc) {
  // The length must stay below the constant, so the longest path is one character shorter than
  // KVL_DEVICE_PATH_CHARS.
  if (desc.device_path.empty() || desc.device_path.size() >= KVL_DEVICE_PATH_CHARS ||
      !PrintableAscii(desc.device_path)) {
    return "device_path: must be 1 to 199 printable ASCII characters";
  }
  if (desc.instance_id.empty() || desc.instance_id.size() >= KVL_INSTANCE_ID_CHARS ||
      !PrintableAscii(desc.instance_id)) {
    return "instance_id: must be 1 to " + std::to_string(KVL_INSTANCE_ID_CHARS - 1) +
           " printable ASCII characters";
  }
  // Unlike the path and the instance ID, the description may be empty.
  if (desc.description.size() >= KVL_DESCRIPTION_CHARS || !PrintableAscii(desc.description)) {
    return "description: must be at most 199 printable ASCII characters";
  }
  if (desc.lot_code.size() != 6 || !PrintableAscii(desc.lot_code)) {
    return "lot_code: must be 6 printable ASCII characters";
  }
  if (desc.max_transfer == 0 || desc.max_transfer > KVL_REG_DATA_SIZE) {
    return "max_transfer: must be 1 to 4096";
  }
  return {};
}

// An unburnable eFuse range names bytes of this chip's array; without pos= it covers them all.
std::string ValidateEfuseFault(const AdapterDesc& desc, const FaultDesc& fault) {
  if (fault.kind != FaultKind::kEfuseUnburnable) {
    return {};
  }
  const IcModel* ic = FindIc(desc.ic_code);
  if (ic == nullptr || ic->efuse == EfuseAccess::kNone) {
    return "the chip has no eFuse";
  }
  const size_t size = ic->efuse == EfuseAccess::kByte ? kByteEfuseSize : kDwordEfuseSize;
  // The range 0 to 0xFFFF stands for the whole array and is exempt from the size test. Otherwise a
  // 256-byte array accepts a last position of 0xFF and rejects 0x100. `first` needs no test here,
  // as ValidateFault has already made sure it is not above `last`.
  const bool wholeArray = fault.first == 0 && fault.last == 0xFFFF;
  if (!wholeArray && fault.last >= size) {
    return "pos: the chip's eFuse array holds positions 0 to " + std::to_string(size - 1);
  }
  return {};
}

}  // namespace

// Checks what can be judged from the fault alone; limits that depend on the chip are left to
// ValidateEfuseFault.
std::string ValidateFault(const FaultDesc& fault) {
  if (fault.first > fault.last) {
    return "first address above last address";
  }
  if (fault.at == 0) {
    return "\"at\" counts from 1";
  }
  // Written as a negated range so that NaN, which fails every comparison, is rejected too.
  if (!(fault.probability >= 0.0 && fault.probability <= 1.0)) {
    return "probability must lie between 0 and 1";
  }
  if ((fault.kind == FaultKind::kEfuseUnburnable || fault.kind == FaultKind::kEfuseWeak) &&
      fault.bits == 0) {
    return "unburnable bits must not be 0";
  }
  const bool eeprom_word =
      fault.kind == FaultKind::kEepromWrong || fault.kind == FaultKind::kEepromLost;
  // Testing `last` is enough, since `first` is known to be no larger.
  if (eeprom_word && fault.last > kEepromLastWord) {
    return "EEPROM words go up to FF";
  }
  if (fault.kind == FaultKind::kEepromWrong && fault.flip == 0) {
    return "inverted bits must not be 0";
  }
  return {};
}

std::string ValidateAdapter(const AdapterDesc& desc) {
  // Looked up first because ValidateChip needs the product model.
  const ProductModel* product = ProductByIndex(desc.product);
  if (product == nullptr) {
    return "chip: unknown product model " + std::to_string(desc.product);
  }
  if (std::string error = ValidateChip(desc, *product); !error.empty()) {
    return error;
  }
  if (std::string error = ValidateHostFacts(desc); !error.empty()) {
    return error;
  }
  for (size_t i = 0; i < desc.faults.size(); ++i) {
    std::string error = ValidateFault(desc.faults[i]);
    // The chip-dependent check runs only on a fault that is sound in itself, and must not replace
    // an earlier error.
    if (error.empty()) {
      error = ValidateEfuseFault(desc, desc.faults[i]);
    }
    if (!error.empty()) {
      return "faults[" + std::to_string(i) + "]: " + error;
    }
  }
  return {};
}

std::string ValidateStation(const StationDesc& station) {
  if (station.adapters.size() > KVL_MAX_DEVICES) {
    return "adapters: at most " + std::to_string(KVL_MAX_DEVICES) + " adapters";
  }
  // Values seen so far. insert reports false in `second` for a repeat, so the later adapter of a
  // pair is the one named in the error.
  std::set<std::string> paths;
  std::set<std::string> instances;
  std::set<std::pair<uint16_t, uint16_t>> positions;
  for (size_t i = 0; i < station.adapters.size(); ++i) {
    const AdapterDesc& desc = station.adapters[i];
    const std::string where = "adapters[" + std::to_string(i) + "].";
    if (std::string error = ValidateAdapter(desc); !error.empty()) {
      return where + error;
    }
    if (!paths.insert(desc.device_path).second) {
      return where + "device_path: another adapter has the same device path";
    }
    if (!instances.insert(desc.instance_id).second) {
      return where + "instance_id: another adapter has the same instance ID";
    }
    // 0xFFFF in both is a position the driver could not learn; several adapters may share it.
    const bool unknown = desc.hub == 0xFFFF && desc.port == 0xFFFF;
    // Unknown positions are neither compared nor recorded. One 0xFFFF alone does not count as
    // unknown: hub 0xFFFF with port 3 must still be unique.
    if (!unknown && !positions.insert({desc.hub, desc.port}).second) {
      return where + "port: another adapter sits at hub " + std::to_string(desc.hub) + " port " +
             std::to_string(desc.port);
    }
  }
  return {};
}

}  // namespace kvsim
