#include "patch/efuse/efuse_presence.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_patch_sequences.h"
#include "patch/efuse/efuse_patch_table.h"
#include "patch/efuse/efuse_self_power_clear.h"
#include "tests/support/efuse_profiled_nic.h"
#include "tests/support/efuse_read_sweep.h"

namespace KV_UNITY_ID {

// The records the built-in job leaves: USB 0xB41E = 0x02, then the U2 sequence.
const std::vector<uint8_t> kSuspendPhyRecord = {0x40, 0xB4, 0x1E, 0x02};

std::vector<uint8_t> Bytes(PatchSequence sequence) {
  const std::span<const uint8_t> bytes = PatchSequenceBytes(sequence);
  return {bytes.begin(), bytes.end()};
}

struct PresenceCase {
  const char* name;
  std::vector<uint8_t> content;  // from EfuseSkipByte
  bool sequence;                 // the U2 sequence, else the record USB 0xB41E = 0x02
  bool present;
};

// A read failing at any moment of a presence test ends it with the read's code; an answer
// given is the true one.
TEST(EfusePresence, ReadFailureIsNeverAnAnswer) {
  const std::vector<uint8_t> u2 = Bytes(PatchSequence::kU2UnknownDevice);
  std::vector<uint8_t> both = kSuspendPhyRecord;
  both.insert(both.end(), u2.begin(), u2.end());
  std::vector<uint8_t> lastDiffers = both;
  lastDiffers.back() = 0x02;
  const PresenceCase cases[] = {
      {"record there", both, false, true},
      {"record not there", u2, false, false},
      {"sequence there", both, true, true},
      {"sequence with another last byte", lastDiffers, true, false},
  };
  for (const PresenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool present = false;
    const auto test = [&](ProfiledEfuseNic& nic) {
      present = !c.present;
      if (!c.sequence) {
        const uint8_t value = 0x02;
        return EfuseRecordPresent(nic.context(), &nic.adapter(), RecordKind::UsbAccess, 0xB41E,
                                  &value, 1, present);
      }
      SequenceMatch match = SequenceMatch::kAbsent;
      uint32_t position = 0;
      const uint32_t code = FindEfuseSequence(nic.context(), &nic.adapter(), u2, match, position);
      present = match == SequenceMatch::kPresent;
      return code;
    };
    const uint32_t reads = SweepReads(
        "chip=KVL3330vA,ic=7",
        [&](ProfiledEfuseNic& nic) { nic.SetFuses(nic.context()->Efuse.EfuseSkipByte, c.content); },
        test,
        [&](ProfiledEfuseNic&, uint32_t code) {
          if (code == 0) {
            EXPECT_EQ(present, c.present);
          }
        });
    EXPECT_GT(reads, 0u);
  }
}

// The built-in job's selection on an adapter that holds both U2 patches enables nothing, and
// fails when a read fails: before, a failed compare passed for "differs" and the 30-byte
// sequence was burnt again.
TEST(SetSptoolPatches, HeldPatchesStayHeldWhateverReadFails) {
  std::vector<uint8_t> both = kSuspendPhyRecord;
  const std::vector<uint8_t> u2 = Bytes(PatchSequence::kU2UnknownDevice);
  both.insert(both.end(), u2.begin(), u2.end());
  uint32_t failures = 0;
  SweepReads(
      "chip=KVL3330vA,ic=7",
      [&](ProfiledEfuseNic& nic) {
        nic.context()->Flags.Du2sphy = 1;
        nic.context()->Flags.U2undev = 1;
        nic.SetFuses(0, both);
      },
      [](ProfiledEfuseNic& nic) { return SetSptoolPatches(nic.context(), &nic.adapter()); },
      [&](ProfiledEfuseNic& nic, uint32_t code) {
        for (uint32_t i = kPatchU2SuspendPhy; i <= kPatchU2UnknownLast; ++i) {
          EXPECT_EQ(nic.context()->Efuse.EfusePatchTable[i].Valid, 0u) << "entry " << i;
        }
        if (code != 0) {
          ++failures;
          EXPECT_NE(nic.Log().find("#0 Read Efuse content failed!!!\n"), std::string::npos)
              << nic.Log();
        }
      });
  EXPECT_GT(failures, 0u);
}

// Removing the self-power-enable sequence reads the eFuse whole first: a read that fails, in
// the seek or in that dump, fails the removal before any burn; a success voids all of it.
TEST(EfuseClearSelfPowerEnable, AnyReadFailureFailsIt) {
  const std::vector<uint8_t> sequence = Bytes(PatchSequence::kSelfPowerEnable);
  bool dumpFailed = false;
  size_t first = 0;
  SweepReads(
      "chip=KVL3320B,ic=4",
      [&](ProfiledEfuseNic& nic) {
        nic.context()->DbgMsgLevel |= DBG_TRACE;
        first = nic.context()->Efuse.EfuseSkipByte;
        nic.SetFuses(first, sequence);
      },
      [](ProfiledEfuseNic& nic) {
        return EfuseClearSelfPowerEnable(nic.context(), &nic.adapter());
      },
      [&](ProfiledEfuseNic& nic, uint32_t code) {
        const std::vector<uint8_t> now = nic.Fuses(first, sequence.size());
        if (code == 0) {
          EXPECT_EQ(now, std::vector<uint8_t>(sequence.size(), 0x00));
          return;
        }
        if (nic.Log().find("Start to clear Self Power Enable\n") == std::string::npos) {
          EXPECT_EQ(now, sequence) << "failed before the burn";
        } else {
          for (size_t k = 0; k < now.size(); ++k) {
            EXPECT_EQ(now[k] & sequence[k], now[k]) << "a burn only clears bits, byte " << k;
          }
        }
        EXPECT_NE(nic.Log().find("Efuse Clear Self Power Enable Failed !!!\n"), std::string::npos)
            << nic.Log();
        dumpFailed = dumpFailed || nic.Log().find("Dump EFuse failed!!!\n") != std::string::npos;
      });
  EXPECT_TRUE(dumpFailed) << "no read of the dump was made to fail";
}

}  // namespace KV_UNITY_ID
