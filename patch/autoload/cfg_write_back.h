// After a successful /w the CFG file is rewritten so that the next run programs the next
// node ID (and with /cfgsnchg the next serial number); with /mgmtmac the node-ID file
// instead supplies and receives the node ID. Only the lines the CFG read took a value from
// change, found by the reader's own line rule; every other byte (a byte-order mark, line
// ends, comments) stays. The backups hold each file exactly as it was. Every file is
// replaced whole (see file_rewrite.h), a link's target in its own folder, under the locks
// the CFG read took, which are released at the end.
#ifndef PATCH_AUTOLOAD_CFG_WRITE_BACK_H
#define PATCH_AUTOLOAD_CFG_WRITE_BACK_H

#include <cstdint>

#include "patch/autoload/file_rewrite.h"
#include "patch/base/config_item.h"
#include "patch/base/io_request.h"

// Rewrites the files from `cfg` (the run's CFG item table) without touching the device.
// 0, E_PG_FILE_OPEN_ERROR when a file could not be read or replaced, or E_PG_CHECK_CFG_FILE
// when a line to rewrite is no longer there (reported).
uint32_t WriteBackCfgFiles(IoRequest* context, const ItemTable& cfg,
                           const RewriteHooks* hooks = nullptr);

// The write-back of one /w run from a CFG file, done at most once: the run's node ID and
// serial number count as handed out as soon as the medium may hold them, whatever follows
// (a pool's address is marked written there).
struct CfgWriteBackOnce {
  bool due = false;
  bool done = false;
  uint32_t result = 0;
};

// WriteBackCfgFiles the first time it is called while `back` is due; later calls do nothing.
// `back.result` is the pool's E_PG_POOL_UNAVAILABLE when it could not mark `adapter`'s address
// written, else the write-back's result.
void WriteBackCfgFilesOnce(IoRequest* context, const Adapter* adapter, CfgWriteBackOnce& back,
                           const ItemTable& cfg);

// Loads the programmed node ID into the live address registers, then WriteBackCfgFiles.
uint32_t UpdateCfgFile(IoRequest* context, Adapter* adapter, const ItemTable& cfg);

#endif  // PATCH_AUTOLOAD_CFG_WRITE_BACK_H
