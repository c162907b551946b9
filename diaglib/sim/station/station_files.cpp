/*
 * Lays a station out on disk and reads or replaces its description. A new station is populated in
 * a temporary directory beside its target and moved into place as a whole, so a half-made one
 * never appears under the final name. Single files follow the same pattern through
 * WriteFileAtomically. Descriptions are validated before anything is written, and replacing one
 * also takes the station's lock.
 */
#include "diaglib/sim/station/station_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "diaglib/sim/blocks/efuse_audit.h"
#include "diaglib/sim/media/factory_content.h"
#include "diaglib/sim/media/host_files.h"
#include "diaglib/sim/station/adapter_rules.h"
#include "diaglib/sim/station/station_json.h"

namespace kvsim {
namespace fs = std::filesystem;
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  return (fs::path(dir) / name).string();
}

std::string UniqueSuffix() {
  return UniqueFileSuffix();
}

// A directory that already exists counts as success.
bool MakeDirectories(const std::string& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    *error = dir + ": cannot create the directory: " + ec.message();
    return false;
  }
  return true;
}

// Stops at the first failure and leaves the images already written; CreateStation removes them
// with the temporary directory.
bool WriteImages(const std::string& dir, size_t index, const AdapterDesc& adapter,
                 std::string* error) {
  if (!MakeDirectories(Join(dir, "adapters/" + std::to_string(index)), error)) {
    return false;
  }
  for (const MediumSpec& medium : MediaOf(adapter)) {
    const std::string path = ImagePath(dir, index, medium.medium);
    if (!Image::WriteFile(path, FactoryContent(adapter, medium), error)) {
      *error = path + ": " + *error;
      return false;
    }
  }
  return true;
}

bool WriteHostFiles(const std::string& dir, const StationSetup& setup, std::string* error) {
  if (!WriteFileAtomically(HostFilePath(dir), HostProfileToText(setup.host), error)) {
    return false;
  }
  if (setup.registry) {
    std::vector<RegistryInstance> instances;
    for (size_t i = 0; i < setup.station.adapters.size(); ++i) {
      // Adapters beyond the end of the list get "0": three adapters with the list {"1"} get "1",
      // "0", "0". An empty string in the list is kept, and RegistryText then leaves the value out.
      const std::string suspend =
          i < setup.selective_suspend.size() ? setup.selective_suspend[i] : "0";
      instances.push_back({ComponentId(setup.station.adapters[i]), suspend});
    }
    const std::string path = Join(dir, setup.host.registry);
    // The registry name may contain directories of its own, so they are made before the file.
    if (!MakeDirectories(fs::path(path).parent_path().string(), error) ||
        !WriteFileAtomically(path, RegistryText(instances), error)) {
      return false;
    }
  }
  // The INF directory is made even when there are no packages to put in it.
  const std::string inf_dir = Join(Join(dir, setup.host.windows_dir), "INF");
  if (!MakeDirectories(inf_dir, error)) {
    return false;
  }
  for (size_t i = 0; i < setup.inf_packages.size(); ++i) {
    const std::string path = Join(inf_dir, "oem" + std::to_string(i) + ".inf");
    if (!WriteFileAtomically(path, InfText(setup.inf_packages[i]), error)) {
      return false;
    }
  }
  return true;
}

// Restart counters are not written here: RestartCounter::MapFile makes each one when the station
// is first opened.
bool PopulateStation(const std::string& dir, const StationSetup& setup, std::string* error) {
  if (!WriteFileAtomically(StationFilePath(dir), StationToText(setup.station), error) ||
      !WriteHostFiles(dir, setup, error)) {
    return false;
  }
  for (size_t i = 0; i < setup.station.adapters.size(); ++i) {
    if (!WriteImages(dir, i, setup.station.adapters[i], error)) {
      return false;
    }
  }
  return true;
}

// An exclusive lock on <dir>/station.lock for the object's life.
class StationLock : public ExclusiveFileLock {
 public:
  // The lock has a file of its own because replacing the description puts a different file under
  // that name.
  explicit StationLock(const std::string& dir) : ExclusiveFileLock(Join(dir, "station.lock")) {}
};

}  // namespace

std::string StationFilePath(const std::string& dir) {
  return Join(dir, kStationFileName);
}
std::string HostFilePath(const std::string& dir) {
  return Join(dir, kHostFileName);
}

std::string ImagePath(const std::string& dir, size_t adapter, Medium medium) {
  return Join(dir, "adapters/" + std::to_string(adapter) + "/" + MediumFileName(medium));
}

std::string EfuseAuditPath(const std::string& dir, size_t adapter) {
  return Join(dir, "adapters/" + std::to_string(adapter) + "/" + kEfuseAuditFile);
}

bool ReadTextFile(const std::string& path, std::string* content, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot read: " + std::strerror(errno);
    return false;
  }
  std::ostringstream text;
  // An empty file sets the fail bit of `text`, not checked here, and so reads as an empty string
  // with success.
  text << in.rdbuf();
  *content = text.str();
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string* error) {
  // The suffix is added to the full path, which keeps the temporary file in the target's directory
  // and spares the move from crossing file systems.
  const std::string temporary = path + UniqueSuffix();
  const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
  if (!Image::WriteFile(temporary, std::span(bytes, content.size()), error)) {
    *error = path + ": " + *error;
    RemoveFileQuietly(temporary);
    return false;
  }
  // MoveIntoPlace wants somewhere to report this; here every failure is handled alike.
  bool exists = false;
  if (!MoveIntoPlace(temporary, path, &exists, error)) {
    *error = path + ": cannot replace the file: " + *error;
    RemoveFileQuietly(temporary);
    return false;
  }
  return true;
}

bool CreateStation(const std::string& dir, const StationSetup& setup, std::string* error) {
  std::error_code ec;
  if (fs::exists(dir, ec)) {
    *error = dir + ": already exists";
    return false;
  }
  if (std::string problem = ValidateStation(setup.station); !problem.empty()) {
    *error = "station description: " + problem;
    return false;
  }
  fs::path target = fs::path(dir).lexically_normal();
  // "a/st/" has no file name after its last slash. Without this step the suffix would name an
  // entry inside a/st rather than a sibling of it.
  if (target.has_filename() == false) {
    target = target.parent_path();
  }
  const std::string temporary = target.string() + UniqueSuffix();
  // PopulateStation runs only once the directory exists, and the move below only once everything
  // is written.
  bool ok = MakeDirectories(temporary, error) && PopulateStation(temporary, setup, error);
  bool exists = false;
  // The target was absent at the first check but may have been made since; `exists` tells that
  // case from other failures.
  if (ok && !MoveIntoPlace(temporary, target.string(), &exists, error)) {
    *error = dir + (exists ? std::string(": already exists")
                           : ": cannot move the new station into place: " + *error);
    ok = false;
  }
  if (!ok) {
    // Uses `ec` so that a failed cleanup neither throws nor replaces the message already in
    // `error`.
    fs::remove_all(temporary, ec);
  }
  return ok;
}

bool ReadStationDesc(const std::string& dir, StationDesc* station, std::string* error) {
  const std::string path = StationFilePath(dir);
  std::string text;
  if (!ReadTextFile(path, &text, error)) {
    return false;
  }
  if (!StationFromText(text, station, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool ReplaceStationDesc(const std::string& dir, const StationDesc& station, std::string* error) {
  if (std::string problem = ValidateStation(station); !problem.empty()) {
    *error = StationFilePath(dir) + ": " + problem;
    return false;
  }
  // Held until the function returns, and so across the write below.
  StationLock lock(dir);
  if (!lock.locked()) {
    *error = Join(dir, "station.lock") + ": cannot lock the station: " + lock.error();
    return false;
  }
  return WriteFileAtomically(StationFilePath(dir), StationToText(station), error);
}

}  // namespace kvsim
