/*
 * Resets the option state of the context, then walks the argument vector with one cursor and lets
 * the table row of each option name do the work. Handlers take their own arguments from that same
 * cursor, so whatever they leave is looked up as the next option name. The combination rules run
 * last, when the whole vector has been read.
 */
#include "patch/run/options.h"

#include "patch/base/brand.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/run/option_checks.h"
#include "patch/run/option_table.h"

namespace {

// Option state that every parse starts from, whatever an earlier pass left.
constexpr uint32_t OptionFlags::*kFlagsClearedBeforeParsing[] = {
    &OptionFlags::SwReconnect,      &OptionFlags::All,
    &OptionFlags::ForceSerialWrite, &OptionFlags::CfgSerialIncrease,
    &OptionFlags::NoCheckVersion,   &OptionFlags::NoBurst,
    &OptionFlags::NoEfusePatch,     &OptionFlags::LanCfgGiven,
    &OptionFlags::LanCfgClear,      &OptionFlags::ShowIcVersion,
    &OptionFlags::ShowInternalCfg,  &OptionFlags::Sptool,
    &OptionFlags::Pacdrom,          &OptionFlags::HardResetAfter,
    &OptionFlags::MacAssign,        &OptionFlags::GptLow,
};

void PrepareForParsing(IoRequest& context) {
  context.Command = 0;
  context.FlashCommand = 0;
  context.PgTarget = 0;
  context.MaxRegSizeRW = kRegDataSize;
  context.Flash.FlashBlockUnit = 1;
  context.Flash.FlashBufferedWaveform = 1;
  context.Flash.FlashSwWaveform = 0;
  context.Parallel = 0;
  for (uint32_t OptionFlags::*flag : kFlagsClearedBeforeParsing) {
    context.Flags.*flag = 0;
  }
  context.Values.LanCfgValue = 0;
  context.DbgMsgValue = 0;
  context.DbgMsgGiven = 0;
}

}  // namespace

uint32_t ParseArguments(std::span<char* const> arguments, IoRequest* context) {
  const char* program = arguments.empty() ? "" : arguments[0];
  // A refused brand returns before PrepareForParsing, which therefore leaves the earlier option
  // state in place.
  if (uint32_t result = SelectBrand(context, program); result != 0) {
    return result;
  }
  PrepareForParsing(*context);

  ArgCursor cursor{arguments};
  while (cursor.Remaining() > 0) {
    const char* entry = cursor.Take();
    DbgPrint(context, DBG_INFO, "%s ", entry);
    const OptionRow* row = FindOption(entry);
    // Leftover arguments end here too: in "/w 7" the 7 has no row.
    if (row == nullptr) {
      return E_PG_COMMAND_UNKNOWN;
    }
    // The first failing handler stops the parse; settings made by earlier options stay in the
    // context.
    if (uint32_t result = row->handler(*context, cursor, *row); result != 0) {
      return result;
    }
  }
  return CheckOptionCombination(*context);
}
