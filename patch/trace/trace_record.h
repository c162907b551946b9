// The trace record: one adapter's outcome in one run, as a line of patch-trace.jsonl that a
// reader (an MES, the tests) takes with nothing but a JSON parser. A plain value, so that
// another store (a database table) can keep the same fields.
#ifndef PATCH_TRACE_TRACE_RECORD_H
#define PATCH_TRACE_TRACE_RECORD_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Raised when a field changes meaning or goes; new fields keep the version.
inline constexpr int kTraceSchemaVersion = 1;

struct MediumDigests {
  std::string medium;                 // "efuse" or "eeprom"
  uint32_t size = 0;                  // bytes read, each time
  std::optional<std::string> before;  // SHA-256 hex; none when a read failed
  std::optional<std::string> after;
};

struct TraceRecord {
  std::string runId;
  std::string startTime;  // UTC, ISO 8601 with milliseconds
  std::string endTime;
  int64_t durationMs = 0;
  std::string station;  // host name
  std::string toolVersion;
  std::vector<std::string> arguments;  // the whole argument vector, the program first
  uint32_t adapter = 0;
  uint32_t hub = 0;
  uint32_t port = 0;
  int32_t icCode = 0;
  int32_t productIndex = 0;
  int32_t family = 0;
  uint32_t bcdDevice = 0;
  std::string target;  // "eeprom", "efuse", "flash"
  int32_t command = 0;
  std::optional<std::string> cfgFile;
  std::optional<std::string> cfgSha256;
  std::optional<std::string> nodeIdBefore;  // "02:CB:5E:00:00:01"
  std::optional<std::string> nodeIdAfter;
  std::optional<std::string> serialBefore;
  std::optional<std::string> serialAfter;
  std::optional<MediumDigests> medium;
  std::optional<uint32_t> bitsBurnt;     // eFuse: bits that went from 1 to 0
  std::optional<uint32_t> bytesChanged;  // EEPROM: bytes that differ after the run
  uint32_t result = 0;
  std::string resultName;
};

// The record as one JSON object on one line, with its line end. Text that is not UTF-8 (an
// argument) is kept with U+FFFD in place of the bad bytes; never throws.
std::string TraceRecordLine(const TraceRecord& record);

// "2026-12-18T01:42:57.123Z" for milliseconds since 1970.
std::string IsoUtcTime(int64_t ms);

#endif  // PATCH_TRACE_TRACE_RECORD_H
