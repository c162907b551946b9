// After a successful /w the CFG file is rewritten so that the next run programs the next
// node ID (and with /cfgsnchg the next serial number); with /mgmtmac the node-ID file
// instead supplies and receives the node ID. The backups hold each file exactly as it was.
// Every file is replaced whole (see file_rewrite.h), under the locks the CFG read took,
// which are released at the end.
#ifndef PATCH_AUTOLOAD_CFG_WRITE_BACK_H
#define PATCH_AUTOLOAD_CFG_WRITE_BACK_H

#include <array>
#include <cstdint>
#include <string>

#include "patch/autoload/config_item.h"
#include "patch/autoload/file_rewrite.h"
#include "patch/run/io_request.h"

// Puts `value` after the '=' of a NODEID line (six bytes as "%02X" with single blanks) or
// of an SN line (six characters in three pairs), keeping the keyword part and the line's
// own line end. 1, with the line unchanged, when no '=' follows the keyword.
uint32_t RewriteCfgValue(std::string& line, const std::array<uint8_t, 6>& value);

// Rewrites the files from `cfg` (the run's CFG item table) without touching the device.
// 0, or E_PG_FILE_OPEN_ERROR when a file could not be read or replaced (reported).
uint32_t WriteBackCfgFiles(IoRequest* context, const ItemTable& cfg,
                           const RewriteHooks* hooks = nullptr);

// Loads the programmed node ID into the live address registers, then WriteBackCfgFiles.
uint32_t UpdateCfgFile(IoRequest* context, Adapter* adapter, const ItemTable& cfg);

#endif  // PATCH_AUTOLOAD_CFG_WRITE_BACK_H
