/*
 * Runs the parallel job over a three-adapter station and compares the context's Results with the
 * console and log text. Most cases prepare a JobRun and start its job; the allocation case calls
 * RunParallelJob itself with an allocator that fails on cue, and another calls the thread body
 * directly with no copy. The allocator's counter is shared state, so the test that uses it sets it
 * to zero first.
 */
#include "patch/run/parallel_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

#include "patch/base/not_built.h"
#include "patch/base/result_codes.h"
#include "tests/support/job_run.h"

namespace KV_UNITY_ID {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// `format` with the adapter index `i`.
std::string Line(const char* format, int i) {
  char text[64];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

// Two chips without flash support and one with flash support but no flash part fitted: each
// thread's result comes back in Results.
JobRun* MixedStation() {
  // The caller owns the returned pointer; the tests put it straight into a unique_ptr.
  return new JobRun({"chip=KVL3320BPU,hub=1,port=1", "chip=KVL3330vC,hub=1,port=2",
                     "chip=KVL3320BPU,hub=1,port=3"});
}

const std::vector<std::string> kParallelOptions{"/flash", "/wr", "image.iso", "/all"};

TEST(ParallelJob, OneThreadPerAdapterAndTheirResultsGathered) {
  std::unique_ptr<JobRun> run(MixedStation());
  ASSERT_TRUE(run->Prepare(kParallelOptions));
  ASSERT_EQ(run->context()->Parallel, 1u);
  // 0 although the adapters fail: the job's own code covers only copies and threads that could not
  // be made.
  EXPECT_EQ(run->Job(), 0u);
  EXPECT_EQ(run->Result(0), E_PG_NOT_SUPPORT_MODE);
  EXPECT_EQ(run->Result(1), E_PG_FLASH_NOT_SUPPORT);
  EXPECT_EQ(run->Result(2), E_PG_NOT_SUPPORT_MODE);
  std::set<uint32_t> ids;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(Contains(run->Console(), Line("Current select card #%d\n", static_cast<int>(i))));
    EXPECT_TRUE(Contains(run->Log(), Line("*** NicNumber = %d ***\n", static_cast<int>(i))));
    ids.insert(run->context()->ThreadIds[i]);
  }
  // Ids stay distinct because no thread is joined until the last one has started, so none can be
  // reused.
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_TRUE(Contains(run->Console(), "Total Spent Time: 0 seconds\n"));
  // The threads worked on their copies: the main context's own profile stays untouched.
  EXPECT_EQ(run->context()->FamilyBits, 0u);
}

// At namespace scope because ContextAllocator is a plain function pointer and cannot carry state.
std::atomic<int> allocations{0};

// The second copy cannot be made.
std::unique_ptr<IoRequest> SecondAllocationFails() {
  if (++allocations == 2) {
    return nullptr;
  }
  return std::make_unique<IoRequest>();
}

TEST(ParallelJob, FailedCopyStartsNoFurtherThreadButAwaitsTheStartedOne) {
  std::unique_ptr<JobRun> run(MixedStation());
  ASSERT_TRUE(run->Prepare(kParallelOptions));
  allocations = 0;
  StdoutCapture capture;
  EXPECT_EQ(RunParallelJob(run->context(), SecondAllocationFails), uint32_t{E_PG_OUT_OF_MEMORY});
  const std::string console = capture.Text();
  // The loop breaks on the second call, so the third adapter never asks for a copy.
  EXPECT_EQ(allocations.load(), 2);
  EXPECT_TRUE(Contains(console, "#1 Can not allocate ParallelPG memory!!! \n")) << console;
  EXPECT_TRUE(Contains(run->Log(), "#1 Can not allocate ParallelPG memory!!! \n"));
  EXPECT_FALSE(Contains(console, "Current select card #2")) << console;
  // The first thread ran to its end and its result was gathered.
  EXPECT_EQ(run->Result(0), E_PG_NOT_SUPPORT_MODE);
  // Only slots below the started count, here 1, are collected; the others keep their 0.
  EXPECT_EQ(run->Result(1), 0);
  EXPECT_EQ(run->Result(2), 0);
}

TEST(ParallelJob, ThreadWithoutItsCopyEndsOutOfResource) {
  ParallelJobParam param{3, nullptr};
  StdoutCapture capture;
  EXPECT_EQ(ParallelJobThread(&param), uint32_t{E_PG_OUT_OF_MEMORY});
  EXPECT_TRUE(Contains(capture.Text(), "#3 Out of Resource!!!\n"));
}

TEST(ParallelJob, FailedThreadDumpsItsCopyWhenAsked) {
  std::unique_ptr<JobRun> run(MixedStation());
  ASSERT_TRUE(run->Prepare({"/flash", "/wr", "image.iso", "/all", "/dbgmsg", "40"}));
  // Must precede the job: threads see the level only through the byte copy taken when they start.
  run->context()->DbgMsgLevel |= run->context()->DbgMsgValue;
  EXPECT_EQ(run->Job(), 0u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Contains(run->Log(), Line("#%d Start MEM dump\n", i))) << i;
  }
}

}  // namespace KV_UNITY_ID
