// The rules a valid adapter description keeps: a known product model with one of its IC codes
// and packagings, parts the package can carry, and host facts that fit the library's records.
#ifndef KVSIM_STATION_ADAPTER_RULES_H
#define KVSIM_STATION_ADAPTER_RULES_H

#include <string>

#include "diaglib/sim/desc/adapter_desc.h"

namespace kvsim {

// Empty when `desc` is valid, else "<field>: <problem>" with the station.json key as field.
std::string ValidateAdapter(const AdapterDesc& desc);
std::string ValidateFault(const FaultDesc& fault);
// Also checks what adapters must not share (device paths, instance IDs) and the table size.
std::string ValidateStation(const StationDesc& station);

}  // namespace kvsim

#endif  // KVSIM_STATION_ADAPTER_RULES_H
