// Test helpers: a station built in memory from SPECs and installed behind the C interface, an
// adapter opened the way the tool opens one, register access through the library's requests,
// and the shared temporary directory.
#ifndef KVSIM_TESTING_TEST_STATION_H
#define KVSIM_TESTING_TEST_STATION_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "diaglib/sim/emulator.h"
#include "kvldiag.h"
#include "tests/support/temp_dir.h"

namespace kvsim::testing {

// Builds the station of `specs` in memory and makes it the library's station for the test.
class TestStation {
 public:
  explicit TestStation(std::initializer_list<std::string> specs) {
    StationDesc desc;
    size_t i = 0;
    for (const std::string& spec : specs) {
      AdapterSetup setup;
      std::string error;
      EXPECT_TRUE(ParseAdapterSpec(spec, i++, &setup, &error)) << spec << ": " << error;
      desc.adapters.push_back(setup.desc);
    }
    std::string error;
    station_ = Station::InMemory(desc, &error);
    EXPECT_NE(station_, nullptr) << error;
    if (station_ == nullptr) {
      // An empty station keeps a failing test away from the station on disk.
      station_ = Station::InMemory(StationDesc{}, &error);
    }
    UseStation(station_);
  }
  // Every test over an emulated station fails when the tool sent the eFuse a program command
  // the silicon would refuse or misread; a test that does so on purpose clears the count.
  ~TestStation() {
    for (size_t i = 0; i < station_->size(); ++i) {
      EXPECT_EQ(station_->adapter(i).efuse_violations(), 0u)
          << "adapter " << i << ": eFuse program commands the silicon would refuse or misread";
    }
    UseStation(nullptr);
  }
  TestStation(const TestStation&) = delete;
  TestStation& operator=(const TestStation&) = delete;

  Station& station() { return *station_; }
  EmulatedAdapter& adapter(size_t i) { return station_->adapter(i); }

 private:
  std::shared_ptr<Station> station_;
};

// The device records the library lists.
inline std::vector<KvlDeviceEntry> ListDevices() {
  std::vector<KvlDeviceEntry> table(KVL_MAX_DEVICES);
  uint32_t count = 0;
  EXPECT_NE(API_GetIODeviceObject(table.data(), &count), 0u);
  table.resize(count);
  return table;
}

// Opens listed device `i` as the tool does: open, adapter info, diagnostic mode.
inline KvlDeviceEntry OpenDevice(size_t i) {
  std::vector<KvlDeviceEntry> table = ListDevices();
  EXPECT_LT(i, table.size());
  KvlDeviceEntry entry = table.at(i);
  entry.Handle = API_Open(entry.DevicePath);
  EXPECT_NE(entry.Handle, KVL_INVALID_HANDLE);
  EXPECT_NE(API_GetAdapterInfo(&entry), 0u);
  EXPECT_NE(API_EnableKVNDiag(&entry), 0u);
  return entry;
}

inline KvlRegRequest Request(uint16_t address, uint16_t length, uint8_t space,
                             uint8_t byte_enable = 0) {
  KvlRegRequest r;
  std::memset(&r, 0, sizeof r);
  r.Address = address;
  r.Length = length;
  r.Space = space;
  r.ByteEnable = byte_enable;
  return r;
}

// Reads `length` bytes at a dword-aligned address; empty on a failed transfer.
inline std::vector<uint8_t> ReadRaw(KvlDeviceEntry& d, uint8_t space, uint16_t address,
                                    uint16_t length) {
  KvlRegRequest r = Request(address, length, space);
  if (API_DirectReadRegister(&d, &r) == 0) {
    return {};
  }
  return std::vector<uint8_t>(r.Data, r.Data + length);
}

inline uint32_t ReadLe(KvlDeviceEntry& d, uint8_t space, uint16_t address, uint16_t bytes) {
  const uint16_t base = address & 0xFFFC;
  const uint16_t offset = address & 3;
  std::vector<uint8_t> data = ReadRaw(d, space, base, static_cast<uint16_t>(offset + bytes));
  EXPECT_FALSE(data.empty()) << "read of " << std::hex << address << " failed";
  uint32_t value = 0;
  for (uint16_t i = 0; i < bytes && offset + i < data.size(); ++i) {
    value |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
  }
  return value;
}

// Writes `bytes` (1-4) of `value` at any address with the byte enables the tool computes.
inline bool WriteLe(KvlDeviceEntry& d, uint8_t space, uint16_t address, uint16_t bytes,
                    uint32_t value) {
  const uint16_t offset = address & 3;
  const uint16_t length = static_cast<uint16_t>(std::max(offset + bytes, 4));
  KvlRegRequest r = Request(address & 0xFFFC, length, space);
  uint8_t enable = 0;
  for (uint16_t i = 0; i < bytes; ++i) {
    r.Data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    const uint16_t at = offset + i;
    enable |= static_cast<uint8_t>(at < 4 ? 1u << at : 1u << (4 + at % 4));
  }
  r.ByteEnable = enable;
  return API_DirectWriteRegister(&d, &r) != 0;
}

// The shared temporary-folder helper, under the name these tests have always used.
using ::TempDir;

}  // namespace kvsim::testing

#endif  // KVSIM_TESTING_TEST_STATION_H
