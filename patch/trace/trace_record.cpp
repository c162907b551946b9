/*
 * Turns a trace record into a line of JSON, and milliseconds since 1970 into UTC text. The fields
 * go into an ordered object, so the keys are written in the order given here, and an absent
 * optional becomes null instead of dropping its key. The two functions do not call each other: the
 * record carries its times as finished strings.
 */
#include "patch/trace/trace_record.h"

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::string IsoUtcTime(int64_t ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> time{milliseconds(ms)};
  // floor rounds towards the past, so the time of day stays positive before 1970 too: -1 ms gives
  // the day 1969-12-31 and the clock 23:59:59.999.
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> clock{time - day};
  char text[32];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

std::string TraceRecordLine(const TraceRecord& r) {
  // Used only when the record has a medium; without one, "media" is an empty array, not an array
  // holding null.
  Json medium = nullptr;
  if (r.medium) {
    medium = Json{{"medium", r.medium->medium},
                  {"size", r.medium->size},
                  {"sha256_before", OrNull(r.medium->before)},
                  {"sha256_after", OrNull(r.medium->after)}};
  }
  const Json line{
      {"schema", kTraceSchemaVersion},
      {"run_id", r.runId},
      {"start", r.startTime},
      {"end", r.endTime},
      {"duration_ms", r.durationMs},
      {"station", r.station},
      {"tool_version", r.toolVersion},
      {"argv", r.arguments},
      {"adapter", r.adapter},
      {"hub", r.hub},
      {"port", r.port},
      {"chip", Json{{"ic_code", r.icCode}, {"product", r.productIndex}, {"family", r.family}}},
      {"bcd_device", r.bcdDevice},
      {"target", r.target},
      {"command", r.command},
      {"cfg_file", OrNull(r.cfgFile)},
      {"cfg_sha256", OrNull(r.cfgSha256)},
      {"node_id_before", OrNull(r.nodeIdBefore)},
      {"node_id_after", OrNull(r.nodeIdAfter)},
      {"serial_before", OrNull(r.serialBefore)},
      {"serial_after", OrNull(r.serialAfter)},
      {"media", r.medium ? Json::array({medium}) : Json::array()},
      {"bits_burnt", OrNull(r.bitsBurnt)},
      {"bytes_changed", OrNull(r.bytesChanged)},
      {"result", r.result},
      {"result_name", r.resultName},
  };
  // Indent -1 keeps the object on one line, and line ends inside text are escaped, so the one
  // added here is the only one. The default error handler would throw on bad UTF-8.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}
