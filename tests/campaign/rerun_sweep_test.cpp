// A programmed adapter run again, with one eFuse read failing at each moment of the run. The
// eFuse already holds everything the run would write, so the run must either fail or leave the
// eFuse byte for byte as it was: a failed read that passed for "not there" would burn a record
// a second time, one that passed for "there" would leave one out, each with a success.
//
// A point N fails the reads of the eFuse data register from the N-th on, `kBurst` of them: the
// read the run makes at that moment and its retries. The points step by `stride` over every
// read of the fault-free re-run (its count is found first), so that the failing read moves
// through the whole run: the record seeks, the sequence compares, the content check, the item
// parse, the internal-area checks and the housekeeping. A failed run may record its error in
// the status byte and burn nothing else.
//
//   KV_SWEEP_STRIDE=N   points N reads apart (default kStride; 1 for every read)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/campaign/campaign_station.h"
#include "tests/campaign/media_invariants.h"

namespace KV_UNITY_ID {

constexpr uint32_t kBurst = 5;
constexpr uint32_t kStride = 5;
constexpr unsigned kWorkers = 8;  // the runs mostly wait on the modelled device
constexpr uint32_t kMostReads = 1u << 15;
constexpr size_t kStatusByte = 0xBD;  // the error status of the KVL3330vA's eFuse
constexpr const char* kRetryNote = "Rety";

struct SweepFlow {
  const char* name;
  std::vector<std::string> program;  // the first run, fault-free
  std::vector<std::string> rerun;
  const char* cfgFile = nullptr;
  const char* cfgText = nullptr;
};

void PrintTo(const SweepFlow& flow, std::ostream* out) {
  *out << flow.name;
}

const SweepFlow kSweepFlows[] = {
    // The launcher's fixed command line: the two U2 patches, then nothing.
    {"BuiltInJob", {}, {}},
    // eFuse /w from a CFG the eFuse already holds.
    {"EfuseWriteCfg",
     {"/efuse", "/w", "/#", "0", "/log", "/cfgnchg"},
     {"/efuse", "/w", "/#", "0", "/log", "/cfgnchg"},
     "EF3330vA.cfg",
     "NODEID = 02 4B 56 00 00 10\nMDISWAP = 01\nVERSION_INFO = 1.019\n"},
};

std::string ReadFault(uint32_t at) {
  return "transfer,dir=read,space=pla,addr=DD00-DD03,at=" + std::to_string(at) +
         ",count=" + std::to_string(kBurst);
}

struct Point {
  uint32_t at = 0;
  int exitCode = -1;
  bool struck = false;  // a read failed in the run
  std::string efuse;
};

class RerunSweep : public ::testing::TestWithParam<SweepFlow> {
 protected:
  // The adapter as the flow's first run leaves it.
  void SetUp() override {
    const SweepFlow& flow = GetParam();
    ASSERT_TRUE(programmed_.Init("chip=KVL3330vA,ic=7"));
    if (flow.cfgFile != nullptr) {
      programmed_.Write(flow.cfgFile, flow.cfgText);
    }
    ASSERT_EQ(programmed_.Run(flow.program).exitCode, 0);
    held_ = programmed_.Medium("efuse.bin");
  }

  // The re-run on a copy of the programmed station, with the read fault at `at`.
  Point RunAt(uint32_t at) const {
    CampaignStation station;
    std::filesystem::copy(programmed_.WorkDir(), station.WorkDir(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    Point point;
    point.at = at;
    if (!station.AddFault(ReadFault(at))) {
      return point;
    }
    const StationRun run = station.Run(GetParam().rerun);
    point.exitCode = run.exitCode;
    point.struck = run.log.find(kRetryNote) != std::string::npos;
    point.efuse = station.Medium("efuse.bin");
    return point;
  }

  // How many reads the fault-free re-run makes: a fault at N strikes exactly when N is not
  // beyond them (the run is the fault-free one up to the N-th read).
  uint32_t ReadsOfTheRun() const {
    uint32_t struck = 0;
    uint32_t missed = kMostReads;
    while (missed - struck > 1) {
      const uint32_t at = (struck + missed) / 2;
      (RunAt(at).struck ? struck : missed) = at;
    }
    return struck;
  }

  std::vector<Point> Sweep(uint32_t reads, uint32_t stride) const {
    std::vector<Point> points;
    for (uint32_t at = 1; at <= reads; at += stride) {
      points.emplace_back().at = at;
    }
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < kWorkers; ++w) {
      workers.emplace_back([&] {
        for (size_t i = next++; i < points.size(); i = next++) {
          points[i] = RunAt(points[i].at);
        }
      });
    }
    for (std::thread& worker : workers) {
      worker.join();
    }
    return points;
  }

  CampaignStation programmed_;
  std::string held_;
};

TEST_P(RerunSweep, EveryRunFailsOrBurnsNothing) {
  const Point clean = RunAt(kMostReads);
  ASSERT_EQ(clean.exitCode, 0) << "the fault-free re-run fails";
  ASSERT_EQ(SameContent(clean.efuse, held_), "") << "the fault-free re-run burns";
  const uint32_t reads = ReadsOfTheRun();
  ASSERT_GT(reads, 0u);
  const char* strideText = std::getenv("KV_SWEEP_STRIDE");
  const uint32_t stride =
      strideText != nullptr && std::atoi(strideText) > 0 ? std::atoi(strideText) : kStride;
  const std::vector<Point> points = Sweep(reads, stride);
  uint32_t failed = 0;
  for (const Point& point : points) {
    SCOPED_TRACE(std::string(GetParam().name) + " with " + ReadFault(point.at));
    ASSERT_TRUE(point.struck) << "the fault did not strike";
    if (point.exitCode == 0) {
      EXPECT_EQ(SameContent(point.efuse, held_), "") << "success reported, but burnt";
      continue;
    }
    ++failed;
    std::string unrecorded = point.efuse;
    if (unrecorded.size() > kStatusByte) {
      unrecorded[kStatusByte] = held_[kStatusByte];
    }
    EXPECT_EQ(SameContent(unrecorded, held_), "") << "a failed run burnt more than its status";
  }
  std::printf("[sweep] %s: %u reads, %zu points %u apart (bursts of %u), %u runs failed\n",
              GetParam().name, reads, points.size(), stride, kBurst, failed);
}

INSTANTIATE_TEST_SUITE_P(Programmed, RerunSweep, ::testing::ValuesIn(kSweepFlows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace KV_UNITY_ID
