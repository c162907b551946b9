#include "patch/efuse/efuse_self_power_clear.h"

#include "patch/efuse/efuse_patch_sequences.h"
#include "patch/efuse/efuse_presence.h"
#include "patch/efuse/efuse_writers.h"
#include "patch/run/print.h"

namespace {

struct SelfPowerTexts {
  const char* start;
  const char* noRoom;  // null: nothing printed
  const char* differs;
  const char* clearing;
  const char* failed;
};

constexpr SelfPowerTexts kEnableTexts{
    "Efuse Clear Self Power Enable\n", nullptr, "Skip Efuse Clear Self Power Enable 2\n",
    "Start to clear Self Power Enable\n", "Efuse Clear Self Power Enable Failed !!!\n"};
constexpr SelfPowerTexts kDisableTexts{
    "Efuse Clear Self Power Disable\n", "Skip Efuse Clear Self Power Disable\n",
    "Skip Efuse Clear Self Power Disable 2\n", "Start to clear Self Power Disable\n",
    "Efuse Clear Self Power Disable Failed !!!\n"};

uint32_t ClearSequence(IoRequest* context, Adapter* adapter, PatchSequence which,
                       const SelfPowerTexts& texts) {
  Report(context, DBG_INFO, 0, "%s", texts.start);
  if (context->IcCode != 4) {
    return 0;
  }
  const std::span<const uint8_t> sequence = PatchSequenceBytes(which);
  uint32_t position = 0;
  switch (FindEfuseSequence(context, adapter, sequence, position)) {
    case SequenceMatch::kAbsent:
      return 0;
    case SequenceMatch::kNoRoom:
      if (texts.noRoom != nullptr) {
        Report(context, DBG_INFO, 0, "%s", texts.noRoom);
      }
      return 0;
    case SequenceMatch::kDiffers:
      Report(context, DBG_INFO, 0, "%s", texts.differs);
      return 0;
    case SequenceMatch::kPresent:
      break;
  }
  Report(context, DBG_TRACE, 0, "%s", texts.clearing);
  for (size_t k = 0; k < sequence.size(); ++k) {
    if (const uint32_t code =
            EfuseWriteInvalidCmd(context, adapter, static_cast<uint16_t>(position + k))) {
      Report(context, DBG_INFO, 0, "%s", texts.failed);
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
