// A station directory on disk:
//   station.json           the adapter descriptions (replaced atomically)
//   host.json              the host profile
//   registry.reg           the registry store (the path host.json names)
//   windows/INF/oem*.inf   the installed driver packages (the directory host.json names)
//   adapters/<n>/*.bin     the raw images of adapter n (eeprom, efuse, flash, dash)
//   adapters/<n>/efuse-violations.log   eFuse program commands the silicon would refuse
#ifndef KVSIM_STATION_STATION_FILES_H
#define KVSIM_STATION_STATION_FILES_H

#include <string>

#include "diaglib/sim/desc/adapter_desc.h"
#include "diaglib/sim/media/adapter_media.h"
#include "diaglib/sim/station/station_setup.h"

namespace kvsim {

inline constexpr const char* kStationFileName = "station.json";
inline constexpr const char* kHostFileName = "host.json";

std::string StationFilePath(const std::string& dir);
std::string HostFilePath(const std::string& dir);
std::string ImagePath(const std::string& dir, size_t adapter, Medium medium);
// The eFuse controller's audit log of adapter n (see EfuseAudit).
std::string EfuseAuditPath(const std::string& dir, size_t adapter);

// Builds the whole station in a temporary directory beside `dir` and renames it into place, so
// `dir` either appears complete or not at all. Fails when `dir` exists.
bool CreateStation(const std::string& dir, const StationSetup& setup, std::string* error);

// Reads and checks station.json; errors name the file.
bool ReadStationDesc(const std::string& dir, StationDesc* station, std::string* error);

// Replaces station.json through a temporary file and a rename, under the station's lock file,
// so readers see the old or the new description, never a part.
bool ReplaceStationDesc(const std::string& dir, const StationDesc& station, std::string* error);

// Writes `content` to `path` through a temporary file in the same directory and a rename.
bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error);

bool ReadTextFile(const std::string& path, std::string* content, std::string* error);

}  // namespace kvsim

#endif  // KVSIM_STATION_STATION_FILES_H
