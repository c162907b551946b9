// The work of the CFG write-back without the device: which lines of which files get which next
// value, whether that can be done, and doing it. Shared by the CFG read, which refuses a CFG
// the write-back could not move on, and the write-back itself (cfg_write_back.h).
#ifndef PATCH_AUTOLOAD_CFG_WRITE_PLAN_H
#define PATCH_AUTOLOAD_CFG_WRITE_PLAN_H

#include <cstdint>

#include "patch/autoload/file_rewrite.h"
#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

// Whether the write-back of a /w can do its work: every line it must give a next value (the
// line the CFG read took the node ID, or with /cfgsnchg the serial number, from) is found
// again and can take it, and the folder of each file accepts the new file. Called by the
// CFG read, before anything is programmed: a node ID burnt by a run whose file cannot move
// on would be handed out again. 0, E_PG_CHECK_CFG_FILE or E_PG_FILE_OPEN_ERROR (reported).
uint32_t CheckCfgWriteBack(IoRequest* context, const Adapter* adapter, const ItemTable& cfg);

// Backs up and rewrites the files from `cfg`, keeping the locks. 0, E_PG_FILE_OPEN_ERROR or
// E_PG_CHECK_CFG_FILE (reported).
uint32_t RewriteCfgFiles(IoRequest* context, const ItemTable& cfg, const RewriteHooks* hooks);

#endif  // PATCH_AUTOLOAD_CFG_WRITE_PLAN_H
