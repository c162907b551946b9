#include "patch/trace/trace_record.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace KV_UNITY_ID {

using nlohmann::json;

TraceRecord Sample() {
  TraceRecord r;
  r.runId = "0123456789abcdef0123456789abcdef";
  r.startTime = "2026-12-18T01:42:57.000Z";
  r.endTime = "2026-12-18T01:42:58.250Z";
  r.durationMs = 1250;
  r.station = "line-3";
  r.toolVersion = "2.0.10.4";
  r.arguments = {"patch64", "/efuse", "/w"};
  r.adapter = 2;
  r.target = "efuse";
  r.result = 67;
  r.resultName = "E_PG_EFUSE_WRITE";
  return r;
}

// One line, one object: what a reader with a JSON parser alone needs. Fields not known stay
// present as null, so a reader tells "not recorded" from "missing".
TEST(TraceRecordLine, IsOneParsableLineWithEveryField) {
  TraceRecord r = Sample();
  r.medium = MediumDigests{"efuse", 256, "ab", std::nullopt};
  r.bitsBurnt = 12;
  const std::string line = TraceRecordLine(r);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  const json record = json::parse(line);
  EXPECT_EQ(record["schema"], kTraceSchemaVersion);
  EXPECT_EQ(record["result"], 67);
  EXPECT_EQ(record["result_name"], "E_PG_EFUSE_WRITE");
  EXPECT_EQ(record["argv"], json({"patch64", "/efuse", "/w"}));
  EXPECT_EQ(record["media"][0]["sha256_before"], "ab");
  EXPECT_TRUE(record["media"][0]["sha256_after"].is_null());
  EXPECT_EQ(record["bits_burnt"], 12);
  for (const char* field : {"cfg_file", "cfg_sha256", "node_id_before", "node_id_after",
                            "serial_before", "serial_after", "bytes_changed"}) {
    ASSERT_TRUE(record.contains(field)) << field;
    EXPECT_TRUE(record[field].is_null()) << field;
  }
}

// Arguments come from outside: quotes, line ends and bytes that are not UTF-8 neither break
// the line nor the parse.
TEST(TraceRecordLine, OutsideTextStaysOnItsLine) {
  TraceRecord r = Sample();
  r.arguments = {"patch64", "a\"b", "two\nlines", std::string("bad\xff\xfe", 5)};
  const std::string line = TraceRecordLine(r);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  const json record = json::parse(line);
  EXPECT_EQ(record["argv"][1], "a\"b");
  EXPECT_EQ(record["argv"][2], "two\nlines");
  EXPECT_EQ(record["argv"][3], "bad\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(IsoUtcTime, WritesUtcWithMilliseconds) {
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951782400123, "2000-02-29T00:00:00.123Z"},
      {1797558177999, "2026-12-18T01:42:57.999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsoUtcTime(c.ms), c.text) << c.ms;
  }
}

}  // namespace KV_UNITY_ID
