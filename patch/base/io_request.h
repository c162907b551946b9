// The run context: one flat record holding every piece of state of a run, passed first to
// nearly every operation. It owns nothing (no owning pointers), so a parallel job gives
// each adapter thread a plain byte copy.
#ifndef PATCH_BASE_IO_REQUEST_H
#define PATCH_BASE_IO_REQUEST_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "kvldiag.h"
#include "patch/base/eeprom_table.h"
#include "patch/base/efuse_table.h"
#include "patch/base/flash_table.h"
#include "patch/base/run_options.h"
#include "patch/base/trace_area.h"

namespace pool {
class PoolRun;
}

inline constexpr uint32_t kAdapterSlots = 128;
// Enumeration stops at this many adapters.
inline constexpr uint32_t kMaxAdapters = 16;
inline constexpr uint32_t kProgramNameChars = 260;
// Longest path of a file the tool locks and rewrites, with its NUL.
inline constexpr uint32_t kCfgPathChars = 4096;
// Longest ODBC connection string of the shared node-ID pool, with its NUL.
inline constexpr uint32_t kPoolConnectionChars = 1024;
// Wait between attempts of a failed library call (adapter information, bcdDevice, TCR).
inline constexpr uint32_t kRetryWaitMs = 1000;

// The vendor's PCI vendor ID, shown in the last landmark tag.
inline constexpr uint16_t kVendorPciId = 0x1E4D;

// Landmark tags: written when the context is created and never read; they mark the
// region boundaries in a memory dump.
using LandmarkTag = std::array<char, 8>;
inline constexpr LandmarkTag kLandmarkTag1{"KVU8765"};
inline constexpr LandmarkTag kLandmarkTag2{"KVU4321"};
inline constexpr LandmarkTag kLandmarkTag3{"KVU5678"};
inline constexpr LandmarkTag kLandmarkTag4{"KVU1234"};
inline constexpr LandmarkTag kLandmarkTag5{"KVU1E4D"};

// Family bits of an adapter's chip.
enum ChipFamily : int32_t {
  FAMILY_3320 = 2,   // 10/100
  FAMILY_3330 = 4,   // gigabit
  FAMILY_3480 = 8,   // DASH
  FAMILY_3360 = 16,  // 2.5G
};

// One adapter as found and identified.
struct Adapter {
  uint32_t NicIndex;      // position after sorting, printed as "#%d"
  KvlDeviceEntry Device;  // copy of the library's device entry
  int32_t IcCode;
  int32_t ProductIndex;
  uint16_t TmpTCR;
  uint16_t ICVerID;
  int32_t Family;
  uint32_t OptionBits;
  uint32_t PCRID;
  uint8_t ChipPackagingVer;
  uint16_t BcdDevID;
  uint32_t BcdDevice;  // as the library reported it at identification
  uint32_t UnknownChip;
  uint32_t UnsupportedRev;
  std::array<uint8_t, 12> LotCode;
  uint8_t EfuseMarkBit;
  uint8_t RecoveryRetry;
  uint32_t DiagEnabled;
  uint32_t HandleOpen;
};

// An entry of the UI configuration keyword table.
struct UiKeyword {
  const char* Name;
  uint32_t Length;
};

struct IoRequest {
  std::array<Adapter, kAdapterSlots> Adapters;
  std::array<uint32_t, kAdapterSlots> ThreadIds;
  std::array<KvlDeviceEntry, kAdapterSlots> IoDevices;
  std::array<uint64_t, kAdapterSlots> ThreadHandles;
  LandmarkTag Tag1;

  // Run settings.
  int32_t Command;       // PgCommand
  int32_t FlashCommand;  // PgCommand
  uint32_t PgTarget;     // PgTargetBit set
  uint32_t OsVersion;
  uint32_t DriverVersion;
  uint32_t BcdDevice;
  int32_t ProfileFamilyCode;
  int32_t IcCode;
  int32_t ProductIndex;
  uint32_t PCRID;
  uint8_t ChipPackagingVer;
  uint16_t DefaultVid;
  uint16_t DefaultPid;
  uint16_t DefaultBcdDevice;
  std::array<char, 36> DefaultManufacturer;
  std::array<char, 62> DefaultProduct;
  std::array<UiKeyword, 2> UiKeywords;
  std::array<uint16_t, 9> RegMap;
  uint16_t FlashCmdBufA;
  uint16_t FlashCmdBufB;
  uint32_t PellardBrand;
  std::array<char, kProgramNameChars> ProgramName;
  const char* BrandName;  // constant texts chosen by the brand
  const char* BannerProductLine;
  const char* NoticeLine;
  LandmarkTag Tag2;

  EfuseTable Efuse;
  LandmarkTag Tag3;
  FlashTable Flash;
  LandmarkTag Tag4;
  EepromTable Eeprom;
  LandmarkTag Tag5;

  // Results and options.
  std::array<int32_t, kAdapterSlots> Results;
  OptionValues Values;
  OptionFlags Flags;

  // Chip profile of the adapter being worked on.
  uint32_t HwSuppLanCfgMask;
  uint32_t HwSuppLanCfgCmd;
  uint8_t HwSuppLanCfgVer;
  uint8_t HwSuppOtpVer;
  uint32_t HwSuppZeroInvalidCmd;
  uint8_t HwSuppFlashVer;
  uint16_t MaxRegSizeRW;
  uint8_t HwSuppSwReconnect;
  uint8_t HwSuppInvalidCmdPatch;
  uint8_t HwSuppStrVer;
  uint8_t MaxManufacturerLen;
  uint8_t MaxProductLen;
  uint8_t SerialNumberLen;
  uint8_t HwSuppSnVer;
  uint8_t HwSuppDescVer;
  uint8_t HwSuppFss;
  uint8_t HwSuppFhs;
  uint8_t HwSuppTypeCPatch;
  uint8_t HwSuppFeatureVer;
  uint32_t HwSuppAppleLightning;
  uint32_t HwSuppUsbAccess;
  uint32_t UsbIdViaMailbox;
  uint32_t OemIdCheck;
  uint32_t ProfileFlagA;
  uint32_t ProfileFlagIc4;
  uint32_t ProfileFlagAd;
  uint32_t ProfileFlagB;
  uint32_t ProfileFlagC;
  uint32_t ProfileFlagD;
  uint32_t ProfileFlagE;
  uint32_t ProfileFlagF;
  uint32_t ProfileFlagG;
  uint32_t ProfileFlagH;

  // Adapter selection.
  uint32_t NicFilter;  // family bits accepted (/nic3320, /nic3330)
  uint32_t SelectedNic;
  uint32_t CurrentNic;
  int32_t AdapterCount;
  uint32_t NicSelected;

  uint32_t FamilyBits;
  uint32_t AutoloadResetEnabled;
  uint32_t SwAutoloadPending;
  uint32_t LanCfgVal;
  uint32_t LanCfgClrVal;
  uint32_t LanCfgCmdVal;
  // SELF_POWER of the CFG file asks the patch step to switch self power on or off.
  uint32_t SelfPowerOn;
  uint32_t SelfPowerOff;
  uint8_t DriSuppPGModeVer;
  uint32_t DrvSuppPgModeApi;
  uint32_t DeviceLost;
  uint32_t QuickWaits;             // tests: device waits keep their poll counts but take no time
  mutable uint32_t QuickWaitedMs;  // tests: the time those waits would have taken

  uint32_t Parallel;
  uint32_t LogResult;  // /log
  int32_t GuiMode;
  uint32_t EngineeringSample;

  uint32_t DbgMsgLevel;
  uint32_t DbgMsgValue;  // /dbgmsg
  uint32_t DbgMsgGiven;
  uint32_t GuiDbgLevel;  // GUI_DBG_LEV
  uint32_t GuiDbgGiven;
  FILE* LogFile;  // patch.log, owned by the run driver

  // File names of the current chip (constant texts).
  const char* CfgFileName;
  const char* BakFileName;
  const char* MapFileName;
  const char* TxtFileName;
  const char* BinFileName;
  const char* NodeIdCfgFileName;
  const char* NodeIdBakFileName;
  const char* UiCfgPath;       // constant text chosen by the brand
  const char* CompareCfgName;  // /cpcfg; points into the run's argument vector
  // Locks on the files node IDs and serial numbers are allocated from, held from the CFG
  // read to the write-back: descriptor + 1, 0 for none.
  std::array<int32_t, 2> CfgLockHandles;
  // The files those locks guard (the CFG file, the node-ID file), each resolved once when
  // its lock was taken, so that a link to a file shared by stations locks and rewrites the
  // shared file itself. Empty for none.
  std::array<std::array<char, kCfgPathChars>, 2> CfgLockTargets;
  // The lines the CFG read took the node ID and the serial number from (1-based; the node
  // ID's in the node-ID file with /mgmtmac); 0 when the value came from elsewhere (the chip,
  // /nicmac). The write-back gives these lines, and no others, their next value.
  uint32_t CfgNodeIdLine;
  uint32_t CfgSerialLine;
  // What each adapter's job gathered for its trace record, by NicIndex.
  std::array<AdapterTrace, kMaxAdapters> Traces;

  // The shared node-ID pool: its connection string (POOL of the UI configuration file, or
  // /pool for one run; empty: the CFG file allocates), and the run's use of it, owned by the
  // run driver and shared by the adapters' threads (null: no pool).
  std::array<char, kPoolConnectionChars> PoolConnection;
  uint32_t PoolOptionGiven;  // /pool: the UI configuration file's POOL line is not read
  pool::PoolRun* Pool;
  // The current adapter's address from the pool (12 hex digits, the serial's six characters;
  // empty when none is reserved), whether its medium may hold it (the CFG write-back's point
  // of no return was passed), and whether the pool has it as written since then.
  std::array<char, 13> PoolNodeId;
  std::array<char, 7> PoolSerial;
  uint32_t PoolMayHold;
  uint32_t PoolWritten;
};

static_assert(std::is_trivially_copyable_v<IoRequest>, "a thread gets a byte copy");
static_assert(std::is_trivially_copyable_v<Adapter>);
static_assert(sizeof(KvlDeviceEntry) == KVL_DEVICE_ENTRY_SIZE);
static_assert(sizeof(IoRequest::IoDevices) == kAdapterSlots * KVL_DEVICE_ENTRY_SIZE);

// Zero-fills `context`, writes the landmark tags, the default message mask, the retry wait
// and the log.
void InitIoRequest(IoRequest& context, FILE* logFile);

// A new zero-filled context on the heap, initialised as above; null when out of memory.
std::unique_ptr<IoRequest> CreateIoRequest(FILE* logFile);

#endif  // PATCH_BASE_IO_REQUEST_H
