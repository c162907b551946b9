// The SPI flash area of the run context: transport mode, geometry, the options of the
// flash commands and the page batch buffer. Plain data; a parallel job copies it.
#ifndef PATCH_BASE_FLASH_TABLE_H
#define PATCH_BASE_FLASH_TABLE_H

#include <array>
#include <cstdint>

#include "patch/base/flash_items.h"

class SpiMaster;

// Page descriptors waiting for one hardware write.
inline constexpr uint32_t kFlashPageBatchBytes = 3964;
// Smallest size /fhsize accepts, in KB.
inline constexpr uint32_t kFlashMinSizeKB = 512;

struct FlashTable {
  int32_t FlashSwWaveform;
  int32_t FlashBufferedWaveform;
  // The transport the job chose from the two above (SelectSpiMaster). It points at a static
  // object, so a copy of the table shares it.
  const SpiMaster* Master;
  int32_t FlashBlockUnit;
  uint32_t MaxFlashWrSize;
  uint32_t MaxFlashRdSize;
  int32_t HwSuppFlash;
  int32_t FlashExtraEnable;
  int32_t FlashDetected;
  uint32_t FlashSectorCount;
  uint32_t FlashBlockCount;
  uint32_t FlashSizeKB;     // /fhsize
  uint32_t FlashSizeGiven;  // /fhsize
  uint32_t FlashInputSize;
  uint16_t FlashMfrId;
  uint16_t FlashDevId;
  int32_t FlashSectorEraseOk;
  int32_t FlashEnablePending;
  int32_t FlashLastPage;
  int32_t FlashHwError;
  uint8_t FlashRetryCount;
  uint8_t FlashBufToggle;
  // Options of the flash commands. FlashFileName points into the run's argument vector,
  // which outlives every copy of the context.
  const char* FlashFileName;     // /wr, /wrs, /wrb, /verify
  uint32_t FlashSectorNumber;    // /rd, /er, /wrs
  uint32_t FlashBlockNumber;     // /rdb, /erb, /wrb
  uint32_t LegacyWaveformGiven;  // /legacywf
  std::array<uint8_t, kFlashPageBatchBytes> FlashPageBatch;
  uint8_t FlashBatchCount;
  // A program or erase was handed to the part and not yet seen done: a read must wait for the
  // part first (a busy part ignores the read command, and the read would bring no data).
  int32_t FlashWriteUnsettled;
  // Configuration items of the DASH chip: what the adapter holds, what the run writes.
  FlashItemList FlashNicItems;
  FlashItemList FlashCfgItems;
};

#endif  // PATCH_BASE_FLASH_TABLE_H
