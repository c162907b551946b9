/*
 * Carries out one EEPROM command per call: RunEepromCommand switches on context->Command and
 * passes the work to a handler, which reads its arguments from context->Values and returns 0 or a
 * result code. Handlers print their own progress and verdict lines. Several of them replace the
 * writer's code with one code for the whole command, so the caller learns which command failed
 * rather than which step. CommandTakesVersionRecord is a separate list over the same command
 * codes, and the two switches have to be kept in step when a command is added.
 */
#include "patch/flows/eeprom_commands.h"

#include <cstdio>
#include <span>
#include <string>

#include "patch/autoload/content_files.h"
#include "patch/autoload/mac_sources.h"
#include "patch/base/command_codes.h"
#include "patch/base/eeprom_items.h"
#include "patch/base/not_built.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/config_gates.h"
#include "patch/device/nic_mac_address.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_cfg_writer.h"
#include "patch/eeprom/eeprom_clear_para.h"
#include "patch/eeprom/eeprom_compat.h"
#include "patch/eeprom/eeprom_display.h"
#include "patch/eeprom/eeprom_dump.h"
#include "patch/eeprom/eeprom_erase.h"
#include "patch/eeprom/eeprom_record_writer.h"
#include "patch/eeprom/eeprom_stage.h"
#include "patch/flows/eeprom_write_loop.h"

namespace {

// bcdDevice's failure code has no name among the result codes.
constexpr uint32_t kBcdDeviceWriteFailed = 114;
// Longer value lists are broken into lines of this many bytes.
constexpr size_t kValuesPerLine = 8;
constexpr uint8_t kUphy20 = 0;
constexpr uint8_t kUphy30 = 1;

// Keeps a null file name from reaching a %s in the messages.
const char* Text(const char* name) {
  return name != nullptr ? name : "";
}

// The reader keeps the two raw pointers, so it must not be used after the context or adapter is
// gone. The word index has 8 bits, which reaches 256 words or 512 bytes.
EepromWordReader WordReader(IoRequest* context, Adapter* adapter) {
  return [context, adapter](uint8_t word, uint16_t& value) {
    return EepromReadUshort(context, adapter, word, value);
  };
}

EepromWordWriter WordWriter(IoRequest* context, Adapter* adapter) {
  return [context, adapter](uint8_t word, uint16_t value) {
    return EepromWriteUshort(context, adapter, word, value);
  };
}

// The items are shown only after a successful dump; a dump failure is returned as it is.
uint32_t ReadCommand(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "Start to Dump and Parse EEPROM Content\n");
  if (const uint32_t code = DumpEeprom(context, adapter, true, false)) {
    return code;
  }
  Report(context, DBG_INFO, 0, "\n");
  return ShowEepromItems(context, adapter);
}

uint32_t ContentByteCommand(IoRequest* context, Adapter* adapter) {
  const uint16_t offset = context->Values.ContentOffset;
  const uint8_t value = context->Values.ContentValue;
  // The limit itself is already outside: with a limit of 256 the last offset accepted is 255. The
  // check comes before the write, so a bad offset changes nothing.
  if (offset >= context->Eeprom.EepromLimit) {
    Report(context, DBG_INFO, kColorRed, "Write Failed - Invalid EEPROM offset!\n");
    return E_PG_INPUT_ARGS_ERROR;
  }
  const uint8_t bytes[1] = {value};
  if (const uint32_t code = EepromWriteBytes(context, adapter, offset, bytes)) {
    return code;
  }
  Report(context, DBG_INFO, kColorYellow, "Write 0x%02lX to offset 0x%02lX Successfully.\n",
         static_cast<unsigned long>(value), static_cast<unsigned long>(offset));
  return 0;
}

void PrintValues(IoRequest* context, std::span<const uint8_t> bytes) {
  std::string line = " Value = ";
  for (size_t i = 0; i < bytes.size(); ++i) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X ", bytes[i]);
    line += b;
    // No break follows the last byte, because the caller ends the line: 16 bytes get one break,
    // after the eighth, and 8 bytes get none.
    if ((i + 1) % kValuesPerLine == 0 && i + 1 < bytes.size()) {
      line += "\n";
    }
  }
  Report(context, DBG_INFO, 0, "%s", line.c_str());
}

// RecordDataLength must not exceed the size of RecordData, as the span takes it unchecked.
std::span<const uint8_t> RecordBytes(const IoRequest* context) {
  return {context->Values.RecordData.data(), context->Values.RecordDataLength};
}

// The record commands: the record written, then the verdict line.
uint32_t WriteRecord(IoRequest* context, Adapter* adapter) {
  const OptionValues& v = context->Values;
  // The record types below use at most 16 address bits. DASH OCP is the exception and takes
  // RecordAddress itself, so its upper bits are kept.
  const auto address = static_cast<uint16_t>(v.RecordAddress);
  uint32_t code = 0;
  // Each case keeps the writer's code and prints the offset and value before the code is examined,
  // so a failed write also shows what was attempted. Only a command the chip cannot take returns
  // early, with nothing written.
  switch (context->Command) {
    case CMD_WRITE_PLA:
      code = EepromWritePLA(context, adapter, address, v.RecordDataLength, v.RecordData.data());
      Report(context, DBG_INFO, 0, "PLAMACOCP access - Offset 0x%02X\n", address);
      PrintValues(context, RecordBytes(context));
      break;
    case CMD_WRITE_USB:
      code = EepromWriteUSB(context, adapter, address, v.RecordDataLength, v.RecordData.data());
      Report(context, DBG_INFO, 0, "USBMACOCP access - Offset 0x%02X\n", address);
      PrintValues(context, RecordBytes(context));
      break;
    case CMD_WRITE_GPHY:
      code = EepromWriteGPHY(context, adapter, address, v.RecordValue);
      Report(context, DBG_INFO, 0, "GPHY access - Offset 0x%02X\n", address);
      Report(context, DBG_INFO, 0, " Value = 0x%04X", v.RecordValue);
      break;
    case CMD_WRITE_UPHY: {
      const int family = adapter->Family;
      // FAMILY_3320 is in the first set alone, so it takes UPHY 2.0 records and is refused UPHY
      // 3.0 ones. The other two families take both, and any other family or record kind ends in
      // the refusal below.
      const bool gen2Chip = family == FAMILY_3320 || family == FAMILY_3330 || family == FAMILY_3360;
      const bool gen3Chip = family == FAMILY_3330 || family == FAMILY_3360;
      if (v.RecordKind == kUphy20 && gen2Chip) {
        code = EepromWriteUPHY20(context, adapter, static_cast<uint8_t>(address),
                                 static_cast<uint8_t>(v.RecordValue));
        Report(context, DBG_INFO, 0, "UPHY 2.0 access - Offset 0x%02X\n", address);
      } else if (v.RecordKind == kUphy30 && gen3Chip) {
        code = EepromWriteUPHY30(context, adapter, static_cast<uint8_t>(address), v.RecordValue);
        Report(context, DBG_INFO, 0, "UPHY 3.0 access - Offset 0x%02X\n", address);
      } else {
        Report(context, DBG_INFO, kColorRed, "Write Failed\n");
        return E_PG_INPUT_ARGS_ERROR;
      }
      Report(context, DBG_INFO, 0, " Value = 0x%04X", v.RecordValue);
      break;
    }
    case CMD_WRITE_SWDEF:
      code = EepromWriteSWDef(context, adapter, static_cast<uint8_t>(address), v.RecordValue);
      Report(context, DBG_INFO, 0, "SW define type access - channel type 0x%02X\n", address);
      Report(context, DBG_INFO, 0, " Value = 0x%04X", v.RecordValue);
      break;
    // Being the default, this case would treat any other command as a DASH OCP write.
    // RunEepromCommand must therefore send only the record commands here.
    default:  // CMD_WRITE_DASH_OCP
      if (context->HwSuppOtpVer < 2) {
        Report(context, DBG_INFO, kColorRed,
               "This command is not supported for this Ethernet Controller.\n");
        return E_PG_INPUT_ARGS_ERROR;
      }
      code = EepromWriteDashOcp(context, adapter, v.RecordAddress, v.RecordDataLength,
                                v.RecordData.data());
      Report(context, DBG_INFO, 0, "DASHOCP access - Offset 0x%08X\n", v.RecordAddress);
      PrintValues(context, RecordBytes(context));
      break;
  }
  // Ends the value line, which the cases above leave open.
  Report(context, DBG_INFO, 0, "\n");
  if (code != 0) {
    Report(context, DBG_INFO, kColorRed, "Write Failed\n");
    return code;
  }
  Report(context, DBG_INFO, kColorYellow, "Write Successfully\n");
  return 0;
}

// The map is tried first, so it wins when both flags are set. With neither flag, Values.NodeId is
// used as the options left it.
uint32_t NodeIdSource(IoRequest* context, Adapter* adapter) {
  if (context->Flags.MacFromMap != 0) {
    return GetInfoFromMap(context, adapter);
  }
  if (context->Flags.MacFromText != 0) {
    return GetNodeIdFromFile(context);
  }
  return 0;
}

uint32_t NodeIdCommand(IoRequest* context, Adapter* adapter) {
  if (const uint32_t code = NodeIdSource(context, adapter)) {
    return code;
  }
  // A source failure above keeps its own code, while any writer failure here becomes the one node
  // ID code.
  if (WriteOtpData2Eeprom(context, adapter, ItemId::NodeId) != 0) {
    Report(context, DBG_INFO, kColorRed, "Write Mac Address To EEPROM is Failed !!!\n");
    return E_PG_EEPROM_NODEID;
  }
  // The live address follows only after the EEPROM write succeeded, so a failed command leaves the
  // running address alone. The update sits between enabling and disabling PLA configuration, and
  // both calls must stay around it.
  PLAConfigEnable(context, adapter);
  UpdateNicMacAddress(context, adapter);
  PLAConfigDisable(context, adapter);
  const auto& id = context->Values.NodeId;
  Report(context, DBG_INFO, kColorYellow,
         "Write Mac Address =  %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X Successfully\n", id[0], id[1],
         id[2], id[3], id[4], id[5]);
  return 0;
}

// The PID is attempted even when the VID failed, so one item may be written although the command
// reports failure. Either failure gives the same code; the printed lines tell which item it was.
uint32_t VidPidCommand(IoRequest* context, Adapter* adapter) {
  const bool vidOk = WriteOtpData2Eeprom(context, adapter, ItemId::Vid) == 0;
  if (vidOk) {
    Report(context, DBG_INFO, kColorYellow, "Write VID Successfully.\n");
  } else {
    Report(context, DBG_INFO, kColorRed, "Failed to write VID.\n");
  }
  if (WriteOtpData2Eeprom(context, adapter, ItemId::Pid) != 0) {
    Report(context, DBG_INFO, kColorRed, "Failed to write PID.\n");
    return E_PG_EEPROM_VIDPID;
  }
  Report(context, DBG_INFO, kColorYellow, "Write PID Successfully.\n");
  return vidOk ? 0u : uint32_t{E_PG_EEPROM_VIDPID};
}

uint32_t BcdDeviceCommand(IoRequest* context, Adapter* adapter) {
  if (WriteOtpData2Eeprom(context, adapter, ItemId::BcdDevice) != 0) {
    Report(context, DBG_INFO, kColorRed, "Failed to write BCD_DEVICE.\n");
    return kBcdDeviceWriteFailed;
  }
  Report(context, DBG_INFO, kColorYellow, "Write BCD_DEVICE Successfully.\n");
  return 0;
}

// The ID must be one that EepromNicItems holds, because the lookup result is dereferenced without
// a test.
const ConfigItem& NicItem(IoRequest* context, ItemId id) {
  return *FindItem(EepromNicItems(context->Eeprom), id);
}

uint32_t ViewCommand(IoRequest* context, bool withIds) {
  const ConfigItem& node = NicItem(context, ItemId::NodeId);
  const auto& d = node.Data;
  Report(context, DBG_INFO, 0, "NODE ID: %2.2X %2.2X %2.2X %2.2X %2.2X %2.2X\n", d[0], d[1], d[2],
         d[3], d[4], d[5]);
  if (!withIds) {
    return 0;
  }
  const ConfigItem& vid = NicItem(context, ItemId::Vid);
  const ConfigItem& pid = NicItem(context, ItemId::Pid);
  // An item not valid in the EEPROM is shown with the default from the context, so the printed ID
  // need not come from the EEPROM.
  const uint16_t vidValue =
      vid.Valid != 0 ? EepromUsbIdValue(*context, ItemId::Vid, vid) : context->DefaultVid;
  const uint16_t pidValue =
      pid.Valid != 0 ? EepromUsbIdValue(*context, ItemId::Pid, pid) : context->DefaultPid;
  // The high byte is printed first: 0x1234 appears as "12 34".
  Report(context, DBG_INFO, 0, "VID: %2.2X %2.2X\n", vidValue >> 8, vidValue & 0xFF);
  Report(context, DBG_INFO, 0, "PID: %2.2X %2.2X\n", pidValue >> 8, pidValue & 0xFF);
  return 0;
}

// Unlike the dump inside ReadCommand, a failure gets its own message here; the code is passed on
// unchanged.
uint32_t DumpCommand(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "Start Dump EEPROM Content.\n");
  const uint32_t code = DumpEeprom(context, adapter, true, false);
  if (code != 0) {
    Report(context, DBG_INFO, 0, "Dump EEPROM content failed!!!\n");
  }
  return code;
}

// The walk reads the content from the shadow, so a failed read shows here, never as a clear
// that found nothing.
uint32_t ClearParaCommand(IoRequest* context, Adapter* adapter) {
  // The order matters: the dump fills the shadow that the clear walks, and a failed dump stops the
  // clear from running at all. Both failures give the same code.
  if (DumpEeprom(context, adapter, false, true) != 0 ||
      ClearEepromPara(context, adapter, context->Values.ClrParaMask) != 0) {
    return E_PG_EEPROM_CLEAR_PARA;
  }
  return 0;
}

uint32_t Unsupported(IoRequest* context) {
  Report(context, DBG_INFO, 0, "Not-Supported Command in EEPROM Mode.\n");
  Report(context, DBG_INFO, 0, "Please Type \"/h\" for more information.\n");
  return E_PG_INPUT_ARGS_ERROR;
}

}  // namespace

// Commands not listed get false, among them erase, map load, VID/PID and bcdDevice, although those
// write too. A new command that needs the record must be added here explicitly.
bool CommandTakesVersionRecord(uint32_t command) {
  switch (command) {
    case CMD_WRITE:
    case CMD_CONTENT_BYTE:
    case CMD_WRITE_PLA:
    case CMD_WRITE_USB:
    case CMD_WRITE_GPHY:
    case CMD_WRITE_UPHY:
    case CMD_WRITE_SWDEF:
    case CMD_WRITE_DASH_OCP:
    case CMD_NODE_ID:
    case CMD_COMPARE_CFG:
    case CMD_COMPARE_EFUSE_EEPROM:
    case CMD_RECOVERY:
    case CMD_CLEAR_PARA:
    case CMD_COMPAT:
      return true;
    default:
      return false;
  }
}

// The reference endBefore is handed on to the CFG write and the compatibility patch only; the
// other commands leave the caller's value as it was.
uint32_t RunEepromCommand(IoRequest* context, Adapter* adapter, uint32_t& endBefore) {
  switch (context->Command) {
    case CMD_READ:
      return ReadCommand(context, adapter);
    case CMD_WRITE:
      return WriteCfgLoop(context, adapter, endBefore);
    case CMD_CONTENT_BYTE:
      return ContentByteCommand(context, adapter);
    case CMD_WRITE_PLA:
    case CMD_WRITE_USB:
    case CMD_WRITE_GPHY:
    case CMD_WRITE_UPHY:
    case CMD_WRITE_SWDEF:
    case CMD_WRITE_DASH_OCP:
      return WriteRecord(context, adapter);
    case CMD_DUMP_MAP:
      Report(context, DBG_INFO, 0, "Dump EEPROM content to %s\n", Text(context->MapFileName));
      // The map and bin commands get word access as a callable bound to this context and adapter,
      // so the file code needs no EEPROM access function of its own.
      return DumpEepromToMap(context, adapter, context->MapFileName, WordReader(context, adapter));
    case CMD_LOAD_MAP:
      Report(context, DBG_INFO, 0, "Load EEPROM content from %s\n", Text(context->MapFileName));
      return LoadEepromFromMap(context, adapter, context->MapFileName,
                               WordWriter(context, adapter));
    case CMD_DUMP_BIN:
      Report(context, DBG_INFO, 0, "Dump EEPROM content to %s\n", Text(context->BinFileName));
      return DumpEepromToBin(context, adapter, context->BinFileName, WordReader(context, adapter));
    case CMD_ERASE:
      Report(context, DBG_INFO, 0, "Erase EEPROM.\n");
      return EepromEraseAll(context, adapter);
    case CMD_DUMP:
      return DumpCommand(context, adapter);
    case CMD_NODE_ID:
      return NodeIdCommand(context, adapter);
    case CMD_VID_PID:
      return VidPidCommand(context, adapter);
    case CMD_BCD_DEVICE:
      return BcdDeviceCommand(context, adapter);
    case CMD_COMPARE_CFG:
      return CompareCfgWithEeprom(context, adapter);
    case CMD_COMPARE_EFUSE_EEPROM:  // the comparison follows the housekeeping
    case CMD_RECOVERY:
      return 0;
    case CMD_VIEW:
      return ViewCommand(context, false);
    case CMD_VIEW_MAC:
      return ViewCommand(context, true);
    case CMD_CLEAR_PARA:
      return ClearParaCommand(context, adapter);
    case CMD_COMPAT:
      return EepromCompatPatchCommand(context, adapter, endBefore);
    // Command codes without a case end in a printed notice and the argument error, with no EEPROM
    // access.
    default:
      return Unsupported(context);
  }
}
