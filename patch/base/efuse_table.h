// The eFuse area of the run context: content images and the eFuse geometry of the chip
// being worked on. Plain data; a parallel job copies it byte for byte.
#ifndef PATCH_BASE_EFUSE_TABLE_H
#define PATCH_BASE_EFUSE_TABLE_H

#include <array>
#include <cstdint>

#include "patch/base/config_item.h"
#include "patch/base/efuse_content_shadow.h"
#include "patch/base/efuse_items.h"

// The larger of the two arrays (1024 bytes on DWORD-access chips, 256 otherwise).
inline constexpr uint32_t kEfuseMaxBytes = 1024;
// The record being written is staged here (the longest record with its padding fits).
inline constexpr uint32_t kEfuseRecordBufBytes = 256;
inline constexpr uint32_t kEfusePatchEntries = 64;
inline constexpr uint32_t kEfusePatchDataMax = 32;

// Flags of EfuseIoErr, burnt into the status byte at the end of a programming run (a flag
// burns its bit to 0).
enum EfuseIoErrFlag : uint32_t {
  EFUSE_IO_ERR_PRE_READ = 1,
  EFUSE_IO_ERR_RECOVERY = 2,
  EFUSE_IO_ERR_RECOVERY_COUNT_EXCEED = 4,
};

// One entry of the patch table: whether the patch is to be written, and the data the
// selection stored for it (entries with a fixed value keep theirs in the entries table).
struct EfusePatchEntry {
  uint8_t Valid;
  uint8_t DataLength;
  std::array<uint8_t, kEfusePatchDataMax> Data;
};

struct EfuseTable {
  std::array<uint8_t, kEfuseMaxBytes> EfuseImage;
  std::array<uint8_t, kEfuseMaxBytes> EfuseShadow;
  std::array<uint8_t, kEfuseMaxBytes> EfuseBk0Image;
  std::array<uint8_t, kEfuseMaxBytes> EfuseBk1Image;
  uint32_t EfuseDeviceLost;
  // Set while a command the chip may still be running was left behind (its wait or its
  // transfer failed): the next command waits for it first, since the chip ignores a command
  // written while one runs and its reply would be the old command's.
  uint32_t CommandUnsettled;
  // Set: the marker-bit scan of an untested chip's unused eFuse words is passed over. No
  // option sets it; the programming mark is always read with it clear.
  uint32_t EfuseSkipMarker;
  // The node ID this run wrote into the eFuse, with its flag set by the writer; the live
  // address registers are loaded from it afterwards.
  std::array<uint8_t, 6> NodeId;
  uint32_t NodeIdWritten;
  // Where the record walk of an eFuse map file stopped: the map load writes up to it.
  uint32_t EfuseMapEndOfAutoload;
  // Profile values of the chip (filled per adapter, read by the eFuse code).
  uint8_t HwSuppInternalEfuseVer;
  uint16_t EfuseSkipByte;
  uint16_t InternalEfuseSkipByte;
  uint16_t InternalEfuseSkipLastOfByte;
  uint16_t EfuseHideByte;
  uint16_t EfuseBlock1StartPos;
  uint32_t EfuseAutoloadEnd;
  uint32_t EfuseTotalSize;
  uint32_t EfuseDwordAccess;
  uint32_t EfuseBackupBank;
  uint32_t GphyDirectRead;

  // Programming run state.
  // Main-area end of data taken at the start of the flow; record writers seek from it.
  uint32_t EfuseLastEndByte;
  // Failed record writes so far; cleared with the chip profile, shared by every writer.
  uint8_t EfuseRetryCount;
  uint32_t EfuseIoErr;  // EfuseIoErrFlag set
  // The content read so far, for the record seeks (see efuse_content_shadow.h).
  EfuseContentShadow ContentShadow;
  // Set around the node-ID and serial-number writes: PLA and USB writers check the staged
  // record against the caller's bytes before burning.
  uint32_t EfuseRecordCheck;
  std::array<uint8_t, kEfuseRecordBufBytes> EfuseRecordBuf;
  std::array<EfusePatchEntry, kEfusePatchEntries> EfusePatchTable;

  // Items: what a /w is to write, and what the eFuse holds (with the versions of its version
  // record).
  std::array<ConfigItem, kEfuseItemCount> EfuseCfgTable;
  std::array<ConfigItem, kEfuseItemCount> EfuseNicTable;
  int32_t NicPgMajor;
  int32_t NicPgMinor;
  int32_t NicCfgVersion;
};

#endif  // PATCH_BASE_EFUSE_TABLE_H
