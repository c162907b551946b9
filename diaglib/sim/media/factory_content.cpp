/*
 * Builds the bytes a new adapter's storage starts with. FactoryContent picks the builder by
 * medium: the eFuse and the DASH store get real content, while EEPROM and flash come out as 0xFF
 * bytes of the requested size. Content depends only on the adapter description, so the same
 * description gives the same bytes again. FactoryCalibrationBytes is shared between the eFuse
 * builder and outside callers, which keeps both in step on where calibration ends.
 */
#include "diaglib/sim/media/factory_content.h"

#include <cstring>
#include <string_view>

#include "diaglib/sim/blocks/dash_items.h"
#include "diaglib/sim/catalog/chip_catalog.h"

namespace kvsim {
namespace {

constexpr std::string_view kDashProductName = "Korvane DASH GbE LAN";
constexpr uint32_t kDashFirmware[5] = {1, 2, 0, 7, 20190318};  // four parts, build date

bool HasMarker(const AdapterDesc& desc) {
  return desc.test_mark == TestMark::kTested || desc.test_mark == TestMark::kEngineeringSample;
}

// Stores the low byte first: 20190318 is 0x0134146E and goes out as 6E 14 34 01. The four bytes
// from `at` must already exist in `out`.
void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) {
    out[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

std::vector<uint8_t> FactoryEfuse(const AdapterDesc& desc, size_t size) {
  std::vector<uint8_t> fuses(size, 0xFF);
  const size_t calibration = FactoryCalibrationBytes(desc);
  for (size_t i = 0; i < calibration; ++i) {
    // The values stay within 0x10 to 0xEF, so a calibration byte never looks like a blank 0xFF.
    // With a last MAC byte of 1, bytes 0, 1 and 8 become 0x11, 0x2E and 0x19.
    fuses[i] = static_cast<uint8_t>(0x10 + (i * 29 + desc.mac[5]) % 0xE0);
  }
  if (HasMarker(desc)) {
    // Any size other than 256 is taken as the DWORD layout. The record starts at 0xC8 in the byte
    // layout and at 0x250 in the DWORD one.
    const size_t at = size == kByteEfuseSize ? kByteEfuseInternalStart : kDwordEfuseInternalStart;
    const uint8_t mark =
        desc.test_mark == TestMark::kTested ? kTestMarkerTested : kTestMarkerEngineeringSample;
    const uint8_t record[4] = {0x20, kTestMarkerRegister >> 8, kTestMarkerRegister & 0xFF, mark};
    std::memcpy(&fuses[at], record, sizeof record);
  }
  return fuses;
}

std::vector<uint8_t> FactoryDashStore(const AdapterDesc& desc) {
  std::vector<uint8_t> store(kDashStoreSize, 0);
  // The index must be one that FindDashItem knows, as its result is used directly.
  auto slot = [](uint16_t index) { return FindDashItem(index)->offset; };
  for (size_t i = 0; i < 5; ++i) {
    PutLe32(store, slot(kDashFirmwareVersion) + 4 * i, kDashFirmware[i]);
  }
  std::memcpy(&store[slot(kDashNodeId)], desc.mac.data(), desc.mac.size());
  store[slot(kDashVid)] = static_cast<uint8_t>(desc.vid);
  store[slot(kDashVid) + 1] = static_cast<uint8_t>(desc.vid >> 8);
  store[slot(kDashPid)] = static_cast<uint8_t>(desc.pid);
  store[slot(kDashPid) + 1] = static_cast<uint8_t>(desc.pid >> 8);
  // A USB string descriptor: length, type 3, UTF-16LE characters.
  const uint32_t product = slot(kDashProduct);
  // The length counts the two header bytes and two bytes per character: 20 characters give 42.
  store[product] = static_cast<uint8_t>(2 * kDashProductName.size() + 2);
  store[product + 1] = 0x03;
  for (size_t i = 0; i < kDashProductName.size(); ++i) {
    // Only the low byte of each UTF-16 unit is written; the high byte is still 0 from the store's
    // initial fill.
    store[product + 2 + 2 * i] = static_cast<uint8_t>(kDashProductName[i]);
  }
  return store;
}

}  // namespace

size_t FactoryCalibrationBytes(const AdapterDesc& desc) {
  if (desc.ic_code == 5 && HasMarker(desc)) {
    return 32;
  }
  // Unlike IC code 5, an engineering sample of this code gets no calibration bytes.
  if (desc.ic_code == 10 && desc.test_mark == TestMark::kTested) {
    return 48;
  }
  return 0;
}

std::vector<uint8_t> FactoryContent(const AdapterDesc& desc, const MediumSpec& medium) {
  switch (medium.medium) {
    case Medium::kEfuse:
      return FactoryEfuse(desc, medium.size);
    case Medium::kDash:
      // This store is sized by kDashStoreSize and not by medium.size.
      return FactoryDashStore(desc);
    case Medium::kEeprom:
    case Medium::kFlash:
      break;
  }
  return std::vector<uint8_t>(medium.size, 0xFF);
}

}  // namespace kvsim
