/*
 * Stores a byte run in a part that takes 16-bit words. The range is checked first, then the bytes
 * shared with neighbours are read into the stage, and after that the words are written in rising
 * order, so a refused range or failed read leaves the part unchanged.
 */
#include "patch/eeprom/eeprom_stage.h"

#include <algorithm>

#include "patch/base/result_codes.h"
#include "patch/eeprom/eeprom_access.h"

namespace {

// The byte at `offset` from the part, taken out of its word.
uint32_t ReadByteOfWord(IoRequest* context, Adapter* adapter, uint32_t offset, uint8_t& value) {
  uint16_t word = 0;
  if (const uint32_t code =
          EepromReadUshort(context, adapter, static_cast<uint16_t>(offset / 2), word)) {
    return code;
  }
  value = static_cast<uint8_t>((offset & 1) != 0 ? word >> 8 : word);
  return 0;
}

}  // namespace

uint32_t EepromWriteBytes(IoRequest* context, Adapter* adapter, uint32_t position,
                          std::span<const uint8_t> bytes) {
  EepromTable& eeprom = context->Eeprom;
  if (bytes.empty()) {
    return 0;
  }
  const uint32_t first = position & ~1u;
  const uint32_t end = position + static_cast<uint32_t>(bytes.size());
  // Position 13 with 6 bytes gives first 12, end 19 and stagedEnd 20: bytes 12 and 19 are read
  // from the part and words 6 to 9 written.
  const uint32_t stagedEnd = (end + 1) & ~1u;
  if (stagedEnd > eeprom.EepromSize || stagedEnd > kEepromMaxBytes) {
    return E_PG_EEPROM_FULL;  // the word index would wrap onto the first words
  }
  std::fill(eeprom.EepromStage.begin(), eeprom.EepromStage.end(), 0);
  uint8_t* stage = eeprom.EepromStage.data();
  if (first != position) {
    if (const uint32_t code = ReadByteOfWord(context, adapter, first, stage[0])) {
      return code;
    }
  }
  std::copy(bytes.begin(), bytes.end(), stage + (position - first));
  if (stagedEnd != end) {
    if (const uint32_t code = ReadByteOfWord(context, adapter, end, stage[end - first])) {
      return code;
    }
  }
  for (uint32_t at = first; at < stagedEnd; at += 2) {
    const auto word = static_cast<uint16_t>(stage[at - first] | (stage[at - first + 1] << 8));
    // A failure here leaves the words before it already written.
    if (const uint32_t code =
            EepromWriteUshort(context, adapter, static_cast<uint16_t>(at / 2), word)) {
      return code;
    }
  }
  return 0;
}
