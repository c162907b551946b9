// What the option parser decides besides the command codes: argument values of the
// commands and the independent option flags. Part of the run context (plain data).
#ifndef PATCH_BASE_RUN_OPTIONS_H
#define PATCH_BASE_RUN_OPTIONS_H

#include <array>
#include <cstdint>

// Largest register transfer and data buffer of /wreg.
inline constexpr uint32_t kRegDataSize = 4096;
// Largest data of the record-writing commands (/wpla, /wusb, /wdshocp).
inline constexpr uint32_t kRecordDataMax = 32;
// /prodstr takes at most this many characters.
inline constexpr uint32_t kProductTextMax = 31;

// Values of the commands' arguments.
struct OptionValues {
  // /rreg, /wreg
  uint8_t RegType;
  uint16_t RegOffset;
  uint8_t RegBytes;
  std::array<uint8_t, kRegDataSize> RegData;
  // /rregphy, /wregphy
  uint16_t PhyBase;
  uint16_t PhyOffset;
  uint16_t PhyValue;
  // /c
  uint16_t ContentOffset;
  uint8_t ContentValue;
  // /wpla, /wusb, /wgphy, /wuphy, /wswdef, /wdshocp
  uint8_t RecordKind;  // /wuphy Kind
  uint32_t RecordAddress;
  uint16_t RecordValue;  // /wgphy, /wuphy
  uint8_t RecordDataLength;
  std::array<uint8_t, kRecordDataMax> RecordData;
  // /barmac, /nodeid
  std::array<uint8_t, 6> NodeId;
  // /vidpid, /bcddev: four characters each, as given
  std::array<char, 5> VidText;
  std::array<char, 5> PidText;
  std::array<char, 5> BcdText;
  // /prodstr
  std::array<char, kProductTextMax + 1> ProductText;
  // /mkiso; points into the run's argument vector
  const char* ImageBaseName;
  // /lancfg, bit 31 already removed
  uint32_t LanCfgValue;
  // /clrpara
  uint32_t ClrParaMask;
  uint16_t ClrParaValue;
  uint32_t ClrParaSingleArg;
};

// Flags set by options without arguments (1 when given).
struct OptionFlags {
  uint32_t All;                // /all
  uint32_t Sptool;             // /sptool
  uint32_t EfuseFromEeprom;    // /effreep
  uint32_t CompareWithEeprom;  // /efcpeep
  uint32_t MacFromMap;         // /mapmac
  uint32_t MacFromText;        // /fmac
  uint32_t Recovery;           // /rec
  uint32_t IcInfo;             // /icinfo
  uint32_t CfgUnchanged;       // /cfgnchg
  uint32_t MacUnchanged;       // /manchg
  uint32_t MacFromNic;         // /nicmac
  uint32_t ShowCfgName;        // /cfgname
  uint32_t CfgSerialIncrease;  // /cfgsnchg
  uint32_t ForceSerialWrite;   // /wrsn
  uint32_t MacFromNodeIdFile;  // /mgmtmac
  uint32_t MacAssign;          // /macassn
  uint32_t NoCheckAc;          // /nchkac
  uint32_t NoCheckContent;     // /nchkct
  uint32_t NoCheckStringLen;   // /nchkcs
  uint32_t NoCheckVersion;     // /nchkver
  uint32_t SwReconnect;        // /swrc
  uint32_t HardResetAfter;     // /hdrst
  uint32_t TestMode;           // /testmode, /newchip
  uint32_t NewChip;            // /newchip
  uint32_t ShowRecordKinds;    // /swinfo
  uint32_t ShowErrorStatus;    // /dbginfo
  uint32_t ShowIcVersion;      // /rdicver
  uint32_t ShowInternalCfg;    // /shincfg
  uint32_t InternalBlocks;     // /intrbl
  uint32_t NoPatchCode;        // /npacode
  uint32_t NoBurst;            // /noburst
  uint32_t NoEfusePatch;       // /noefpat
  uint32_t Pacdrom;            // /pacdrom
  uint32_t Aplitn;             // /aplitn
  uint32_t Du2sphy;            // /du2sphy
  uint32_t U2undev;            // /u2undev
  uint32_t GptLow;             // /gptlow
  uint32_t UsbIf;              // /usbif
  uint32_t Na;                 // /na, /usbif
  uint32_t ClrIf;              // /clrif
  uint32_t IfTypeC;            // /iftypec
  uint32_t WrEepFss;           // /wreepfss
  uint32_t WrEfFss;            // /wreffss
  uint32_t WrEfFhs;            // /wreffhs
  uint32_t LanCfgGiven;        // /lancfg
  uint32_t LanCfgClear;        // /lancfg with bit 31
};

#endif  // PATCH_BASE_RUN_OPTIONS_H
