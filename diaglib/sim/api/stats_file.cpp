/*
 * Builds key=value text from each adapter's transfer counters and from a replay of the adapters'
 * timelines on one bus, and appends that text to a file. StatsText first gathers a timeline for
 * every adapter, idle ones included, so index i means the same adapter in the station, the
 * timelines and the bus result.
 */
#include "diaglib/sim/api/stats_file.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <vector>

#include "diaglib/sim/device/shared_bus.h"

namespace kvsim {

std::string StatsText(Station& station) {
  std::vector<AdapterTimeline> timelines;
  for (size_t i = 0; i < station.size(); ++i) {
    timelines.push_back(station.adapter(i).timeline());
  }
  const SharedBusResult bus = ReplayOnSharedBus(timelines);
  std::string text;
  // Holds the longest adapter line: 103 characters of fixed text, nine values of up to 20 digits
  // and one of up to 10 make 293, plus the terminator.
  char line[320];
  size_t used = 0;
  for (size_t i = 0; i < station.size(); ++i) {
    const TransferStats s = station.adapter(i).stats();
    if (s.transfers() == 0) {
      continue;
    }
    ++used;
    std::snprintf(line, sizeof line,
                  "adapter=%zu transfers=%" PRIu64 " reads=%" PRIu64 " writes=%" PRIu64
                  " bytes_read=%" PRIu64 " bytes_written=%" PRIu64 " largest=%" PRIu32
                  " device_ns=%" PRIu64 " bus_wait_ns=%" PRIu64 " end_ns=%" PRIu64 "\n",
                  i, s.transfers(), s.reads, s.writes, s.bytes_read, s.bytes_written, s.largest,
                  s.device_time_ns, bus.wait_ns[i], timelines[i].end_ns);
    text += line;
  }
  std::snprintf(line, sizeof line,
                "station adapters=%zu wall_ns=%" PRIu64 " bus_ns=%" PRIu64 " exact=%d\n", used,
                bus.wall_ns, bus.bus_ns, bus.exact ? 1 : 0);
  return text + line;
}

bool AppendStatsFile(Station& station, const std::string& path) {
  const std::string text = StatsText(station);
  // The unique_ptr closes the file on return and calls fclose only when fopen succeeded.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "a"), std::fclose);
  return file != nullptr && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
}

}  // namespace kvsim
