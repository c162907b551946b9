// The trace area of the run context: what the trace record of one adapter needs from inside
// its job (when the job ran, the CFG content it read, and the target medium's content before and
// after the storage flow). Plain data: the run context holds one per adapter, and a parallel
// job's thread hands back the one of its copy.
#ifndef PATCH_BASE_TRACE_AREA_H
#define PATCH_BASE_TRACE_AREA_H

#include <array>
#include <cstdint>

#include "patch/base/sha256.h"

struct MediumSnapshot {
  uint32_t Read;  // 1: the whole medium was read
  Sha256Digest Digest;
};

struct AdapterTrace {
  int64_t StartMs;  // system clock, milliseconds since 1970 (UTC); 0: the job did not run
  int64_t EndMs;
  uint32_t CfgHashed;  // 1: CfgDigest holds the CFG file's content as the job began
  Sha256Digest CfgDigest;
  const char* CfgFileName;  // constant text of the chip's profile, or null
  uint32_t Medium;          // the PgTargetBit whose content was read, 0 none
  uint32_t MediumSize;
  MediumSnapshot Before;
  MediumSnapshot After;
  // Bits that went from 1 to 0 (eFuse) or bytes that changed (EEPROM) between the two reads.
  uint32_t Changed;
  uint32_t NodeIdAfterRead;  // 1: NodeIdAfter holds the live address registers after the job
  std::array<uint8_t, 6> NodeIdAfter;
  // The serial number the medium's content holds before and after: six characters and a
  // terminating zero; empty when the content holds none (or was not read).
  std::array<char, 7> SerialBefore;
  std::array<char, 7> SerialAfter;
  // The content before, kept until the read after it.
  std::array<uint8_t, 1024> BeforeBytes;
};

#endif  // PATCH_BASE_TRACE_AREA_H
