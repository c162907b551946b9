/*
 * Runs single device commands through a table that pairs each command code with its handler. The
 * adapter job looks up the code, calls the row's handler and acts on the code it returns. The
 * register and PHY handlers take their operands from the context's parsed option values and show
 * the value only after the transfer succeeded. Register failures become one general code, while
 * PHY failures keep their own so that the job can tell them apart.
 */
#include "patch/run/job_commands.h"

#include <array>

#include "kvldiag.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/base/result_record.h"
#include "patch/device/breakpoints.h"
#include "patch/device/device_wait.h"
#include "patch/device/gphy_access.h"
#include "patch/device/guarded_access.h"
#include "patch/device/led.h"
#include "patch/device/patch_code.h"
#include "patch/device/register_type.h"
#include "patch/host/adapter_restart.h"
#include "patch/host/chip_reset.h"

namespace {

// "Value = " and the bytes, eight to a line; the closing line end goes to the console and,
// when `endInLog`, to the log too.
void ShowBytes(const IoRequest* context, const uint8_t* bytes, uint32_t count, bool endInLog) {
  Report(context, DBG_ALWAYS, 0, "Value = ");
  for (uint32_t i = 0; i < count; ++i) {
    // Also true for i = 0, so the bytes start below the "Value = " line: ten bytes print as a row
    // of eight and a row of two.
    if (i % 8 == 0) {
      Report(context, DBG_ALWAYS, 0, "\n");
    }
    Report(context, DBG_ALWAYS, 0, "0x%02X ", bytes[i]);
  }
  if (endInLog) {
    Report(context, DBG_ALWAYS, 0, "\n");
  } else {
    DbgPrint(context, DBG_ALWAYS, "\n");
  }
}

// The commands show what the adapter answered, so a failed transfer must be seen as one:
// the types that count a failure as success read and write as their retried forms here.
uint8_t CommandRegType(uint8_t type) {
  if (type == REG_USB_SKIP_FAIL) {
    return REG_USB;
  }
  if (type == REG_PLA_SKIP_FAIL) {
    return REG_PLA;
  }
  return type;
}

// A failed transfer shows no value (none was read or written) and fails the command.
uint32_t RegisterCommandFailed(const IoRequest* context, const char* what) {
  const OptionValues& v = context->Values;
  Report(context, DBG_ALWAYS, kColorRed, "%s register failed: Type(0x%02X), Offset(0x%04X)\n", what,
         v.RegType, v.RegOffset);
  return PG_FAILED;
}

uint32_t ReadRegisterCommand(IoRequest* context, Adapter* adapter) {
  const OptionValues& v = context->Values;
  std::array<uint8_t, kRegDataSize> buffer{};
  // Zero means failure for the register transfers, the reverse of the PHY helpers, where zero is
  // success.
  if (ReadRegs(context, adapter, CommandRegType(v.RegType), v.RegOffset, buffer.data(),
               v.RegBytes) == 0) {
    return RegisterCommandFailed(context, "Read");
  }
  Report(context, DBG_ALWAYS, 0, "Read register: Type(0x%02X), Offset(0x%04X), Bytes(0x%02X)\n",
         v.RegType, v.RegOffset, v.RegBytes);
  ShowBytes(context, buffer.data(), v.RegBytes, true);
  // A command that completed returns this nonzero code, so callers must not take every nonzero
  // result for a failure.
  return E_PG_COMMAND_OTHER;
}

uint32_t WriteRegisterCommand(IoRequest* context, Adapter* adapter) {
  const OptionValues& v = context->Values;
  if (WriteRegs(context, adapter, CommandRegType(v.RegType), v.RegOffset, v.RegData.data(),
                v.RegBytes) == 0) {
    return RegisterCommandFailed(context, "Write");
  }
  Report(context, DBG_ALWAYS, 0, "Write register: Type(0x%02X), Offset(0x%04X), Bytes(0x%02X)\n",
         v.RegType, v.RegOffset, v.RegBytes);
  // The log keeps these bytes without a closing line end, and the tests check for that.
  ShowBytes(context, v.RegData.data(), v.RegBytes, false);
  return E_PG_COMMAND_OTHER;
}

// The driver's PHY access bracket stays closed around every PHY command, failed or not.
uint32_t ReadPhyCommand(IoRequest* context, Adapter* adapter) {
  const OptionValues& v = context->Values;
  API_PHYAccessStart(&adapter->Device);
  uint16_t value = 0;
  const uint32_t result = ReadGPhyUshort(context, adapter, v.PhyBase, v.PhyOffset, value);
  // No early return on failure: falling through is what gets the closing access call made.
  if (result == 0) {
    Report(context, DBG_ALWAYS, 0, "Read GPHY register: Base Address(0x%04X), Offset(0x%04X)\n",
           v.PhyBase, v.PhyOffset);
    Report(context, DBG_ALWAYS, 0, "Value = ");
    Report(context, DBG_ALWAYS, 0, "0x%04X ", value);
    Report(context, DBG_ALWAYS, 0, "\n");
  }
  API_PHYAccessEnd(&adapter->Device);
  return result == 0 ? E_PG_COMMAND_OTHER : result;
}

uint32_t WritePhyCommand(IoRequest* context, Adapter* adapter) {
  const OptionValues& v = context->Values;
  API_PHYAccessStart(&adapter->Device);
  const uint32_t result = WriteGPhyUshort(context, adapter, v.PhyBase, v.PhyOffset, v.PhyValue);
  if (result == 0) {
    Report(context, DBG_ALWAYS, 0, "Write GPHY register: Base Address(0x%04X), Offset(0x%04X)\n",
           v.PhyBase, v.PhyOffset);
    Report(context, DBG_ALWAYS, 0, "Value = ");
    Report(context, DBG_ALWAYS, 0, "0x%04X ", v.PhyValue);
    Report(context, DBG_ALWAYS, 0, "\n");
  }
  API_PHYAccessEnd(&adapter->Device);
  return result == 0 ? E_PG_COMMAND_OTHER : result;
}

// A chip that reconnects by itself after the reset needs its USB patch again.
uint32_t SoftwareResetCommand(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_ALWAYS, 0, "Software Reset\n");
  // Breakpoints go off first on every chip; only a reconnecting one has them configured again,
  // after its USB patch is submitted and before the reset.
  KV_ISRAM_DisableBP(context, adapter);
  if (context->HwSuppSwReconnect == 1) {
    KV_USB_ISRAM_SubmitPatchCode(context, adapter);
    KV_USB_ISRAM_ConfigBP(context, adapter);
  }
  // The reset leaves the adapter closed, so it comes last; later access has to open the adapter
  // again.
  SWReset(context, adapter);
  return E_PG_COMMAND_OTHER;
}

uint32_t DisableEnableCommand(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_ALWAYS, 0, "Disable/Enable Nic\n");
  return ResetKvnAdapter(context, adapter) == 0 ? E_PG_COMMAND_OTHER : PG_FAILED;
}

uint32_t IdentifyCommand(IoRequest* context, Adapter* adapter) {
  // 100 toggles with a 50 ms wait after each take about five seconds, and the even count leaves
  // the LED in its normal pattern.
  for (uint32_t i = 0; i < kLedBlinkCount; ++i) {
    BlinkLED(context, adapter);
    DeviceWait(context, kLedBlinkWaitMs);
  }
  return E_PG_COMMAND_OTHER;
}

uint32_t DebugModeCommand(IoRequest* context, Adapter* adapter) {
  // The job returns right after a command, without storing or printing its result, so this handler
  // does both itself; until here the slot holds the 0 from the chip profile step.
  context->Results[adapter->NicIndex] = E_PG_DEBUG_MODE;
  if (context->LogResult != 0) {
    PrintResult(E_PG_DEBUG_MODE, context->LogFile, context->BrandName);
  }
  return E_PG_DEBUG_MODE;
}

uint32_t HardResetCommand(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_ALWAYS, 0, "Hard Reset\n");
  UsbHardReset(context, adapter);
  return E_PG_COMMAND_OTHER;
}

// The lookup returns the first row with a matching code, so each code belongs here once. A command
// without a row makes the job go on to programming.
constexpr JobCommand kCommands[] = {
    {CMD_READ_REG, "/rreg", ReadRegisterCommand},
    {CMD_WRITE_REG, "/wreg", WriteRegisterCommand},
    {CMD_READ_PHY, "/rregphy", ReadPhyCommand},
    {CMD_WRITE_PHY, "/wregphy", WritePhyCommand},
    {CMD_SW_RESET, "/rst", SoftwareResetCommand},
    {CMD_DISABLE_ENABLE, "/rest", DisableEnableCommand},
    {CMD_IDENTIFY, "/idnt", IdentifyCommand},
    {CMD_KVN_DEBUG, "/kvndbg", DebugModeCommand},
    {CMD_HARD_RESET, "/hardrst", HardResetCommand},
};

}  // namespace

std::span<const JobCommand> JobCommands() {
  return kCommands;
}

const JobCommand* FindJobCommand(int32_t code) {
  for (const JobCommand& command : kCommands) {
    if (command.code == code) {
      return &command;
    }
  }
  return nullptr;
}

bool IsPhyCommandFailure(uint32_t result) {
  // A register command's PG_FAILED does not match, so the job reports it as kCommand, while these
  // two codes come back with kFinished.
  return result == GPHY_READ_FAIL || result == GPHY_WRITE_FAIL;
}
