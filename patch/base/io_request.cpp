/*
 * Brings a run context into its starting state, either in place for reuse or right after
 * allocating it.
 */
#include "patch/base/io_request.h"

#include <cstring>
#include <new>

#include "patch/base/debug_levels.h"

void InitIoRequest(IoRequest& context, FILE* logFile) {
  // Must come before the assignments below, since it wipes the whole object, padding bytes
  // included.
  std::memset(static_cast<void*>(&context), 0, sizeof context);
  context.Tag1 = kLandmarkTag1;
  context.Tag2 = kLandmarkTag2;
  context.Tag3 = kLandmarkTag3;
  context.Tag4 = kLandmarkTag4;
  context.Tag5 = kLandmarkTag5;
  context.DbgMsgLevel = kDefaultDbgMsgLevel;
  context.LogFile = logFile;
}

std::unique_ptr<IoRequest> CreateIoRequest(FILE* logFile) {
  std::unique_ptr<IoRequest> context(new (std::nothrow) IoRequest);
  if (context) {
    InitIoRequest(*context, logFile);
  }
  return context;
}
