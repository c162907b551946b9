/*
 * Carries one pool address through an adapter's job, with the state kept in the request. StartPool
 * must succeed first, as it sets the Pool pointer the later steps use. ReservePoolAddress then
 * fills PoolNodeId and PoolSerial, MarkPoolAddressWritten records that the medium may hold them,
 * and FinishPoolAddress reports the outcome and clears all marks for the next adapter. A non-empty
 * PoolNodeId is what tells every later step that an address is held.
 */
#include "patch/autoload/pool_steps.h"

#include <algorithm>
#include <string>
#include <vector>

#include "patch/autoload/cfg_lock.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "platform/console.h"
#include "platform/host_name.h"
#include "pool/connection_text.h"
#include "pool/pool.h"

namespace {

// The range of a CFG file: its name without folder and extension ("EE3360" of EE3360.cfg).
std::string RangeOf(const char* cfgFileName) {
  std::string name = cfgFileName != nullptr ? cfgFileName : "";
  // The folder goes first, so a dot in a folder name is not taken for the extension. Both slash
  // kinds count.
  if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
  // Only the last extension is cut: "a.b.cfg" gives "a.b". A name whose only dot is its first
  // character stays whole.
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    name.erase(dot);
  }
  return name;
}

// Pool error reports name the connection through this form instead of the raw string.
std::string Masked(const IoRequest& context) {
  return pool::MaskedConnectionString(context.PoolConnection.data());
}

void ReportPoolError(const IoRequest* context, const char* step, const pool::PoolError& error) {
  Report(context, DBG_ALWAYS, kColorRed, "Node ID pool %s failed (%s): %s\n", step,
         Masked(*context).c_str(), error.message.c_str());
}

template <size_t N>
void CopyText(std::array<char, N>& to, const std::string& from) {
  // Longer text is cut to leave room for the terminating zero: an array of 8 takes at most 7
  // characters.
  const size_t n = std::min(from.size(), N - 1);
  std::copy_n(from.begin(), n, to.begin());
  to[n] = '\0';
}

}  // namespace

bool PoolAllocates(const IoRequest& context) {
  return context.PoolConnection[0] != '\0' && CfgAllocates(context);
}

uint32_t StartPool(IoRequest& context, pool::PoolRun& run, const std::string& runId) {
  std::vector<pool::UncertainAddress> found;
  if (const auto error =
          run.Start(context.PoolConnection.data(), platform::HostName(), runId, found)) {
    ReportPoolError(&context, "start", *error);
    return E_PG_POOL_UNAVAILABLE;
  }
  // Addresses that runs of this station may have written before they died: never handed out
  // again, and said so.
  for (const pool::UncertainAddress& address : found) {
    Report(&context, DBG_ALWAYS, kColorDarkYellow,
           "Node ID pool: %s (range %s) of adapter #%d, run %s, is uncertain and never handed "
           "out again\n",
           address.address.nodeId.c_str(), address.range.c_str(), address.owner.adapter,
           address.owner.runId.c_str());
  }
  // Set only after a successful start. The request keeps a plain pointer, so run must outlive its
  // use there.
  context.Pool = &run;
  return 0;
}

uint32_t ReservePoolAddress(IoRequest* context, const Adapter* adapter) {
  // A second CFG read in the same adapter's job keeps the address the first one reserved.
  if (context->PoolNodeId[0] != '\0') {
    return 0;
  }
  const std::string range = RangeOf(context->CfgFileName);
  pool::PoolAddress address;
  const auto error = context->Pool->Allocate(range, static_cast<int>(adapter->NicIndex), address);
  // An exhausted range has its own result code, so callers can tell it from a pool that cannot be
  // reached or used.
  if (error && error->kind == pool::PoolErrorKind::kExhausted) {
    Report(context, DBG_ALWAYS, kColorRed, "#%u Node ID pool: no free address left in range %s\n",
           adapter->NicIndex, range.c_str());
    return E_PG_POOL_EXHAUSTED;
  }
  if (error) {
    ReportPoolError(context, "reservation", *error);
    return E_PG_POOL_UNAVAILABLE;
  }
  CopyText(context->PoolNodeId, address.nodeId);
  CopyText(context->PoolSerial, address.serial);
  Report(context, DBG_INFO, 0, "#%u Node ID %s from the pool (range %s)\n", adapter->NicIndex,
         address.nodeId.c_str(), range.c_str());
  return 0;
}

uint32_t MarkPoolAddressWritten(IoRequest* context, const Adapter* adapter) {
  // Set ahead of the early return and the pool call: even if marking fails, a failed job must
  // later finish as failed after the write.
  context->PoolMayHold = 1;
  // Once the mark has succeeded, further calls for the same address do not repeat it.
  if (context->Pool == nullptr || context->PoolNodeId[0] == '\0' || context->PoolWritten != 0) {
    return 0;
  }
  const pool::PoolAddress address{context->PoolNodeId.data(), context->PoolSerial.data()};
  if (const auto error = context->Pool->Written(address, static_cast<int>(adapter->NicIndex))) {
    ReportPoolError(context, "write mark", *error);
    return E_PG_POOL_UNAVAILABLE;
  }
  // Set only when the pool took the mark, because FinishPoolAddress passes this flag on to the
  // pool.
  context->PoolWritten = 1;
  return 0;
}

uint32_t FinishPoolAddress(IoRequest* context, const Adapter* adapter, uint32_t result) {
  // The next adapter starts with none of this one's marks.
  const bool mayHold = context->PoolMayHold != 0;
  const bool written = context->PoolWritten != 0;
  context->PoolMayHold = 0;
  context->PoolWritten = 0;
  if (context->Pool == nullptr || context->PoolNodeId[0] == '\0') {
    return result;
  }
  // Built before the buffers are emptied, since Finish still needs the text. Emptying them ahead
  // of that call means that even a failed finish leaves no address for the next adapter to
  // inherit.
  const pool::PoolAddress address{context->PoolNodeId.data(), context->PoolSerial.data()};
  context->PoolNodeId[0] = '\0';
  context->PoolSerial[0] = '\0';
  // The write-back's point is where the flows say the medium may hold the node ID; before it
  // nothing of it was written.
  pool::AdapterOutcome outcome = pool::AdapterOutcome::kDone;
  // A result of 0 is done whatever the marks say; for a failure, mayHold decides between the two
  // failed outcomes.
  if (result != 0) {
    outcome = mayHold ? pool::AdapterOutcome::kFailedAfterWrite
                      : pool::AdapterOutcome::kFailedBeforeWrite;
  }
  if (const auto error =
          context->Pool->Finish(address, static_cast<int>(adapter->NicIndex), written, outcome)) {
    ReportPoolError(context, "finish", *error);
    return result != 0 ? result : E_PG_POOL_UNAVAILABLE;
  }
  return result;
}
