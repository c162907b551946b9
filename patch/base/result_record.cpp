/*
 * Turns result codes into the lines a user sees and into the record appended to a log file.
 * PrintResult formats the console and log texts separately, while WriteResultRecord opens its own
 * file and sends each selected result through WriteRecordLine.
 */
#include "patch/base/result_record.h"

#include <algorithm>

#include "patch/base/file_handle.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"

namespace {

constexpr const char* kRecordEnd =
    "\n*************************************************************************\n\n";

void WriteRecordLine(FILE* file, uint32_t index, int32_t result) {
  char line[kRecordLineChars];
  int length = std::snprintf(line, sizeof line, "\n#%02X Result = 0x%02X", index,
                             static_cast<uint32_t>(result));
  // snprintf returns the untruncated length or a negative error, so the clamp keeps fwrite within
  // the 159 characters the buffer can hold.
  std::fwrite(line, 1, static_cast<size_t>(std::clamp(length, 0, int{sizeof line} - 1)), file);
}

}  // namespace

void PrintResult(uint32_t code, FILE* logFile, const char* brandName) {
  char console[kMessageChars];
  if (!FormatPgResult(code, false, brandName, console, sizeof console)) {
    return;
  }
  char log[kMessageChars];
  FormatPgResult(code, true, brandName, log, sizeof log);
  uint16_t color = code == PG_SUCCESS ? kColorYellow : kColorBrightRed;
  ConsolePrint(nullptr, DBG_RESULT, color, "%s", console);
  LogPrint(nullptr, DBG_RESULT, logFile, "%s", log);
}

bool WriteResultRecord(const IoRequest* context, std::span<const int32_t> results, uint32_t first,
                       uint32_t last, const char* path) {
  FileHandle file = OpenFile(path, "a");
  if (!file || results.empty()) {
    return false;
  }
  if (context->AdapterCount == 0) {
    WriteRecordLine(file.get(), 0, results[0]);
  } else {
    // A range reaching beyond the results is cut to their number, so the loop stays inside the
    // span.
    last = std::min<uint32_t>(last, static_cast<uint32_t>(results.size()));
    for (uint32_t i = first; i < last; ++i) {
      WriteRecordLine(file.get(), i, results[i]);
    }
  }
  std::fputs(kRecordEnd, file.get());
  // Flushing here brings buffered write errors to light while they can still be returned.
  return std::fflush(file.get()) == 0 && std::ferror(file.get()) == 0;
}
