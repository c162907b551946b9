// What an adapter of a station is when its description leaves something out: the product
// model's default revision, packaging and parts, a MAC address and USB position by its place in
// the station, the vendor's IDs, and a driver new enough for every chip.
#ifndef KVSIM_STATION_ADAPTER_DEFAULTS_H
#define KVSIM_STATION_ADAPTER_DEFAULTS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/desc/adapter_desc.h"

namespace kvsim {

// A driver version above every minimum the tool checks for.
inline constexpr uint32_t kDefaultDriverVersion = 0x000A0032;

// `ordinal` is the adapter's place in the station, from 0.
AdapterDesc DefaultAdapter(const ProductModel& product, size_t ordinal);

// The PnP device path and instance ID an adapter with this VID, PID and MAC gets.
std::string DefaultDevicePath(const AdapterDesc& desc);
std::string DefaultInstanceId(const AdapterDesc& desc);

}  // namespace kvsim

#endif  // KVSIM_STATION_ADAPTER_DEFAULTS_H
