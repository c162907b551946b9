// The commands of the EEPROM flow, one per run: what each does between the preamble (interface
// open, content parsed and checked) and the housekeeping after it.
#ifndef PATCH_FLOWS_EEPROM_COMMANDS_H
#define PATCH_FLOWS_EEPROM_COMMANDS_H

#include <cstdint>

#include "patch/base/io_request.h"

// Runs the run's command. `endBefore` is the end of content before it; /w, which erases
// first, sets it to where the content now starts. 0 or the command's PgResult code.
uint32_t RunEepromCommand(IoRequest* context, Adapter* adapter, uint32_t& endBefore);

// True for the commands whose success is followed by the version record (when the content
// grew, or always for the node-ID commands).
bool CommandTakesVersionRecord(uint32_t command);

#endif  // PATCH_FLOWS_EEPROM_COMMANDS_H
