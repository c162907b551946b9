// An adapter SPEC as kvsim takes it: comma-separated key=value pairs, for example
// "chip=KVL3330AM,hub=1,port=3". Keys left out take the defaults of DefaultAdapter.
#ifndef KVSIM_STATION_ADAPTER_TEXT_H
#define KVSIM_STATION_ADAPTER_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

#include "diaglib/sim/desc/adapter_desc.h"

namespace kvsim {

struct AdapterSetup {
  AdapterDesc desc;
  std::string selective_suspend = "0";  // its driver instance's value; empty for none
  bool position_given = false;          // hub= or port= was given
};

// False with `error` saying what is wrong when `spec` is not a valid SPEC; `ordinal` is the
// adapter's place in the station.
bool ParseAdapterSpec(std::string_view spec, size_t ordinal, AdapterSetup* setup,
                      std::string* error);

// The valid keys with their values, and the chip names, for a user who got a SPEC wrong.
std::string AdapterSpecHelp();

}  // namespace kvsim

#endif  // KVSIM_STATION_ADAPTER_TEXT_H
