// Test helper: a shared pool (SQLite in the test's folder, or the PostgreSQL server that
// KV_POOL_TEST_PG names, emptied) with one range of made-up addresses, an emulated station of
// eFuse-and-EEPROM adapters, and a process folder whose UI configuration names the pool.
#ifndef TESTS_SUPPORT_POOL_STATION_H
#define TESTS_SUPPORT_POOL_STATION_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pool/odbc.h"
#include "pool/pool.h"
#include "pool/pool_test_support.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

class PoolStation : public testing::TestWithParam<std::string> {
 protected:
  using Bytes = std::vector<uint8_t>;
  // The range is named after the CFG file the run programs from.
  static constexpr const char* kCfgFile = "EF3330vB.cfg";
  static constexpr const char* kRange = "EF3330vB";
  // eFuse and EEPROM: after the eFuse is burnt and the address marked written, the EEPROM is
  // still to be programmed before the address is done.
  static constexpr const char* kAdapterSpec = "chip=KVL3330AM,eeprom=93c56";

  // The pool's n-th address: node ID 02 4B 56 00 02 nn, serial number 0002nn.
  static pool::PoolAddress AddressOf(int n) {
    char nodeId[13];
    char serial[7];
    std::snprintf(nodeId, sizeof nodeId, "024B560002%02X", n);
    std::snprintf(serial, sizeof serial, "0002%02X", n);
    return {nodeId, serial};
  }
  // Whether `image` holds address n's node ID (its serial number follows it in every burn).
  static bool HoldsNodeId(const Bytes& image, int n) {
    const Bytes nodeId{0x02, 0x4B, 0x56, 0x00, 0x02, static_cast<uint8_t>(n)};
    return std::search(image.begin(), image.end(), nodeId.begin(), nodeId.end()) != image.end();
  }

  // The pool with `imported` addresses; skipped on PostgreSQL without KV_POOL_TEST_PG.
  void MakePool(int imported) {
    imported_ = imported;
    std::string error;
    connection_ = pool::MakeFreshPool(GetParam(), root_.Path() / "pool.db", pool_, error);
    ASSERT_EQ(error, "");
    if (connection_.empty()) {
      GTEST_SKIP() << pool::kNoPostgresServer;
    }
    std::vector<pool::PoolAddress> addresses;
    for (int n = 0; n < imported; ++n) {
      addresses.push_back(AddressOf(n));
    }
    ASSERT_FALSE(pool_.ImportRange(kRange, addresses));
    std::filesystem::create_directories(Work());
    std::ofstream(Work() / kCfgFile, std::ios::binary) << kCfgText;
    std::ofstream(Work().parent_path() / "KvPGtoolUI.cfg", std::ios::binary)
        << "GUI_MODE=0\nPOOL=" << connection_ << "\n";
  }

  std::filesystem::path Station() const { return root_.Path() / "station"; }
  std::filesystem::path Work() const { return root_.Path() / "work" / "x64"; }
  std::string CfgText() const { return ReadWholeFile((Work() / kCfgFile).string()); }
  // The image of `medium` ("efuse.bin", "eeprom.bin") of an adapter.
  Bytes Medium(int adapter, const char* medium = "efuse.bin") const {
    std::ifstream file(Station() / "adapters" / std::to_string(adapter) / medium, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
  }

  // A fresh station of `adapters` adapters.
  void InitStation(int adapters) {
    std::filesystem::remove_all(Station());
    std::vector<std::string> arguments{"init", Station().string()};
    for (int i = 0; i < adapters; ++i) {
      arguments.insert(arguments.end(), {"--adapter", kAdapterSpec});
    }
    const ProcessOutcome made =
        RunProcess(KV_KVSIM_PATH, arguments, root_.Path(), {}, root_.Path() / "kvsim.txt");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  // patch64 /efuse /w on the adapters `which` selects ("/# n" or "/all"), with its log.
  static std::vector<std::string> WriteArguments(std::vector<std::string> which) {
    which.insert(which.begin(), {"/efuse", "/w"});
    which.insert(which.end(), {"/log", "/dbgmsg", "10"});
    return which;
  }
  ProcessOutcome RunPatch64(const std::vector<std::string>& arguments) const {
    return RunProcess(Patch64Program(), arguments, Work(), {"KVL_SIM=" + Station().string()},
                      root_.Path() / "patch64.txt");
  }

  std::string StateOf(int n) {
    std::string state;
    pool::PoolOwner owner;
    EXPECT_FALSE(pool_.StateOf(AddressOf(n).nodeId, state, owner));
    return state;
  }
  pool::RangeState Range() {
    std::vector<pool::RangeState> states;
    EXPECT_FALSE(pool_.States(states));
    return states.size() == 1 ? states[0] : pool::RangeState{};
  }
  // Every imported address is counted in exactly one state.
  void ExpectEveryAddressCounted() {
    const pool::RangeState range = Range();
    EXPECT_EQ(range.range, kRange);
    EXPECT_EQ(range.free + range.reserved + range.written + range.done + range.uncertain,
              imported_);
  }

  TempDir root_;
  std::string connection_;
  pool::Pool pool_;

 private:
  // The CFG's own node ID and serial number, which the pool's replace.
  static constexpr const char* kCfgText =
      "NODEID = 02 4B 56 00 00 10\nSN = 00 00 10\nVID = 3A 7E\nVERSION_INFO = 1.019\n";
  int imported_ = 0;
};

#endif  // TESTS_SUPPORT_POOL_STATION_H
