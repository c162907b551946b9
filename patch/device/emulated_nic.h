// Test support: an emulated station built in memory, and a run context with one of its
// adapters opened and identified the way the tool does it, so that register-layer operations
// run against the emulated chip.
#ifndef PATCH_DEVICE_EMULATED_NIC_H
#define PATCH_DEVICE_EMULATED_NIC_H

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "diaglib/sim/testing/test_station.h"
#include "patch/base/debug_levels.h"
#include "patch/base/io_request.h"
#include "tests/support/log_text.h"

class EmulatedNic {
 public:
  // Opens adapter `index` of the station of `specs` (kvsim adapter SPECs).
  explicit EmulatedNic(std::initializer_list<std::string> specs, size_t index = 0)
      : station_(specs), index_(index) {
    log_ = std::tmpfile();
    context_ = CreateIoRequest(log_);
    context_->MaxRegSizeRW = 4096;
    Adapter& a = adapter();
    a.NicIndex = static_cast<uint32_t>(index);
    a.Device = kvsim::testing::OpenDevice(index);
    uint32_t bcd = 0;
    EXPECT_NE(API_ReadbcdDevice(&a.Device, &bcd), 0u);
    context_->BcdDevice = bcd;
    a.BcdDevice = bcd;
    Identify(a, bcd == 0x0100 || bcd == 0x0200);
  }
  ~EmulatedNic() { std::fclose(log_); }
  EmulatedNic(const EmulatedNic&) = delete;
  EmulatedNic& operator=(const EmulatedNic&) = delete;

  IoRequest& context() { return *context_; }
  Adapter& adapter() { return context_->Adapters[index_]; }
  kvsim::EmulatedAdapter& sim() { return station_.adapter(index_); }

  // Everything the context's log received so far.
  std::string Log() { return LogText(log_); }

  void AddFault(const char* spec) {
    kvsim::FaultDesc fault;
    std::string error;
    EXPECT_TRUE(kvsim::ParseFaultSpec(spec, &fault, &error)) << spec << ": " << error;
    sim().AddFault(fault);
  }

  std::vector<uint8_t> Peek(kvsim::Space space, uint32_t address, size_t length) {
    std::vector<uint8_t> bytes(length);
    sim().WithChip([&](kvsim::Chip& chip) { return chip.Peek(space, address, bytes); });
    return bytes;
  }
  void Poke(kvsim::Space space, uint32_t address, const std::vector<uint8_t>& bytes) {
    sim().WithChip([&](kvsim::Chip& chip) { return chip.Poke(space, address, bytes); });
  }
  uint32_t PeekLe(kvsim::Space space, uint32_t address, size_t length) {
    uint32_t value = 0;
    std::vector<uint8_t> bytes = Peek(space, address, length);
    for (size_t i = length; i-- > 0;) {
      value = (value << 8) | bytes[i];
    }
    return value;
  }

  // The eFuse array as the emulated chip stores it (DWORD chips: block 0, then block 1).
  std::vector<uint8_t> Fuses() {
    return sim().WithMedia([](kvsim::AdapterMedia& m) {
      std::span<uint8_t> bytes = m[kvsim::Medium::kEfuse].bytes();
      return std::vector<uint8_t>(bytes.begin(), bytes.end());
    });
  }
  void SetFuses(const std::vector<uint8_t>& fuses) {
    sim().WithMedia([&](kvsim::AdapterMedia& m) {
      std::span<uint8_t> bytes = m[kvsim::Medium::kEfuse].bytes();
      std::copy(fuses.begin(), fuses.begin() + std::min(fuses.size(), bytes.size()), bytes.begin());
    });
  }

 private:
  // TmpTCR, ICVerID and Family from the chip's TCR, as identification stores them.
  void Identify(Adapter& a, bool dash) {
    if (dash) {
      const uint32_t tcr = PeekLe(kvsim::Space::kUsb, 0x0040, 4) >> 16;
      a.TmpTCR = static_cast<uint16_t>(tcr & 0x7C80);
      a.ICVerID = static_cast<uint16_t>(tcr & 0xF0);
      a.Family = FAMILY_3480;
      return;
    }
    const uint32_t tcr = PeekLe(kvsim::Space::kPla, 0xE612, 2);
    a.TmpTCR = static_cast<uint16_t>(tcr & 0x7000);
    a.ICVerID = static_cast<uint16_t>(tcr & 0x7CF0);
    a.Family = a.TmpTCR == 0x4000 ? FAMILY_3320 : a.TmpTCR == 0x7000 ? FAMILY_3360 : FAMILY_3330;
  }

  kvsim::testing::TestStation station_;
  size_t index_;
  FILE* log_ = nullptr;
  std::unique_ptr<IoRequest> context_;
};

#endif  // PATCH_DEVICE_EMULATED_NIC_H
