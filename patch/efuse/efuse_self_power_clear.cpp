/*
 * Voids a stored self-power patch sequence on chips with code 4. ClearSequence locates the
 * sequence by its first record, compares all of it with a fresh dump, checks that it ends in front
 * of the autoload limit, and only then voids its bytes in ascending order. The two public
 * functions differ just in the sequence and the messages they pass. A sequence that is absent,
 * different or without room is no error and gives 0.
 */
#include "patch/efuse/efuse_self_power_clear.h"

#include <algorithm>
#include <optional>

#include "patch/autoload/record_layout.h"
#include "patch/base/print.h"
#include "patch/efuse/efuse_dump.h"
#include "patch/efuse/efuse_patch_sequences.h"
#include "patch/efuse/efuse_presence.h"
#include "patch/efuse/efuse_writers.h"

namespace {

struct SelfPowerTexts {
  const char* start;
  const char* dumpFailed;  // null: nothing printed
  const char* noRoom;      // null: nothing printed
  const char* differs;
  const char* clearing;
  const char* failed;
};

constexpr SelfPowerTexts kEnableTexts{"Efuse Clear Self Power Enable\n",
                                      "Dump EFuse failed!!!\n",
                                      nullptr,
                                      "Skip Efuse Clear Self Power Enable 2\n",
                                      "Start to clear Self Power Enable\n",
                                      "Efuse Clear Self Power Enable Failed !!!\n"};
constexpr SelfPowerTexts kDisableTexts{
    "Efuse Clear Self Power Disable\n",      nullptr,
    "Skip Efuse Clear Self Power Disable\n", "Skip Efuse Clear Self Power Disable 2\n",
    "Start to clear Self Power Disable\n",   "Efuse Clear Self Power Disable Failed !!!\n"};

// Messages go through "%s", so their text is never taken as a format; a null text marks a case
// that one of the two variants passes over silently.
void Say(IoRequest* context, const char* text) {
  if (text != nullptr) {
    Report(context, DBG_INFO, 0, "%s", text);
  }
}

// Where the sequence's first record lies; 0 or the failed read's code.
uint32_t FindFirstRecord(IoRequest* context, Adapter* adapter, std::span<const uint8_t> sequence,
                         bool& found, uint32_t& position) {
  found = false;
  // The search key comes from the sequence itself: kind, address and data of its first record. If
  // that does not decode, found stays false and the caller ends with 0.
  const std::optional<DecodedRecord> first = DecodeRecord(sequence, context->HwSuppOtpVer);
  if (!first) {
    return 0;
  }
  return FindEfuseRecord(context, adapter, first->kind, first->address, first->data.data(),
                         first->dataLength, found, position);
}

// Whether the whole sequence lies at `position` as a fresh dump reads the eFuse; 0 or the
// dump's code.
uint32_t DumpedSequenceMatches(IoRequest* context, Adapter* adapter,
                               std::span<const uint8_t> sequence, uint32_t position,
                               bool& matches) {
  matches = false;
  // The dump runs first because the comparison below reads EfuseImage and has to see the chip's
  // present content.
  if (const uint32_t code = DumpEFuse(context, adapter, false, false)) {
    return code;
  }
  const auto& image = context->Efuse.EfuseImage;
  // The size test comes first and keeps std::equal from reading past the end of the image.
  matches = position + sequence.size() <= image.size() &&
            std::equal(sequence.begin(), sequence.end(), image.begin() + position);
  return 0;
}

uint32_t ClearSequence(IoRequest* context, Adapter* adapter, PatchSequence which,
                       const SelfPowerTexts& texts) {
  Report(context, DBG_INFO, 0, "%s", texts.start);
  // The start message is printed before this test, so it appears on other chips too, where nothing
  // else happens.
  if (context->IcCode != 4) {
    return 0;
  }
  const std::span<const uint8_t> sequence = PatchSequenceBytes(which);
  bool found = false;
  uint32_t position = 0;
  if (const uint32_t code = FindFirstRecord(context, adapter, sequence, found, position)) {
    Say(context, texts.failed);
    return code;
  }
  if (!found) {
    return 0;
  }
  bool matches = false;
  if (const uint32_t code = DumpedSequenceMatches(context, adapter, sequence, position, matches)) {
    Say(context, texts.dumpFailed);
    Say(context, texts.failed);
    return code;
  }
  // The last byte must lie below the limit byte. With a limit of 0xBA (186), a 65-byte sequence
  // may start at 121 at the latest, as 121 + 65 = 186. This is tested before the comparison
  // result, so a sequence that fails both gets the no-room message.
  if (context->Efuse.EfuseAutoloadEnd < position + sequence.size()) {
    Say(context, texts.noRoom);
    return 0;
  }
  if (!matches) {
    Say(context, texts.differs);
    return 0;
  }
  Report(context, DBG_TRACE, 0, "%s", texts.clearing);
  for (size_t k = 0; k < sequence.size(); ++k) {
    if (const uint32_t code =
            EfuseWriteInvalidCmd(context, adapter, static_cast<uint16_t>(position + k))) {
      Say(context, texts.failed);
      return code;
    }
  }
  return 0;
}

}  // namespace

uint32_t EfuseClearSelfPowerEnable(IoRequest* context, Adapter* adapter) {
  return ClearSequence(context, adapter, PatchSequence::kSelfPowerEnable, kEnableTexts);
}

uint32_t EfuseClearSelfPowerDisable(IoRequest* context, Adapter* adapter) {
  return ClearSequence(context, adapter, PatchSequence::kSelfPowerDisable, kDisableTexts);
}
