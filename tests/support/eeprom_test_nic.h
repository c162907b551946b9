// Test support: one emulated adapter with an EEPROM, searched, identified and given its chip
// profile as the adapter job does it, and a look at the EEPROM image beside the chip.
#ifndef TESTS_SUPPORT_EEPROM_TEST_NIC_H
#define TESTS_SUPPORT_EEPROM_TEST_NIC_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/adapter/chip_profile.h"
#include "patch/base/command_codes.h"
#include "tests/support/station_run.h"

class EepromNic {
 public:
  // `spec` is a kvsim adapter SPEC; the run has no target unless `target` names one.
  explicit EepromNic(const std::string& spec, uint32_t target = 0) : run_({spec}) {
    EXPECT_EQ(run_.Search(), 0u) << run_.Console();
    context()->PgTarget = target;
    StdoutCapture quiet;
    EXPECT_EQ(SetupChipProfile(context(), adapter()), 0u);
  }

  IoRequest* context() { return run_.context(); }
  Adapter* adapter() { return &run_.adapter(0); }
  kvsim::EmulatedAdapter& sim() { return run_.sim(0); }
  std::string Log() const { return run_.Log(); }
  void AddFault(const char* spec) { run_.AddFault(0, spec); }

  // Takes `type` of `size` bytes as found, as the detection leaves it.
  void UseType(int32_t type, uint32_t size) {
    context()->Eeprom.EepromType = type;
    context()->Eeprom.EepromSize = size;
    context()->Eeprom.EepromLimit = size - 6;
  }

  std::vector<uint8_t> Image() {
    return sim().WithMedia([](kvsim::AdapterMedia& m) {
      std::span<uint8_t> bytes = m[kvsim::Medium::kEeprom].bytes();
      return std::vector<uint8_t>(bytes.begin(), bytes.end());
    });
  }
  void SetImage(const std::vector<uint8_t>& content) {
    sim().WithMedia([&](kvsim::AdapterMedia& m) {
      std::span<uint8_t> bytes = m[kvsim::Medium::kEeprom].bytes();
      std::copy(content.begin(), content.begin() + std::min(content.size(), bytes.size()),
                bytes.begin());
      return 0;
    });
  }
  // A different byte everywhere: i * 7 + 3.
  void FillPattern() {
    std::vector<uint8_t> bytes = Image();
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    SetImage(bytes);
  }
  uint16_t Word(size_t w) {
    const std::vector<uint8_t> bytes = Image();
    return static_cast<uint16_t>(bytes.at(2 * w) | (bytes.at(2 * w + 1) << 8));
  }
  uint32_t PeekPla(uint32_t address, size_t length) {
    return sim().WithChip([&](kvsim::Chip& chip) {
      std::vector<uint8_t> bytes(length);
      chip.Peek(kvsim::Space::kPla, address, bytes);
      uint32_t value = 0;
      for (size_t i = length; i-- > 0;) {
        value = (value << 8) | bytes[i];
      }
      return value;
    });
  }

 private:
  StationRun run_;
};

#endif  // TESTS_SUPPORT_EEPROM_TEST_NIC_H
