// The eFuse area of the run context: content images and the eFuse geometry of the chip
// being worked on. Plain data; a parallel job copies it byte for byte.
#ifndef PATCH_EFUSE_EFUSE_TABLE_H
#define PATCH_EFUSE_EFUSE_TABLE_H

#include <array>
#include <cstdint>

// The larger of the two arrays (1024 bytes on DWORD-access chips, 256 otherwise).
inline constexpr uint32_t kEfuseMaxBytes = 1024;

struct EfuseTable {
  std::array<uint8_t, kEfuseMaxBytes> EfuseImage;
  std::array<uint8_t, kEfuseMaxBytes> EfuseShadow;
  std::array<uint8_t, kEfuseMaxBytes> EfuseBk0Image;
  std::array<uint8_t, kEfuseMaxBytes> EfuseBk1Image;
  uint32_t EfuseDeviceLost;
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
};

#endif  // PATCH_EFUSE_EFUSE_TABLE_H
