/*
 * Checks that a new context is zero apart from what creation sets, and that initialising a used
 * one clears it again.
 */
#include "patch/base/io_request.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "patch/base/debug_levels.h"

namespace KV_UNITY_ID {

std::string TagText(const LandmarkTag& tag) {
  // Each tag is seven characters and a terminating zero in its eight bytes, so it can be read as a
  // C string.
  return std::string(tag.data());
}

TEST(CreateIoRequest, NewContextIsZeroBesideTagsLevelWaitAndLog) {
  FILE* log = std::tmpfile();
  auto context = CreateIoRequest(log);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(TagText(context->Tag1), "KVU8765");
  EXPECT_EQ(TagText(context->Tag2), "KVU4321");
  EXPECT_EQ(TagText(context->Tag3), "KVU5678");
  EXPECT_EQ(TagText(context->Tag4), "KVU1234");
  char vendorTag[8];
  // Ties the last tag to the numeric ID: 0x1E4D prints as "KVU1E4D", which with its zero fills the
  // eight bytes exactly.
  std::snprintf(vendorTag, sizeof vendorTag, "KVU%04X", kVendorPciId);
  EXPECT_EQ(TagText(context->Tag5), vendorTag);
  EXPECT_EQ(context->DbgMsgLevel, kDefaultDbgMsgLevel);
  EXPECT_EQ(context->LogFile, log);

  // Blank out what creation sets; every other byte must be zero.
  IoRequest copy = *context;
  copy.Tag1 = copy.Tag2 = copy.Tag3 = copy.Tag4 = copy.Tag5 = LandmarkTag{};
  copy.DbgMsgLevel = 0;
  copy.LogFile = nullptr;
  // Counting raw bytes instead of checking fields covers a field added later without a change
  // here.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&copy);
  size_t nonZero = 0;
  for (size_t i = 0; i < sizeof copy; ++i) {
    nonZero += bytes[i] != 0;
  }
  EXPECT_EQ(nonZero, 0u);
  std::fclose(log);
}

TEST(InitIoRequest, ClearsAUsedContext) {
  auto context = CreateIoRequest(nullptr);
  context->Command = 7;
  context->Flags.Sptool = 1;
  context->Results[5] = 0x1C;
  context->Adapters[3].IcCode = 7;
  InitIoRequest(*context, nullptr);
  EXPECT_EQ(context->Command, 0);
  EXPECT_EQ(context->Flags.Sptool, 0u);
  EXPECT_EQ(context->Results[5], 0);
  EXPECT_EQ(context->Adapters[3].IcCode, 0);
  EXPECT_EQ(TagText(context->Tag3), "KVU5678");
}

}  // namespace KV_UNITY_ID
