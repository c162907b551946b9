// What a station says about one emulated adapter: the silicon, the parts beside it, and the host
// facts the library reports for it. Stored in station.json.
#ifndef KVSIM_DESC_ADAPTER_DESC_H
#define KVSIM_DESC_ADAPTER_DESC_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diaglib/sim/desc/fault_desc.h"

namespace kvsim {

// What production test left in the chip's internal eFuse area.
enum class TestMark : uint8_t {
  kTested,             // the production-test marker: a tested chip
  kEngineeringSample,  // the engineering-sample marker
  kUntested,           // no marker, default format
  kForeignFormat,      // no marker, programmed in another format (marker bits read 0)
};

struct AdapterDesc {
  int product = 7;  // product model number of the identification tables
  int ic_code = 7;
  int packaging = 4;
  TestMark test_mark = TestMark::kTested;
  std::string eeprom = "none";  // an EEPROM part name
  std::string flash = "none";   // a flash ID of the device table, or "none"

  uint16_t hub = 1;
  uint16_t port = 1;
  std::array<uint8_t, 6> mac{};
  uint16_t vid = 0;
  uint16_t pid = 0;
  uint16_t bcd_device = 0;
  std::optional<uint32_t> driver_version;  // empty: the driver version query fails
  uint16_t device_kind = 2;
  uint16_t max_transfer = 4096;  // the driver refuses longer transfers
  bool cable_plugged = false;
  std::string device_path;
  std::string instance_id;  // PnP device instance ID
  std::string description;
  std::string lot_code;  // six characters

  std::vector<FaultDesc> faults;

  bool operator==(const AdapterDesc&) const = default;
};

struct StationDesc {
  std::vector<AdapterDesc> adapters;
  bool operator==(const StationDesc&) const = default;
};

}  // namespace kvsim

#endif  // KVSIM_DESC_ADAPTER_DESC_H
