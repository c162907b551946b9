/*
 * Carries out the run's command on the eFuse: RunEfuseCommand picks one handler by
 * context->Command, and the handler takes its arguments from context->Values. ProgramEfuse calls
 * it after the preparation and looks at the end of the content afterwards, so the handlers only
 * burn or read, report and return a code. The record writers burn first and then print what was
 * asked for, closing with Verdict, which passes the code on unchanged. The /w sequence and the map
 * load live in the flow and are only called from here.
 */
#include "patch/flows/efuse_commands.h"

#include "patch/autoload/mac_sources.h"
#include "patch/efuse/efuse_display.h"
#include "patch/efuse/efuse_dump.h"

#include "patch/autoload/content_files.h"
#include "patch/base/command_codes.h"
#include "patch/base/not_built.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/nic_mac_address.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_clear_para.h"
#include "patch/efuse/efuse_device_reader.h"
#include "patch/efuse/efuse_item_writer.h"
#include "patch/efuse/efuse_writers.h"
#include "patch/flows/efuse_flow.h"

namespace {

// `format` has to take exactly one integer, the byte. Sixteen values fill a line; the closing
// newline comes in every case, so 16 bytes end with an empty line and 0 bytes print just that
// newline.
void ShowBytes(const IoRequest* context, const uint8_t* data, uint32_t length, const char* format) {
  for (uint32_t i = 0; i < length; ++i) {
    Report(context, DBG_INFO, 0, format, data[i]);
    if (i % 16 == 15) {
      Report(context, DBG_INFO, 0, "\n");
    }
  }
  Report(context, DBG_INFO, 0, "\n");
}

uint32_t Verdict(const IoRequest* context, uint32_t result) {
  if (result == 0) {
    Report(context, DBG_INFO, kColorYellow, "Write Successfully\n");
  } else {
    Report(context, DBG_INFO, kColorRed, "Write Failed\n");
  }
  return result;
}

// Burns one raw byte with no record around it. The checks run from cheap to costly, access mode,
// offset, then the old value, and the burn comes only after all three passed.
uint32_t WriteContentByte(IoRequest* context, Adapter* adapter) {
  const OptionValues& v = context->Values;
  if (context->Efuse.EfuseDwordAccess != 0) {
    Report(context, DBG_INFO, kColorRed,
           "This command is not supported for this Ethernet Controller.\n");
    return E_PG_INPUT_ARGS_ERROR;
  }
  // The end is exclusive: with EfuseAutoloadEnd at 0x100, offset 0xFF is accepted and 0x100
  // refused.
  if (v.ContentOffset >= context->Efuse.EfuseAutoloadEnd) {
    Report(context, DBG_INFO, kColorRed, "Write Failed - Invalid Efuse offset!\n");
    return E_PG_INPUT_ARGS_ERROR;
  }
  uint8_t old = 0;
  if (const uint32_t code = EFuseRead(context, adapter, v.ContentOffset, old)) {
    return code;
  }
  // A burn only clears bits, so only a blank 0xFF cell can take any value: 0x0F burnt over 0xF0
  // would leave 0x00.
  if (old != 0xFF) {
    Report(context, DBG_INFO, kColorRed,
           "Write 0x%02lX to offset 0x%02lX Failed - Offset not empty!.\n",
           static_cast<unsigned long>(v.ContentValue), static_cast<unsigned long>(v.ContentOffset));
    return E_PG_EFUSE_NOT_EMPTY;
  }
  const uint32_t result = EFuseWrite(context, adapter, v.ContentOffset, v.ContentValue);
  if (result == 0) {
    Report(context, DBG_INFO, kColorYellow, "Write 0x%02lX to offset 0x%02lX Successfully.\n",
           static_cast<unsigned long>(v.ContentValue), static_cast<unsigned long>(v.ContentOffset));
  }
  return result;
}

// Serves both the PLA and the USB command; `usb` picks the writer and the text. The address is cut
// to 16 bits, and the report shows that cut address, the one handed to the writer. Address and
// data are printed after a failed burn too, ahead of the verdict.
uint32_t WriteRegisterRecord(IoRequest* context, Adapter* adapter, bool usb) {
  const OptionValues& v = context->Values;
  const auto address = static_cast<uint16_t>(v.RecordAddress);
  const uint32_t result = usb ? EfuseWriteUSB(context, adapter, address, v.RecordDataLength,
                                              v.RecordData.data(), EFUSE_MAIN_AREA)
                              : EfuseWritePLA(context, adapter, address, v.RecordDataLength,
                                              v.RecordData.data(), EFUSE_MAIN_AREA);
  Report(context, DBG_INFO, 0,
         usb ? "USBMACOCP access - Offset 0x%02X\n" : "PLAMACOCP access - Offset 0x%02X\n",
         address);
  Report(context, DBG_INFO, 0, " Value = ");
  ShowBytes(context, v.RecordData.data(), v.RecordDataLength, "%2.2X ");
  return Verdict(context, result);
}

uint32_t WriteGphyRecord(IoRequest* context, Adapter* adapter) {
  const OptionValues& v = context->Values;
  const uint32_t result =
      EfuseWriteGPHY(context, adapter, static_cast<uint16_t>(v.RecordAddress), v.RecordValue);
  Report(context, DBG_INFO, 0, "GPHY access - Offset 0x%02X\n", v.RecordAddress);
  return Verdict(context, result);
}

// The 3330 and 3360 families pass for both kinds, 3320 only with `usb3` false; other families are
// refused.
bool UphyFamily(const Adapter* adapter, bool usb3) {
  const int32_t f = adapter->Family;
  return f == FAMILY_3330 || f == FAMILY_3360 || (!usb3 && f == FAMILY_3320);
}

uint32_t WriteUphyRecord(IoRequest* context, Adapter* adapter) {
  const OptionValues& v = context->Values;
  const auto reg = static_cast<uint8_t>(v.RecordAddress);
  if (v.RecordKind == 0 && UphyFamily(adapter, false)) {
    const uint32_t result = EfuseWriteUPHY20(context, adapter, reg,
                                             static_cast<uint8_t>(v.RecordValue), EFUSE_MAIN_AREA);
    Report(context, DBG_INFO, 0, "UPHY 2.0 access - Offset 0x%02X\n", reg);
    return Verdict(context, result);
  }
  if (v.RecordKind == 1 && UphyFamily(adapter, true)) {
    const uint32_t result = EfuseWriteUPHY30(context, adapter, reg, v.RecordValue, EFUSE_MAIN_AREA);
    Report(context, DBG_INFO, 0, "UPHY 3.0 access - Offset 0x%02X\n", reg);
    return Verdict(context, result);
  }
  return Verdict(context, E_PG_INPUT_ARGS_ERROR);
}

uint32_t WriteSwDefRecord(IoRequest* context, Adapter* adapter) {
  const OptionValues& v = context->Values;
  // Low byte first: data 0x34, 0x12 gives 0x1234. Two bytes are read whatever RecordDataLength
  // says.
  const auto value = static_cast<uint16_t>(v.RecordData[0] | (v.RecordData[1] << 8));
  const uint32_t result =
      EfuseWriteSWDef(context, adapter, static_cast<uint8_t>(v.RecordAddress), value);
  Report(context, DBG_INFO, 0, "SW define type access - channel type 0x%02X\n", v.RecordAddress);
  return Verdict(context, result);
}

uint32_t WriteDashOcpRecord(IoRequest* context, Adapter* adapter) {
  const OptionValues& v = context->Values;
  // Refused before the burn when the OTP version is below 2. The address is then passed on without
  // a cast, unlike in the PLA and USB records.
  if (context->HwSuppOtpVer < 2) {
    Report(context, DBG_INFO, kColorRed,
           "This command is not supported for this Ethernet Controller.\n");
    return E_PG_INPUT_ARGS_ERROR;
  }
  const uint32_t result =
      EfuseWriteDashOcp(context, adapter, v.RecordAddress, v.RecordDataLength, v.RecordData.data());
  Report(context, DBG_INFO, 0, "DASHOCP access - Offset 0x%08X\n", v.RecordAddress);
  ShowBytes(context, v.RecordData.data(), v.RecordDataLength, "0x%02X ");
  return Verdict(context, result);
}

uint32_t ClearParameters(IoRequest* context, Adapter* adapter) {
  // The detailed code is dropped: the caller sees E_PG_EFUSE_CLEAR_PARA for any failure.
  if (ClearEfusePara(context, adapter, context->Values.ClrParaMask) != 0) {
    return E_PG_EFUSE_CLEAR_PARA;
  }
  return 0;
}

uint32_t WriteNodeIdCommand(IoRequest* context, Adapter* adapter) {
  // With both flags set the map wins and the text file is not read; with neither, nothing is
  // loaded here. A failed load returns its own code before anything is burnt, while a failed burn
  // below becomes E_PG_EFUSE_NODEID.
  if (context->Flags.MacFromMap != 0 || context->Flags.MacFromText != 0) {
    const uint32_t code = context->Flags.MacFromMap != 0 ? GetInfoFromMap(context, adapter)
                                                         : GetNodeIdFromFile(context);
    if (code != 0) {
      Report(context, DBG_INFO, kColorRed, "Write Mac Address To EFuse is Failed !!!\n");
      return code;
    }
  }
  if (WriteOtpData2EFuse(context, adapter, EfuseOtpItem::kNodeId) != 0) {
    Report(context, DBG_INFO, kColorRed, "Write Mac Address To EFuse is Failed !!!\n");
    return E_PG_EFUSE_NODEID;
  }
  // Reached only once the burn succeeded, so a failed one does not change the address the NIC
  // uses.
  UpdateNicMacAddress(context, adapter);
  Report(context, DBG_INFO, kColorYellow, "Write Mac Address = ");
  for (const uint8_t byte : context->Values.NodeId) {
    Report(context, DBG_INFO, kColorYellow, " %2.2X", byte);
  }
  Report(context, DBG_INFO, kColorYellow, " Successfully\n");
  return 0;
}

// Both values are checked before either is burnt. After that the two burns are independent: a
// failed VID does not hold back the PID, each gets its own line, and one failure is enough for
// E_PG_EFUSE_VIDPID.
uint32_t WriteVidPidCommand(IoRequest* context, Adapter* adapter) {
  // A refused PID burns no VID either: the pair belongs together.
  if (CheckOtpItemValue(context, adapter, EfuseOtpItem::kPid) != 0 ||
      CheckOtpItemValue(context, adapter, EfuseOtpItem::kVid) != 0) {
    Report(context, DBG_INFO, kColorRed, "Failed to write PID.\n");
    return E_PG_EFUSE_VIDPID;
  }
  const bool vid = WriteOtpData2EFuse(context, adapter, EfuseOtpItem::kVid) == 0;
  if (vid) {
    Report(context, DBG_INFO, kColorYellow, "Write VID Successfully.\n");
  } else {
    Report(context, DBG_INFO, kColorRed, "Failed to write VID.\n");
  }
  const bool pid = WriteOtpData2EFuse(context, adapter, EfuseOtpItem::kPid) == 0;
  if (pid) {
    Report(context, DBG_INFO, kColorYellow, "Write PID Successfully.\n");
  } else {
    Report(context, DBG_INFO, kColorRed, "Failed to write PID.\n");
  }
  if (!vid || !pid) {
    return E_PG_EFUSE_VIDPID;
  }
  return 0;
}

uint32_t WriteBcdDeviceCommand(IoRequest* context, Adapter* adapter) {
  if (WriteOtpData2EFuse(context, adapter, EfuseOtpItem::kBcdDevice) != 0) {
    Report(context, DBG_INFO, kColorRed, "Failed to write BCD_DEVICE.\n");
    return E_PG_EFUSE_BCD_DEVICE;
  }
  Report(context, DBG_INFO, kColorYellow, "Write BCD_DEVICE Successfully.\n");
  return 0;
}

uint32_t DumpToFile(IoRequest* context, Adapter* adapter, bool map) {
  const char* name = map ? context->MapFileName : context->BinFileName;
  // Without a file name the command ends here, before the eFuse is read.
  if (name == nullptr) {
    return E_PG_FILE_OPEN_ERROR;
  }
  Report(context, DBG_INFO, 0, "Dump EFuse content to %s\n", name);
  const EfuseByteReader read = EfuseDeviceReader(context, adapter);
  return map ? DumpEfuseToMap(context, adapter, name, read)
             : DumpEfuseToBin(context, adapter, name, read);
}

// A failed dump ends the command, so no items are shown after it. The items were parsed in
// PrepareContent, which runs for this command because it is not one of the raw ones.
uint32_t ReadAndShow(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "Start to Dump and Parse EFuse Content\n");
  if (const uint32_t code = DumpEFuse(context, adapter, true, false)) {
    return code;
  }
  Report(context, DBG_INFO, 0, "\n");
  return ShowEfuseItems(context, adapter);
}

uint32_t DumpCommand(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_INFO, 0, "Start Dump EFuse Content.\n");
  // This command skips PrepareContent, so it stops at the bytes and shows no items; content that
  // would not parse can still be dumped.
  const uint32_t result = DumpEFuse(context, adapter, true, false);
  if (result != 0) {
    Report(context, DBG_INFO, 0, "Dump Efuse failed!!!\n");
  }
  Report(context, DBG_INFO, 0, "\n");
  return result;
}

}  // namespace

// Called only when the steps before it succeeded. Each code is returned as it is and becomes the
// run's result.
uint32_t RunEfuseCommand(IoRequest* context, Adapter* adapter) {
  switch (context->Command) {
    case CMD_WRITE:
      return RunEfuseWrite(context, adapter);
    case CMD_CONTENT_BYTE:
      return WriteContentByte(context, adapter);
    case CMD_WRITE_PLA:
      return WriteRegisterRecord(context, adapter, false);
    case CMD_WRITE_USB:
      return WriteRegisterRecord(context, adapter, true);
    case CMD_WRITE_GPHY:
      return WriteGphyRecord(context, adapter);
    case CMD_WRITE_UPHY:
      return WriteUphyRecord(context, adapter);
    case CMD_WRITE_SWDEF:
      return WriteSwDefRecord(context, adapter);
    case CMD_WRITE_DASH_OCP:
      return WriteDashOcpRecord(context, adapter);
    case CMD_LOAD_MAP:
      return LoadEFuse(context, adapter);
    // CheckNICEfuseContent burns out stray bytes during the preparation when the recovery flag is
    // set, and ProgramEfuse compares the two memories after the housekeeping. Returning 0 lets the
    // flow go on to those later steps.
    case CMD_COMPARE_EFUSE_EEPROM:
    case CMD_RECOVERY:
      return 0;  // the work is done around the command
    case CMD_CLEAR_PARA:
      return ClearParameters(context, adapter);
    case CMD_READ:
      return ReadAndShow(context, adapter);
    case CMD_DUMP_MAP:
      return DumpToFile(context, adapter, true);
    case CMD_DUMP_BIN:
      return DumpToFile(context, adapter, false);
    case CMD_DUMP:
      return DumpCommand(context, adapter);
    case CMD_NODE_ID:
      return WriteNodeIdCommand(context, adapter);
    case CMD_VID_PID:
      return WriteVidPidCommand(context, adapter);
    case CMD_BCD_DEVICE:
      return WriteBcdDeviceCommand(context, adapter);
    case CMD_COMPARE_CFG:
      return CompareEfuseWithCfg(context, adapter);
    case CMD_VIEW:
      return ShowEfuseNodeId(context, false);
    case CMD_VIEW_MAC:
      return ShowEfuseNodeId(context, true);
    default:
      Report(context, DBG_INFO, 0, "Not-Supported Command in EFuse Mode.\n");
      Report(context, DBG_INFO, 0, "Please Type \"/h\" for more information.\n");
      return E_PG_INPUT_ARGS_ERROR;
  }
}
