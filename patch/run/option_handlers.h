// Handlers of the option table. Command options refuse a second main command, flash
// options a second flash sub-command; a missing or malformed argument gives
// E_PG_FORMAT_MISMATCH unless the handler says otherwise.
#ifndef PATCH_RUN_OPTION_HANDLERS_H
#define PATCH_RUN_OPTION_HANDLERS_H

#include "patch/run/option_table.h"

// Codes, targets and flags (no arguments).
uint32_t OnCommand(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// On a conflict the earlier sub-command is lost too.
uint32_t OnFlashCommand(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// On a conflict both earlier codes are kept.
uint32_t OnBothCommands(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// On a conflict no flash sub-command is left, while an earlier main command stays.
uint32_t OnFlashAndCommand(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnEraseAll(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Can be given several times; the targets are combined.
uint32_t OnTarget(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnFlag(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnLog(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnNicFilter(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Replaces a type or size chosen earlier.
uint32_t OnEepromType(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Accepts an earlier CMD_WRITE, but no other command.
uint32_t OnEfuseFromEeprom(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnEepromFromEfuse(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Adds the EFUSE target by itself, so no target option is needed with it.
uint32_t OnIcInfo(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnLegacyWaveform(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnSwWaveform(IoRequest& context, ArgCursor& cursor, const OptionRow& row);

// Options with arguments.
uint32_t OnSelectNic(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes type (8 bits), offset (16 bits) and byte count (8 bits), all hexadecimal.
uint32_t OnReadReg(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes the entries of OnReadReg and then the data, as many bytes as the count says; without data
// it writes 0xFF bytes.
uint32_t OnWriteReg(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnReadPhy(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes base, offset and value, each hexadecimal with 16 bits.
uint32_t OnWritePhy(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes offset (16 bits) and value (8 bits); fewer than two entries give E_PG_ACTION_CONFLICT.
uint32_t OnContentByte(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnWriteBytes(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnWriteGphy(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes kind, address and value; the kind decides how the value is read.
uint32_t OnWriteUphy(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes a 16-bit address and exactly two data bytes.
uint32_t OnWriteSwDef(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnWriteDashOcp(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnMakeIso(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnCompareCfg(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// /pool CONN: the shared pool's connection string for this run, over the UI configuration's.
uint32_t OnPool(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Keeps a pointer to the file name in the argument vector, which must outlive its use.
uint32_t OnFlashFile(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// The sector number is decimal, unlike the register and record arguments.
uint32_t OnFlashSector(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnFlashBlock(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes the sector number first, then the file name.
uint32_t OnFlashSectorFile(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnFlashBlockFile(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes a decimal size in KB; one below kFlashMinSizeKB also clears the flash sub-command.
uint32_t OnFlashSize(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes a hexadecimal size of at most INT32_MAX.
uint32_t OnEepromSize(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Needs both commands free; a missing entry gives E_PG_ACTION_CONFLICT, a malformed one
// E_PG_FORMAT_MISMATCH.
uint32_t OnNodeId(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes two texts of four hex digits; missing or malformed ones give E_PG_ACTION_CONFLICT.
uint32_t OnVidPid(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnBcdDevice(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes up to 28 printable ASCII characters; other text gives E_PG_ACTION_CONFLICT.
uint32_t OnProductString(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes a 32-bit mask and, optionally, a 16-bit value.
uint32_t OnClearPara(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
uint32_t OnDbgMsg(IoRequest& context, ArgCursor& cursor, const OptionRow& row);
// Takes a 32-bit value whose lower 31 bits must not all be 0.
uint32_t OnLanCfg(IoRequest& context, ArgCursor& cursor, const OptionRow& row);

// Shared by the handlers: claim the main command or the flash sub-command.
uint32_t ClaimCommand(IoRequest& context, int32_t code);
// On a conflict this one resets FlashCommand to CMD_NONE, whereas ClaimCommand keeps the earlier
// code.
uint32_t ClaimFlashCommand(IoRequest& context, int32_t code);

#endif  // PATCH_RUN_OPTION_HANDLERS_H
