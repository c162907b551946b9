/*
 * Prints a station directory as text: a headline, the host, then each adapter with its memory
 * images and faults. ShowStation opens the station first as a check and then reads the description
 * for printing. ShowAdapter and ShowMedia dereference the product and IC lookups directly, so they
 * are to be called only after that check. An unusable station makes the call fail, while a missing
 * or bad host profile is just reported in the output and the adapters still follow.
 */
#include "tools/kvsim_show.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/media/adapter_media.h"
#include "diaglib/sim/station/fault_text.h"
#include "diaglib/sim/station/host_profile.h"
#include "diaglib/sim/station/station.h"
#include "diaglib/sim/station/station_files.h"

namespace kvtools {
namespace fs = std::filesystem;
namespace {

// The digits are a minimum width: 0x5AB with 4 gives "05AB", and a larger value prints in full.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

const char* TestMarkText(kvsim::TestMark mark) {
  switch (mark) {
    case kvsim::TestMark::kTested:
      return "production-tested";
    case kvsim::TestMark::kEngineeringSample:
      return "engineering sample";
    case kvsim::TestMark::kUntested:
      return "untested";
    case kvsim::TestMark::kForeignFormat:
      return "untested, eFuse in a foreign format";
  }
  // Reached only by a value outside the enumerators above. Without a default label, compilers can
  // warn when a new enumerator has no text.
  return "";
}

std::string MacWithColons(const std::array<uint8_t, 6>& mac) {
  // Six pairs of digits, five colons and the terminating null make 18.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
                mac[4], mac[5]);
  return text;
}

const char* AcText(int ac_line) {
  // Any number other than 0 and 1 reads as unknown, 255 included.
  return ac_line == 1 ? "online" : ac_line == 0 ? "offline" : "unknown";
}

std::string Lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF, which a plain char may hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The value of `key` in an INF file's text, or "?".
std::string InfValue(const std::string& text, const std::string& key) {
  size_t at = 0;
  // A hit counts only when "=" follows on the same line; otherwise the search goes on behind it.
  // "CatalogFile = kv.cat" gives "kv.cat", and a key with a suffix, such as "CatalogFile.NT =
  // kv.cat", matches too. The comparison is case-sensitive.
  while ((at = text.find(key, at)) != std::string::npos) {
    const size_t eq = text.find('=', at);
    const size_t end = text.find_first_of("\r\n", at);
    // On a last line without a line break end is npos, which is still greater than eq, and substr
    // then stops at the end of the text.
    if (eq != std::string::npos && eq < end) {
      std::string value = text.substr(eq + 1, end - eq - 1);
      // A value of blanks only becomes empty, since erase then gets npos as its length.
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
    at += key.size();
  }
  return "?";
}

void ShowHost(const std::string& dir, std::ostream& out) {
  std::string text;
  std::string error;
  kvsim::HostProfile host;
  // Without a readable profile the registry and INF paths are unknown, so the rest of the host
  // section is left out.
  if (!kvsim::ReadTextFile(kvsim::HostFilePath(dir), &text, &error)) {
    out << "Host: no host profile (" << error << ")\n";
    return;
  }
  if (!kvsim::HostProfileFromText(text, &host, &error)) {
    out << "Host: " << kvsim::HostFilePath(dir) << ": " << error << "\n";
    return;
  }
  out << "Host: Windows " << host.os_version << (host.windows64 ? " (64-bit)" : " (32-bit)")
      << (host.os_query_fails ? ", version query fails" : "") << "\n";
  if (host.power_query_fails) {
    out << "  Power: status query fails\n";
  } else {
    out << "  Power: AC line " << AcText(host.ac_line) << ", battery "
        << (host.battery_percent == 255 ? std::string("unknown")
                                        : std::to_string(host.battery_percent) + "%")
        << "\n";
  }
  const fs::path registry = fs::path(dir) / host.registry;
  if (kvsim::ReadTextFile(registry.string(), &text, &error)) {
    size_t instances = 0;
    // Counts occurrences in the raw text. The quotes in the pattern keep out longer names that
    // merely contain ComponentId, and ++at moves past the current hit.
    for (size_t at = 0; (at = text.find("\"ComponentId\"", at)) != std::string::npos; ++at) {
      ++instances;
    }
    out << "  Registry store: " << host.registry << ", " << instances << " driver instance(s)\n";
  } else {
    out << "  Registry store: " << host.registry << " (missing)\n";
  }
  std::error_code ec;
  const fs::path inf_dir = fs::path(dir) / host.windows_dir / "INF";
  std::vector<std::string> infs;
  // With the error code, a missing INF directory gives an empty loop instead of an exception, and
  // the output says "none".
  for (const auto& entry : fs::directory_iterator(inf_dir, ec)) {
    const std::string name = Lower(entry.path().filename().string());
    // Takes names like "OEM3.INF" in any case, since name is lowered for the test while the line
    // shows the original spelling. The size test keeps the subtraction from wrapping around. A
    // file that can't be read is left out.
    if (name.rfind("oem", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".inf" &&
        kvsim::ReadTextFile(entry.path().string(), &text, &error)) {
      infs.push_back("  Driver package: " + host.windows_dir + "/INF/" +
                     entry.path().filename().string() + " (" + InfValue(text, "CatalogFile") +
                     ", " + InfValue(text, "DriverVer") + ")\n");
    }
  }
  // Directory order is unspecified, so sorting keeps the output stable. It compares text, which
  // puts oem10.inf before oem2.inf.
  std::sort(infs.begin(), infs.end());
  if (infs.empty()) {
    out << "  Driver packages: none\n";
  }
  for (const std::string& line : infs) {
    out << line;
  }
}

void ShowMedia(const kvsim::AdapterDesc& d, size_t index, std::ostream& out) {
  const std::vector<kvsim::MediumSpec> media = kvsim::MediaOf(d);
  // Prints the first medium of the wanted kind, or "none" when the adapter has no such medium. The
  // caller's part goes right before the path, so it has to bring its own ", " at the end.
  auto line = [&](kvsim::Medium medium, const char* label, const std::string& part) {
    for (const kvsim::MediumSpec& m : media) {
      if (m.medium == medium) {
        out << "  " << label << ": " << part << "adapters/" << index << "/" << m.file_name << ", "
            << m.size << " bytes\n";
        return;
      }
    }
    out << "  " << label << ": none\n";
  };
  const kvsim::IcModel* ic = kvsim::FindIc(d.ic_code);
  line(kvsim::Medium::kEfuse, "eFuse",
       ic->efuse == kvsim::EfuseAccess::kDword ? "DWORD access, " : "byte access, ");
  line(kvsim::Medium::kEeprom, "EEPROM", d.eeprom + ", ");
  line(kvsim::Medium::kFlash, "Flash", d.flash + ", ");
  // Adapters of other families get no DASH line at all, not even "none".
  if (ic->family == kvsim::Family::k3480) {
    line(kvsim::Medium::kDash, "DASH items", "");
  }
}

void ShowAdapter(const kvsim::AdapterDesc& d, size_t index, std::ostream& out) {
  const kvsim::ProductModel* product = kvsim::ProductByIndex(d.product);
  out << "Adapter " << index << ": " << kvsim::CompactName(*product) << " (product " << d.product
      << "), IC code " << d.ic_code << ", packaging " << d.packaging << ", "
      << TestMarkText(d.test_mark) << "\n";
  out << "  USB: VID " << Hex(d.vid, 4) << ", PID " << Hex(d.pid, 4) << ", bcdDevice "
      << Hex(d.bcd_device, 4) << ", hub " << d.hub << ", port " << d.port << ", device kind "
      << d.device_kind << "\n";
  out << "  MAC " << MacWithColons(d.mac) << ", lot code " << d.lot_code << ", LAN cable "
      << (d.cable_plugged ? "plugged" : "unplugged") << "\n";
  // The driver version is optional; an empty one shows as "unreadable", not as zeros.
  out << "  Driver version "
      << (d.driver_version ? Hex(*d.driver_version, 8) : std::string("unreadable"))
      << ", transfers up to " << d.max_transfer << " bytes\n";
  out << "  Description: " << d.description << "\n";
  out << "  Device path: " << d.device_path << "\n";
  out << "  Instance ID: " << d.instance_id << "\n";
  ShowMedia(d, index, out);
  if (d.faults.empty()) {
    out << "  Faults: none\n";
  }
  for (const kvsim::FaultDesc& fault : d.faults) {
    out << "  Fault: " << kvsim::FaultSpecText(fault) << "\n";
  }
}

}  // namespace

bool ShowStation(const std::string& dir, std::ostream& out, std::string* error) {
  // Opening the station checks the description and every image as the library would.
  if (kvsim::Station::Open(dir, error) == nullptr) {
    return false;
  }
  kvsim::StationDesc desc;
  if (!kvsim::ReadStationDesc(dir, &desc, error)) {
    return false;
  }
  out << "Station " << dir << ": " << desc.adapters.size() << " adapter(s)\n";
  ShowHost(dir, out);
  // The position in the list is the number shown for the adapter and also the directory name in
  // ShowMedia's "adapters/" paths.
  for (size_t i = 0; i < desc.adapters.size(); ++i) {
    ShowAdapter(desc.adapters[i], i, out);
  }
  return true;
}

}  // namespace kvtools
