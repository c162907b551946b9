/*
 * Fills in a complete adapter description from a product model and a place in the station. The
 * place gives the port, the end of the MAC address and the lot code, which keeps neighbouring
 * adapters distinct. The device path and instance ID are text built from VID, PID and MAC, so a
 * caller that changes one of those must build both again.
 */
#include "diaglib/sim/station/adapter_defaults.h"

#include <cstdio>

namespace kvsim {
namespace {

// The device interface class of network adapters, which the driver registers its paths under.
constexpr const char* kNetInterfaceClass = "{ad498944-762f-11d0-8dcb-00c04fc3358c}";

std::string MacDigits(const AdapterDesc& desc, bool upper) {
  // Twelve digits and the terminating NUL.
  char text[13];
  const char* format = upper ? "%02X%02X%02X%02X%02X%02X" : "%02x%02x%02x%02x%02x%02x";
  std::snprintf(text, sizeof text, format, desc.mac[0], desc.mac[1], desc.mac[2], desc.mac[3],
                desc.mac[4], desc.mac[5]);
  return text;
}

}  // namespace

AdapterDesc DefaultAdapter(const ProductModel& product, size_t ordinal) {
  AdapterDesc desc;
  const IcModel* ic = FindIc(product.default_ic);
  desc.product = product.index;
  desc.ic_code = product.default_ic;
  desc.packaging = product.default_packaging;
  desc.test_mark = TestMark::kTested;
  desc.eeprom = "none";
  desc.flash = product.default_flash != nullptr ? product.default_flash : "none";
  // Place 0 becomes number 1. Place 299 becomes 300, or 0x012C, so its MAC ends in 01 2C.
  const auto number = static_cast<uint16_t>(ordinal + 1);
  desc.hub = 1;
  desc.port = number;
  // A locally administered prefix: emulated adapters never pose as a real vendor's hardware.
  desc.mac = {
      0x02, 0xCB, 0x5E, 0x00, static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
  desc.vid = kVendorUsbId;
  desc.pid = product.pid;
  desc.bcd_device = ic != nullptr ? ic->bcd_device : 0;
  desc.driver_version = kDefaultDriverVersion;
  desc.device_kind = 2;
  desc.max_transfer = 4096;
  desc.cable_plugged = false;
  desc.description = FamilyDescription(product.family);
  char lot[8];
  // The modulo keeps the code at six characters, the length ValidateAdapter demands: 12345 gives
  // KV2345.
  std::snprintf(lot, sizeof lot, "KV%04u", static_cast<unsigned>(number % 10000));
  desc.lot_code = lot;
  // These two come last because they read the vid, pid and mac set above.
  desc.device_path = DefaultDevicePath(desc);
  desc.instance_id = DefaultInstanceId(desc);
  return desc;
}

std::string DefaultDevicePath(const AdapterDesc& desc) {
  char ids[32];
  std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", desc.vid, desc.pid);
  return std::string("\\\\?\\usb#") + ids + "#" + MacDigits(desc, false) + "#" + kNetInterfaceClass;
}

std::string DefaultInstanceId(const AdapterDesc& desc) {
  char ids[32];
  std::snprintf(ids, sizeof ids, "VID_%04X&PID_%04X", desc.vid, desc.pid);
  return std::string("USB\\") + ids + "\\" + MacDigits(desc, true);
}

}  // namespace kvsim
