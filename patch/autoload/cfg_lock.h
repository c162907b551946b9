// Node IDs and serial numbers are allocated from the CFG file (and with /mgmtmac the node-ID
// file): the CFG read takes the value and the write-back after programming stores the next
// one. Two processes programming from one file would hand out the same value, so a /w run
// holds the files' locks from the read to the write-back.
#ifndef PATCH_AUTOLOAD_CFG_LOCK_H
#define PATCH_AUTOLOAD_CFG_LOCK_H

#include <cstdint>
#include <string>

#include "patch/base/io_request.h"

// True when the run allocates from its CFG files: /w without /cfgnchg.
bool CfgAllocates(const IoRequest& context);

// Takes the locks of the files the run allocates from (waiting for another process that
// holds them); a lock already held is kept. False when a lock file cannot be used.
bool AcquireCfgLocks(IoRequest* context);

// Releases whatever the run holds.
void ReleaseCfgLocks(IoRequest* context);

// The file the run reads and rewrites for `path` (its CFG file or its node-ID file): the file
// the lock guards while the run holds it (a link resolved when the lock was taken), else
// the file a link points to now, else `path`.
std::string CfgFileTarget(const IoRequest& context, const char* path);

#endif  // PATCH_AUTOLOAD_CFG_LOCK_H
