// Map files: the node ID or eFuse image a /w run takes from one (GetInfoFromMap) and the EEPROM
// load from one. The first byte picks the chip (bits 0-2), the target (bit 3: eFuse), /mapmac
// (bit 4), content checks off (bit 5) and the EEPROM size (bits 6-7); the rest is the file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/targets/chip_context.h"
#include "fuzz/targets/fuzz_support.h"
#include "patch/autoload/content_files.h"
#include "patch/autoload/mac_sources.h"
#include "patch/base/command_codes.h"
#include "patch/base/result_codes.h"

namespace {

constexpr std::array<uint32_t, 4> kEepromSizes{128, 256, 512, 64};

void LoadEeprom(IoRequest& context, Adapter* adapter, uint8_t flags, const std::string& path) {
  context.Eeprom.EepromSize = kEepromSizes[flags >> 6];
  context.Eeprom.EepromLimit = context.Eeprom.EepromSize - 6;
  bool written = false;
  const uint32_t result =
      LoadEepromFromMap(&context, adapter, path.c_str(), [&](uint8_t word, uint16_t) -> uint32_t {
        fuzz::Require(word < context.Eeprom.EepromSize / 2, "words written lie in the EEPROM");
        written = true;
        return 0;
      });
  fuzz::Require(result == 0 || !written, "a refused map writes nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  static fuzz::ScratchFile file("chip.map");
  const uint8_t flags = data[0];
  const uint32_t target = (flags & 0x08) != 0 ? PG_TARGET_EFUSE : PG_TARGET_EEPROM;
  IoRequest& context = fuzz::RunContext();
  Adapter* adapter = fuzz::UseChip(context, flags, CMD_WRITE, target);
  fuzz::Require(adapter != nullptr, "every chip of the table has a profile");
  const std::string path = file.Write(data + 1, size - 1).string();
  context.MapFileName = path.c_str();
  context.Flags.MacFromMap = (flags & 0x10) != 0 ? 1 : 0;
  context.Flags.NoCheckContent = (flags & 0x20) != 0 ? 1 : 0;

  const std::array<uint8_t, 6> marker{0x3A, 0x7E, 0x00, 0x00, 0x00, 0x5A};
  context.Values.NodeId = marker;
  context.Efuse.EfuseImage.fill(0x5A);
  const uint32_t result = GetInfoFromMap(&context, adapter);
  if (result != 0) {
    fuzz::Require(context.Values.NodeId == marker, "a refused map leaves the node ID as it was");
    fuzz::Require(std::all_of(context.Efuse.EfuseImage.begin(), context.Efuse.EfuseImage.end(),
                              [](uint8_t b) { return b == 0x5A; }),
                  "a refused map leaves the eFuse image as it was");
  }
  if (target == PG_TARGET_EEPROM) {
    LoadEeprom(context, adapter, flags, path);
  }
  return 0;
}
