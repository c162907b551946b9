// station.json: the station's adapter descriptions as JSON. Reading checks every field and
// reports the first problem as "<field>: <problem>"; keys left out take the defaults of
// DefaultAdapter, except "chip", which every adapter names.
#ifndef KVSIM_STATION_STATION_JSON_H
#define KVSIM_STATION_STATION_JSON_H

#include <string>
#include <string_view>

#include "diaglib/sim/desc/adapter_desc.h"

namespace kvsim {

inline constexpr int kStationFormat = 1;

std::string StationToText(const StationDesc& station);
// False with `error` set when the text is not a valid station description.
bool StationFromText(std::string_view text, StationDesc* station, std::string* error);

}  // namespace kvsim

#endif  // KVSIM_STATION_STATION_JSON_H
