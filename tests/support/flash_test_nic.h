// Test support: an emulated adapter with an SPI flash part, its chip profile computed for one
// transport mode, the interface handed over as the job does, and looks into the part's array
// and the flash controller.
#ifndef TESTS_SUPPORT_FLASH_TEST_NIC_H
#define TESTS_SUPPORT_FLASH_TEST_NIC_H

#include <string>
#include <vector>

#include "diaglib/sim/emulator.h"
#include "patch/device/borrow_sff.h"
#include "patch/flash/flash_info.h"
#include "patch/flash/flash_interface.h"
#include "patch/flash/spi_master.h"
#include "tests/support/pg_test_nic.h"

inline constexpr const char* kTestFlashPart = "W25Q16CV/W25Q16JV";

class FlashNic : public PgNic {
 public:
  explicit FlashNic(const std::string& chip, FlashTransport transport = FlashTransport::kHardware,
                    const char* part = kTestFlashPart)
      : PgNic({chip + ",flash=" + part}) {
    FlashTable& flash = context().Flash;
    flash.FlashSwWaveform = transport == FlashTransport::kHardware ? 0 : 1;
    flash.FlashBufferedWaveform = transport == FlashTransport::kBitBang ? 0 : 1;
    SelectSpiMaster(flash);
    ApplyChipProfile(&context());
    if (transport == FlashTransport::kHardware) {
      EXPECT_EQ(KV_ISRAM_PatchPGFlash(&context(), &adapter()), 0u);
    }
  }

  // Identifies the part as the job does before any flash command.
  void Identify() {
    ASSERT_EQ(GetFlashInfo(&context(), &adapter()), 0u);
    context().Flash.FlashDetected = 1;
  }

  std::vector<uint8_t> FlashBytes(size_t offset, size_t length) {
    return sim().WithMedia([&](kvsim::AdapterMedia& m) {
      std::span<uint8_t> bytes = m[kvsim::Medium::kFlash].bytes();
      return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(offset),
                                  bytes.begin() + static_cast<ptrdiff_t>(offset + length));
    });
  }
  void SetFlashBytes(size_t offset, const std::vector<uint8_t>& data) {
    sim().WithMedia([&](kvsim::AdapterMedia& m) {
      std::span<uint8_t> bytes = m[kvsim::Medium::kFlash].bytes();
      std::copy(data.begin(), data.end(), bytes.begin() + static_cast<ptrdiff_t>(offset));
    });
  }
  // Waveform bytes and descriptors the controller could not make sense of.
  uint64_t ProtocolErrors() {
    return InBlock<kvsim::FlashController>(
        [](kvsim::FlashController& c) { return c.protocol_errors(); });
  }
};

inline std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
  }
  return bytes;
}

#endif  // TESTS_SUPPORT_FLASH_TEST_NIC_H
