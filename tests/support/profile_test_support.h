// Test helpers for the chip profile: a run context with a log file, adapters filled in
// directly, and the product models with the IC codes identification gives them.
#ifndef TESTS_SUPPORT_PROFILE_TEST_SUPPORT_H
#define TESTS_SUPPORT_PROFILE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "patch/adapter/chip_profile.h"
#include "patch/base/io_request.h"
#include "tests/support/log_text.h"
#include "tests/support/stdout_capture.h"

// One product model as identification reports it.
struct ProductModel {
  int32_t product;
  const char* name;
  int32_t family;
  std::array<int32_t, 2> icCodes;  // the IC codes it comes with (a repeated code: only one)
};

// Written down from the identification tables, independently of the profile tables.
inline constexpr ProductModel kProductModels[] = {
    {1, "KVL3320B", FAMILY_3320, {3, 4}},       {2, "KVL3320BN", FAMILY_3320, {3, 4}},
    {3, "KVL3320BM", FAMILY_3320, {3, 4}},      {4, "KVL3320BNM", FAMILY_3320, {3, 4}},
    {5, "KVL3310B", FAMILY_3320, {5, 5}},       {6, "KVL3320BPU", FAMILY_3320, {3, 4}},
    {7, "KVL3330vA", FAMILY_3330, {6, 7}},      {8, "KVL3330vB series", FAMILY_3330, {8, 8}},
    {9, "KVL3330AM", FAMILY_3330, {8, 8}},      {10, "KVL3340vA", FAMILY_3330, {8, 8}},
    {11, "KVL3330AD", FAMILY_3330, {8, 8}},     {12, "KVL3330vC", FAMILY_3330, {9, 9}},
    {13, "KVL3340vB", FAMILY_3330, {9, 9}},     {14, "KVL3330AMvB", FAMILY_3330, {9, 9}},
    {15, "KVL3330ADvB", FAMILY_3330, {9, 9}},   {16, "KVL3330BvA", FAMILY_3330, {10, 10}},
    {17, "KVL3330BvB", FAMILY_3330, {11, 11}},  {18, "KVL3330BM", FAMILY_3330, {11, 11}},
    {19, "KVL3330BDvA", FAMILY_3330, {11, 11}}, {20, "KVL3330BHvA", FAMILY_3330, {11, 11}},
    {21, "KVL3330BND", FAMILY_3330, {11, 11}},  {22, "KVL3380vA", FAMILY_3330, {11, 11}},
    {23, "KVL3380AHvA", FAMILY_3330, {11, 11}}, {24, "KVL3380vA series", FAMILY_3330, {11, 11}},
    {25, "KVL3340BvB", FAMILY_3330, {11, 11}},  {26, "KVL3480EPU", FAMILY_3480, {12, 12}},
    {27, "KVL3360", FAMILY_3360, {13, 14}},     {28, "J2500U", FAMILY_3360, {13, 14}},
    {29, "KVL3360AG", FAMILY_3360, {13, 14}},
};

// A run context whose log is a temporary file, with adapter 0 to fill in.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::tmpfile();
    context_ = CreateIoRequest(log_);
  }
  void TearDown() override { std::fclose(log_); }

  IoRequest& Context() { return *context_; }

  // Adapter `slot`, identified as the given chip.
  Adapter& Chip(int32_t family, int32_t icCode, int32_t product, uint8_t packaging = 0,
                uint32_t slot = 0) {
    Adapter& adapter = context_->Adapters[slot];
    adapter.NicIndex = slot;
    adapter.Family = family;
    adapter.IcCode = icCode;
    adapter.ProductIndex = product;
    adapter.ChipPackagingVer = packaging;
    return adapter;
  }

  // SetupChipProfile with its console output kept in Console() (and out of the test's own
  // report, which must stay visible when a check fails).
  uint32_t Setup(Adapter& adapter) {
    StdoutCapture capture;
    const uint32_t result = SetupChipProfile(context_.get(), &adapter);
    console_ = capture.Text();
    return result;
  }
  const std::string& Console() const { return console_; }

  std::string Log() { return LogText(log_); }

  std::string console_;
  FILE* log_ = nullptr;
  std::unique_ptr<IoRequest> context_;
};

#endif  // TESTS_SUPPORT_PROFILE_TEST_SUPPORT_H
