// The CFG file reader shared by the media: it reads a per-chip CFG file (and, with
// /mgmtmac, the node-ID file first) line by line and fills the medium's CFG item table with
// what is to be programmed, comparing with the chip's defaults and with what the chip's
// content already holds (the medium's NIC table, filled before). What differs per medium
// (its item table, texts, result codes, where /manchg finds the chip's node ID, the LAN
// configuration step) comes in a CfgMedium; SetEepromTableFromCfg is the EEPROM's reader.
//
// Every line error is reported with "#%ld Please Check CFG file %s. hit_num = %s\n" and the
// line number, and ends the read with its code; the flow then writes nothing.
#ifndef PATCH_AUTOLOAD_CFG_READER_H
#define PATCH_AUTOLOAD_CFG_READER_H

#include <array>
#include <cstdint>

#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

struct CfgReadState;

struct CfgMedium {
  const char* traceName;               // "SetEepromTableFromCfg"
  uint32_t targetBit;                  // PgTargetBit the run must have
  const char* notTargetMessage;        // "Write CFG to EEPROM Failed - Test PG mode Fail!!!\n"
  uint32_t unknownKeywordResult;       // E_PG_EEPROM_UNKNOWN_KEYWORD
  const char* emptyNodeIdMessage;      // "The NODEID is empty !!!\n"
  const char* versionWrongSecondLine;  // format with %ld and %s
  bool versionWrongNamesExpected;      // %s is "1.019" (else the text the line gave)
  ItemTable (*cfgItems)(IoRequest& context);
  ItemTable (*nicItems)(IoRequest& context);
  // /manchg: the node ID the chip holds. 0 with `holds` set (or clear when it has none), or
  // a PgResult code when it could not be read.
  uint32_t (*chipNodeId)(IoRequest* context, Adapter* adapter, std::array<uint8_t, 6>& nodeId,
                         bool& holds);
  // Medium-specific derivation after the serial-number step, or null.
  void (*afterSerialNumber)(IoRequest* context, Adapter* adapter, CfgReadState& state);
  // The LAN-configuration derivation; 0 or a PgResult code.
  uint32_t (*lanConfiguration)(IoRequest* context, Adapter* adapter, CfgReadState& state);
  // 3320BPU (HwSuppUsbAccess): true keeps NODEID as six zero bytes, false drops it.
  bool usbAccessKeepsZeroNodeId;
  // A node ID no station may have (a group address, all zeros), refused as the writer does.
  const char* badNodeIdMessage;  // "EEPROM CFG NODEID Error!!!\n"
  uint32_t badNodeIdResult;      // E_PG_EEPROM_CONTENT_ERROR
};

// What the reader keeps besides the table while it runs.
struct CfgReadState {
  const CfgMedium* medium = nullptr;
  ItemTable cfg;
  ItemTable nic;
  const char* fileName = "";
  uint32_t lineNumber = 0;
  bool nodeIdFileOnly = false;  // the node-ID file: only NODEID, STARTID, ENDID count
  bool nodeIdFromFile = true;   // cleared when /manchg found a node ID in the chip
  bool versionSeen = false;
  bool lanDisSeen = false;
  bool linkOkSeen = false;
  bool spiFlashEnSeen = false;
  bool lanWakeEnSeen = false;
};

// Reads the CFG file (the /cpcfg file when given) into the medium's CFG table, which must be
// initialised, with the NIC table filled from the chip. 0 or a PgResult code. A /w run takes
// the allocation locks of its files first (cfg_lock.h) and keeps them when the read succeeds,
// until the write-back (cfg_write_back.h) or the end of the adapter job; a node ID whose
// successor would wrap round is refused, since the pool is then used up.
uint32_t ReadCfgTable(IoRequest* context, Adapter* adapter, const CfgMedium& medium);

// The EEPROM medium. /manchg takes the node ID from bytes 2-7 of EepromImage, which the
// content parse has just read.
const CfgMedium& EepromCfgMedium();

uint32_t SetEepromTableFromCfg(IoRequest* context, Adapter* adapter);

// Reports a refused line ("Please Check CFG file" with `hitName`, and the line number).
void ReportCfgLineError(const IoRequest* context, const Adapter* adapter, const CfgReadState& state,
                        const char* hitName);

#endif  // PATCH_AUTOLOAD_CFG_READER_H
