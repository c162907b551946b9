// The addresses a CFG file leaves to hand out: its NODEID (the next one the CFG pool would
// program) up to its ENDID, each with its serial number (the SN line counted on with it, as the
// write-back does), for importing into the shared pool.
#ifndef KV_TOOLS_KVPOOL_RANGE_H
#define KV_TOOLS_KVPOOL_RANGE_H

#include <cstddef>
#include <string>
#include <vector>

#include "pool/pool.h"

namespace kvtools {

// Reads the CFG file's NODEID, ENDID and SN lines (SN optional) and lists the addresses from
// NODEID on, ENDID included, ending early before the last node ID of the prefix (which the CFG
// pool refuses too, its successor being a wrap round): the first `limit` of them when `partial`,
// else all of them, and then a range of more than `limit` is refused. False with `error` set when a
// line is missing or malformed.
bool CfgRangeAddresses(const std::string& contents, size_t limit, bool partial,
                       std::vector<pool::PoolAddress>& addresses, std::string& error);

// Hex text of a node ID as the pool keeps it ("02C5A1680001").
std::string NodeIdText(const unsigned char* bytes);

}  // namespace kvtools

#endif  // KV_TOOLS_KVPOOL_RANGE_H
