// Handlers of the options without arguments.
#include "patch/run/option_handlers.h"

#include "patch/base/command_codes.h"
#include "patch/base/result_codes.h"

// The first claim stands: a second one gets the conflict and Command keeps the earlier code.
uint32_t ClaimCommand(IoRequest& context, int32_t code) {
  if (context.Command != CMD_NONE) {
    return E_PG_ACTION_CONFLICT;
  }
  context.Command = code;
  return 0;
}

// A clash clears the field, unlike in ClaimCommand, so a further claim would succeed. The caller
// must therefore not ignore the conflict.
uint32_t ClaimFlashCommand(IoRequest& context, int32_t code) {
  if (context.FlashCommand != CMD_NONE) {
    // A second sub-command leaves none chosen.
    context.FlashCommand = CMD_NONE;
    return E_PG_ACTION_CONFLICT;
  }
  context.FlashCommand = code;
  return 0;
}

namespace {

// The row holds pointers to members of Flags, so a table entry names the fields to set; null means
// there is none.
void SetFlags(IoRequest& context, const OptionRow& row) {
  if (row.flag != nullptr) {
    context.Flags.*row.flag = 1;
  }
  if (row.alsoFlag != nullptr) {
    context.Flags.*row.alsoFlag = 1;
  }
}

}  // namespace

uint32_t OnCommand(IoRequest& context, ArgCursor&, const OptionRow& row) {
  uint32_t result = ClaimCommand(context, row.code);
  // Flags are set only after a successful claim, so a refused command leaves them as they were.
  if (result == 0) {
    SetFlags(context, row);
  }
  return result;
}

uint32_t OnFlashCommand(IoRequest& context, ArgCursor&, const OptionRow& row) {
  return ClaimFlashCommand(context, row.flashCode);
}

// Options that name the same action for every target set both codes and need both free.
uint32_t OnBothCommands(IoRequest& context, ArgCursor&, const OptionRow& row) {
  // Both fields are tested before either is written, so a refusal keeps the earlier codes.
  // ClaimFlashCommand would clear an earlier sub-command.
  if (context.Command != CMD_NONE || context.FlashCommand != CMD_NONE) {
    return E_PG_ACTION_CONFLICT;
  }
  context.Command = row.code;
  context.FlashCommand = row.flashCode;
  return 0;
}

// A flash sub-command that also sets the main command: refused when either is taken, so
// that an earlier command is never silently replaced.
uint32_t OnFlashAndCommand(IoRequest& context, ArgCursor&, const OptionRow& row) {
  uint32_t result = ClaimFlashCommand(context, row.flashCode);
  if (result != 0) {
    return result;
  }
  if (context.Command != CMD_NONE) {
    // Takes back the claim made just above, so that no sub-command is left from a refused option.
    context.FlashCommand = CMD_NONE;
    return E_PG_ACTION_CONFLICT;
  }
  context.Command = row.code;
  return 0;
}

uint32_t OnEraseAll(IoRequest& context, ArgCursor& cursor, const OptionRow& row) {
  uint32_t result = OnFlashAndCommand(context, cursor, row);
  // The mark belongs to the accepted command only; a conflict leaves it untouched.
  if (result == 0) {
    context.Eeprom.EraseAll = 1;
  }
  return result;
}

uint32_t OnTarget(IoRequest& context, ArgCursor&, const OptionRow& row) {
  // For targets the row's code is a set of bits, and several target options add up.
  context.PgTarget |= static_cast<uint32_t>(row.code);
  return 0;
}

uint32_t OnFlag(IoRequest& context, ArgCursor&, const OptionRow& row) {
  SetFlags(context, row);
  return 0;
}

uint32_t OnLog(IoRequest& context, ArgCursor&, const OptionRow&) {
  context.LogResult = 1;
  return 0;
}

uint32_t OnNicFilter(IoRequest& context, ArgCursor&, const OptionRow& row) {
  // Filters add up in the same way, so a second one does not replace the first.
  context.NicFilter |= static_cast<uint32_t>(row.code);
  return 0;
}

uint32_t OnEepromType(IoRequest& context, ArgCursor&, const OptionRow& row) {
  // No command is claimed and no conflict is possible: the last type given is the one that counts.
  context.Eeprom.EepromType = row.code;
  context.Eeprom.EepromTypeGiven = 1;
  return 0;
}

namespace {

// /effreep and /eepfref are forms of the write command.
uint32_t ClaimWriteCommand(IoRequest& context) {
  // A write already claimed is accepted, so both forms can follow a write option or each other.
  if (context.Command != CMD_NONE && context.Command != CMD_WRITE) {
    return E_PG_ACTION_CONFLICT;
  }
  context.Command = CMD_WRITE;
  return 0;
}

}  // namespace

uint32_t OnEfuseFromEeprom(IoRequest& context, ArgCursor&, const OptionRow&) {
  uint32_t result = ClaimWriteCommand(context);
  if (result == 0) {
    context.Flags.EfuseFromEeprom = 1;
  }
  return result;
}

uint32_t OnEepromFromEfuse(IoRequest& context, ArgCursor&, const OptionRow&) {
  uint32_t result = ClaimWriteCommand(context);
  if (result == 0) {
    context.Eeprom.FromEfuse = 1;
  }
  return result;
}

uint32_t OnIcInfo(IoRequest& context, ArgCursor&, const OptionRow&) {
  // The command is fixed as CMD_DUMP and the row is not used. Target and flag follow only if the
  // claim succeeds.
  uint32_t result = ClaimCommand(context, CMD_DUMP);
  if (result == 0) {
    context.PgTarget |= PG_TARGET_EFUSE;
    context.Flags.IcInfo = 1;
  }
  return result;
}

uint32_t OnLegacyWaveform(IoRequest& context, ArgCursor&, const OptionRow&) {
  context.Flash.FlashSwWaveform = 1;
  context.Flash.FlashBufferedWaveform = 0;
  // This mark is what the EFUSE and EEPROM checks test, so the option is refused for those
  // targets. OnSwWaveform does not set it and passes them.
  context.Flash.LegacyWaveformGiven = 1;
  return 0;
}

uint32_t OnSwWaveform(IoRequest& context, ArgCursor&, const OptionRow&) {
  context.Flash.FlashSwWaveform = 1;
  return 0;
}
