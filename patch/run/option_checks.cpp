/*
 * Applies the rules that span several options, after the handlers have filled the request.
 * CheckOptionCombination first checks the selection and then takes one of two paths: with the
 * flash target the flash sub-command is checked, otherwise command and target get their defaults.
 * Each target set in the request then refuses the options that do not go with it. The order
 * matters, because a target filled in on the second path decides which target check follows. The
 * steps also change the request, and the first nonzero result ends the checks.
 */
#include "patch/run/option_checks.h"

#include <algorithm>
#include <array>
#include <span>

#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"

namespace {

// Commands that work on one adapter's registers or state: they need /#. Without it the job
// would take them for programming (the LED blink and the debug mode included).
constexpr std::array<int32_t, 9> kNeedOneAdapter{CMD_READ_REG,   CMD_WRITE_REG, CMD_READ_PHY,
                                                 CMD_WRITE_PHY,  CMD_SW_RESET,  CMD_DISABLE_ENABLE,
                                                 CMD_HARD_RESET, CMD_IDENTIFY,  CMD_KVN_DEBUG};

// Flash sub-commands that /all runs on every adapter at once.
constexpr std::array<int32_t, 7> kParallelFlashCommands{
    CMD_FLASH_WRITE,        CMD_FLASH_WRITE_SECTOR, CMD_FLASH_WRITE_BLOCK, CMD_ERASE,
    CMD_FLASH_ERASE_SECTOR, CMD_FLASH_ERASE_BLOCK,  CMD_FLASH_VERIFY};

// Commands that need no storage target.
constexpr std::array<int32_t, 10> kNoTargetCommands{
    CMD_HELP,     CMD_READ_REG,       CMD_WRITE_REG, CMD_MAKE_ISO,  CMD_LIST,
    CMD_SW_RESET, CMD_DISABLE_ENABLE, CMD_IDENTIFY,  CMD_KVN_DEBUG, CMD_HARD_RESET};

// Commands whose files name one adapter: refused with /all.
constexpr std::array<int32_t, 5> kOneAdapterFileCommands{CMD_DUMP_MAP, CMD_LOAD_MAP, CMD_DUMP_BIN,
                                                         CMD_NODE_ID, CMD_COMPARE_CFG};

// Commands that only read or repair content: no version check.
constexpr std::array<int32_t, 7> kNoVersionCheckCommands{
    CMD_READ, CMD_CONTENT_BYTE, CMD_DUMP_MAP, CMD_DUMP_BIN, CMD_ERASE, CMD_DUMP, CMD_CLEAR_PARA};

// Commands that only read content: no unknown-content check.
constexpr std::array<int32_t, 3> kNoContentCheckCommands{CMD_READ, CMD_DUMP_MAP, CMD_DUMP};

template <size_t N>
bool OneOf(int32_t code, const std::array<int32_t, N>& codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// PgTarget is a bit mask, so more than one target can be set at the same time.
bool HasTarget(const IoRequest& context, uint32_t bit) {
  return (context.PgTarget & bit) != 0;
}

// Returns the code it was given, so a caller can report and fail in one statement. The text is
// printed through "%s", so a percent sign in it is not read as a format.
uint32_t Refuse(IoRequest& context, const char* message, uint32_t code) {
  Report(&context, DBG_ALWAYS, kColorRed, "%s", message);
  return code;
}

uint32_t CheckSelection(IoRequest& context) {
  const OptionFlags& flags = context.Flags;
  if (OneOf(context.Command, kNeedOneAdapter) && context.NicSelected == 0) {
    return Refuse(context, "Please select one NIC adapter.\n", E_PG_INPUT_ARGS_ERROR);
  }
  if (context.NicSelected != 0 && flags.All != 0) {
    return E_PG_INPUT_ARGS_ERROR;
  }
  // Either FSS flag may stand alone. WrEepFss with WrEfFhs, for example, fails through fssWithFhs,
  // and WrEepFss with WrEfFss through bothFss.
  bool fssWithFhs = (flags.WrEepFss != 0 || flags.WrEfFss != 0) && flags.WrEfFhs != 0;
  bool bothFss = flags.WrEepFss != 0 && flags.WrEfFss != 0;
  bool ifSetAndClear = flags.UsbIf != 0 && flags.ClrIf != 0;
  if (fssWithFhs || bothFss || ifSetAndClear) {
    return E_PG_INPUT_ARGS_ERROR;
  }
  return 0;
}

uint32_t CheckFlashCommand(IoRequest& context) {
  // No default is filled in on the flash path: without a sub-command the request fails, even if a
  // main command was given.
  if (context.FlashCommand == CMD_NONE) {
    return E_PG_NOT_SUPPORT_MODE;
  }
  if (context.Flags.All == 0) {
    return 0;
  }
  // The node ID is recognised by the main command, which OnNodeId sets together with the flash
  // code.
  if (context.FlashCommand == CMD_DUMP_BIN || context.Command == CMD_NODE_ID) {
    return E_PG_INPUT_ARGS_ERROR;
  }
  // A sub-command outside the list is still accepted with /all, but Parallel is not set for it.
  if (OneOf(context.FlashCommand, kParallelFlashCommands)) {
    context.Parallel = 1;
  }
  return 0;
}

uint32_t CompleteCommand(IoRequest& context) {
  OptionFlags& flags = context.Flags;
  // The command must be settled before the target, whose default depends on it. With neither
  // given, the request becomes CMD_WRITE on the EEPROM.
  if (context.Command == CMD_NONE) {
    context.Command = CMD_WRITE;
  }
  if (context.PgTarget == 0 && !OneOf(context.Command, kNoTargetCommands)) {
    context.PgTarget = PG_TARGET_EEPROM;
  }
  if (OneOf(context.Command, kOneAdapterFileCommands) && flags.All != 0) {
    return E_PG_INPUT_ARGS_ERROR;
  }
  // Viewing without a chosen adapter is widened to all of them. With one chosen, All is 0 here,
  // since CheckSelection has refused the pair.
  if ((context.Command == CMD_VIEW || context.Command == CMD_VIEW_MAC) &&
      context.NicSelected == 0) {
    flags.All = 1;
  }
  if (OneOf(context.Command, kNoVersionCheckCommands)) {
    flags.NoCheckVersion = 1;
  }
  // CMD_READ, CMD_DUMP_MAP and CMD_DUMP are in both lists and so skip both checks.
  if (OneOf(context.Command, kNoContentCheckCommands)) {
    flags.NoCheckContent = 1;
  }
  return 0;
}

uint32_t CheckEfuseTarget(IoRequest& context) {
  const OptionFlags& flags = context.Flags;
  // A given EEPROM type is let through only for a write that has WrEepFss set; with CMD_READ, for
  // example, it is refused.
  bool eepromTypeRefused =
      context.Eeprom.EepromTypeGiven != 0 && !(context.Command == CMD_WRITE && flags.WrEepFss != 0);
  if (context.Eeprom.FromEfuse != 0 || context.Flash.LegacyWaveformGiven != 0 ||
      context.Flash.FlashSizeGiven != 0 || eepromTypeRefused) {
    return Refuse(context, "Command is not supported for PG EFUSE.\n", E_PG_COMMAND_INVALID);
  }
  // Undoes the Parallel that CheckFlashCommand may have set when the flash target is chosen as
  // well.
  context.Parallel = 0;
  return 0;
}

uint32_t CheckEepromTarget(IoRequest& context) {
  const OptionFlags& flags = context.Flags;
  // FromEfuse is not among the refused options here, while CheckEfuseTarget refuses it;
  // EfuseFromEeprom is the other way round.
  if (flags.EfuseFromEeprom != 0 || context.Flash.LegacyWaveformGiven != 0 ||
      flags.InternalBlocks != 0 || flags.IcInfo != 0 || context.Flash.FlashSizeGiven != 0) {
    return Refuse(context, "Command is not supported for PG EEPROM.\n", E_PG_COMMAND_INVALID);
  }
  context.Parallel = 0;
  return 0;
}

uint32_t CheckFlashTarget(IoRequest& context) {
  const OptionFlags& flags = context.Flags;
  // LegacyWaveformGiven and FlashSizeGiven, which the other two targets refuse, are left out
  // because this target takes them.
  const std::array<uint32_t, 11> refused{context.Eeprom.EepromTypeGiven,
                                         flags.CfgUnchanged,
                                         flags.MacUnchanged,
                                         flags.CfgSerialIncrease,
                                         flags.ForceSerialWrite,
                                         flags.ShowCfgName,
                                         flags.InternalBlocks,
                                         flags.UsbIf,
                                         flags.WrEepFss,
                                         flags.WrEfFss,
                                         flags.WrEfFhs};
  if (std::any_of(refused.begin(), refused.end(), [](uint32_t given) { return given != 0; })) {
    return Refuse(context, "Command is not supported for PG FLASH.\n", E_PG_COMMAND_INVALID);
  }
  return 0;
}

}  // namespace

uint32_t CheckOptionCombination(IoRequest& context) {
  if (uint32_t result = CheckSelection(context); result != 0) {
    return result;
  }
  uint32_t result =
      HasTarget(context, PG_TARGET_FLASH) ? CheckFlashCommand(context) : CompleteCommand(context);
  // Targets are read again after the step above, since CompleteCommand may have added the EEPROM.
  // Testing `result` each time keeps the first error.
  if (result == 0 && HasTarget(context, PG_TARGET_EFUSE)) {
    result = CheckEfuseTarget(context);
  }
  if (result == 0 && HasTarget(context, PG_TARGET_EEPROM)) {
    result = CheckEepromTarget(context);
  }
  if (result == 0 && HasTarget(context, PG_TARGET_FLASH)) {
    result = CheckFlashTarget(context);
  }
  return result;
}
