// The content shadow the record seeks walk instead of the chip: whatever a burn does (lands,
// is lost without a word, lands in part), every byte the shadow holds is what the chip holds,
// a record write whose burn did not land is never reported done, and a seek over the shadow
// answers what a seek over the chip answers.
#include "patch/base/efuse_content_shadow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_seek.h"
#include "patch/efuse/efuse_writers.h"
#include "tests/support/efuse_profiled_nic.h"

namespace KV_UNITY_ID {

// The PLA records the step writes one after the other: made-up register values.
const std::vector<std::vector<uint8_t>> kRecords = {
    {0x02, 0x5A, 0x11, 0x00, 0x00, 0x10}, {0x3A, 0x7E}, {0x12, 0x34, 0x56, 0x78}};
constexpr uint16_t kRegisters[] = {0xC000, 0xD40A, 0xE0C0};

// Every held byte against what the chip reads at its address now.
void ExpectShadowMatchesChip(ProfiledEfuseNic& nic) {
  // The reads below refresh the shadow: the bytes are judged as they stood.
  const EfuseContentShadow shadow = nic.context()->Efuse.ContentShadow;
  for (uint32_t p = 0; p < nic.context()->Efuse.EfuseTotalSize; ++p) {
    if (!shadow.Holds(&nic.adapter(), p)) {
      continue;
    }
    uint8_t chip = 0;
    ASSERT_EQ(EFuseRead(nic.context(), &nic.adapter(), static_cast<uint16_t>(p), chip), 0u);
    ASSERT_EQ(shadow.value[p], chip) << "byte " << p << " held otherwise than the chip reads it";
  }
}

uint16_t SeekEnd(ProfiledEfuseNic& nic) {
  return EfuseSeekGphyUphyAndEndOfOtp(nic.context(), &nic.adapter(), RecordKind::EndOfAutoload, 0,
                                      nullptr, 1, false,
                                      static_cast<uint16_t>(nic.context()->Efuse.EfuseSkipByte));
}

uint16_t SeekRecord(ProfiledEfuseNic& nic, size_t k) {
  return EfuseSeekGphyUphyAndEndOfOtp(nic.context(), &nic.adapter(), RecordKind::PlaAccess,
                                      kRegisters[k], kRecords[k].data(),
                                      static_cast<uint8_t>(kRecords[k].size()), false,
                                      static_cast<uint16_t>(nic.context()->Efuse.EfuseSkipByte));
}

struct ShadowCase {
  const char* chip;
  const char* fault;  // null: every burn lands
  bool mustFail;      // no burn after the fault's first can land: the write cannot be done
};

TEST(EfuseContentShadow, HoldsOnlyWhatTheChipHoldsWhateverTheBurnsDid) {
  const ShadowCase cases[] = {
      {"chip=KVL3330vA,ic=7", nullptr, false},
      {"chip=KVL3330vA,ic=7", "efuse-burn-lost,at=1", false},
      {"chip=KVL3330vA,ic=7", "efuse-burn-lost,at=7", false},
      {"chip=KVL3330vA,ic=7", "efuse-burn-lost,at=12,count=2", true},
      {"chip=KVL3330vA,ic=7", "efuse-burn-lost,at=3,count=ever", true},
      {"chip=KVL3330vA,ic=7", "efuse-weak,pos=0000-00FF,bits=01", true},
      {"chip=KVL3360", nullptr, false},
      {"chip=KVL3360", "efuse-burn-lost,at=1", false},
      {"chip=KVL3360", "efuse-burn-lost,at=4", false},
      {"chip=KVL3360", "efuse-burn-lost,at=2,count=ever", true},
      {"chip=KVL3360", "efuse-weak,pos=0000-07FF,bits=01", true},
  };
  for (const ShadowCase& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + (c.fault != nullptr ? c.fault : "no fault"));
    ProfiledEfuseNic nic(c.chip);
    IoRequest* context = nic.context();
    context->Efuse.EfuseLastEndByte = context->Efuse.EfuseSkipByte;
    // The first seek reads the content into the shadow; the writes seek over it.
    SeekEnd(nic);
    if (c.fault != nullptr) {
      nic.AddFault(c.fault);
    }
    bool failed = false;
    for (size_t k = 0; k < kRecords.size() && !failed; ++k) {
      uint32_t code = 0;
      {
        StdoutCapture console;
        code = EfuseWritePLA(context, &nic.adapter(), kRegisters[k],
                             static_cast<uint8_t>(kRecords[k].size()), kRecords[k].data(),
                             EFUSE_MAIN_AREA);
      }
      failed = code != 0;
      ExpectShadowMatchesChip(nic);
      // Over the shadow as it stands, then over the chip alone: the same answers.
      const uint16_t end = SeekEnd(nic);
      const uint16_t record = SeekRecord(nic, k);
      ExpectShadowMatchesChip(nic);
      context->Efuse.ContentShadow.Drop();
      EXPECT_EQ(SeekEnd(nic), end);
      EXPECT_EQ(SeekRecord(nic, k), record);
      if (!failed) {
        EXPECT_LT(record, end) << "record " << k << " reported written is not on the chip";
      }
    }
    EXPECT_EQ(failed, c.mustFail) << nic.Log();
  }
}

}  // namespace KV_UNITY_ID
