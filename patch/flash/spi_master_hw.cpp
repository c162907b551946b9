// The hardware command mode: the controller runs command descriptors from its two command
// buffers. Page programs are collected in the job's page batch and handed over fifteen at a
// time; the controller waits for the part between descriptor groups, so the tool only waits
// for the buffers.
#include <algorithm>
#include <array>
#include <vector>

#include "patch/flash/flash_descriptor.h"
#include "patch/flash/flash_interface.h"
#include "patch/flash/flash_registers.h"
#include "patch/flash/spi_master.h"
#include "patch/flash/spi_opcodes.h"

namespace {

// Full-page descriptors one batch holds, and how far a batch is cleared after a hand-over.
constexpr uint32_t kBatchPages = 15;
constexpr size_t kBatchClearBytes = 3962;

// A one-byte page program with its write enable.
constexpr size_t kByteDescriptorBytes = 8;

uint32_t SendDescriptor(IoRequest* context, Adapter* adapter, const SpiWrite& command) {
  uint8_t descriptor[kEraseDescriptorBytes] = {};
  if (command.withAddress) {
    BuildEraseDescriptor(command.opcode, command.address, descriptor);
    return FlashWriteRegisterHW(context, adapter, descriptor);
  }
  BuildChipEraseDescriptor(command.opcode, descriptor);
  return FlashWriteRegisterHW(context, adapter,
                              std::span(descriptor).first(kChipEraseDescriptorBytes));
}

// Hands the first `collected` bytes of the batch over and empties it, also after a failed
// hand-over so that a retry never sends stale pages.
uint32_t FlushBatch(IoRequest* context, Adapter* adapter, size_t collected) {
  FlashTable& flash = context->Flash;
  const size_t length = std::min(BatchHandoverBytes(collected), flash.FlashPageBatch.size());
  const uint32_t code =
      FlashWriteRegisterHW(context, adapter, std::span(flash.FlashPageBatch).first(length));
  std::fill_n(flash.FlashPageBatch.begin(), kBatchClearBytes, uint8_t{0});
  flash.FlashBatchCount = 0;
  return code;
}

// The descriptor joins the batch, which goes out when full, at a short page or at the
// sequence's last page.
uint32_t BatchPage(IoRequest* context, Adapter* adapter, uint32_t address,
                   std::span<const uint8_t> data) {
  FlashTable& flash = context->Flash;
  const size_t slot = size_t{kFullPageDescriptorBytes} * flash.FlashBatchCount;
  const size_t length =
      BuildPageDescriptor(address, data, std::span(flash.FlashPageBatch).subspan(slot));
  if (length != kFullPageDescriptorBytes) {
    return FlushBatch(context, adapter, slot + length);
  }
  ++flash.FlashBatchCount;
  if (flash.FlashBatchCount == kBatchPages) {
    return FlushBatch(context, adapter, kFullPageDescriptorBytes * kBatchPages);
  }
  if (flash.FlashLastPage == 0) {
    return 0;
  }
  return FlushBatch(context, adapter, slot + length);
}

uint32_t HandOverDescriptors(IoRequest* context, Adapter* adapter, std::vector<uint8_t>& batch) {
  if (batch.empty()) {
    return 0;
  }
  batch.resize(BatchHandoverBytes(batch.size()), 0);
  const uint32_t code = FlashWriteRegisterHW(context, adapter, batch);
  batch.clear();
  return code;
}

// One-byte page-program descriptors, as many as a command buffer takes; the end of the write
// sequence waits for them to be done. Erased bytes are left out.
uint32_t ProgramBytes(IoRequest* context, Adapter* adapter, uint32_t address,
                      std::span<const uint8_t> data) {
  std::vector<uint8_t> batch;
  batch.reserve(kMaxDescriptorBytes);
  std::array<uint8_t, kByteDescriptorBytes> descriptor{};
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == kSpiErasedByte) {
      continue;
    }
    if (BatchHandoverBytes(batch.size() + kByteDescriptorBytes) > kMaxDescriptorBytes) {
      if (uint32_t code = HandOverDescriptors(context, adapter, batch)) {
        return code;
      }
    }
    const auto at = static_cast<uint32_t>((address + i) & kSpiAddressMask);
    BuildPageDescriptor(at, data.subspan(i, 1), descriptor);
    batch.insert(batch.end(), descriptor.begin(), descriptor.end());
  }
  return HandOverDescriptors(context, adapter, batch);
}

class CommandBuffers final : public SpiMaster {
 public:
  uint32_t ControllerMode(const IoRequest& context) const override {
    return context.HwSuppFlashVer < 2 ? kModeHardwareOld : kModeHardware;
  }
  bool SpansionChipEraseC7() const override { return true; }
  // Erase commands become descriptors; page programs go through ProgramPage.
  uint32_t SendWrite(IoRequest* context, Adapter* adapter, const SpiWrite& command) const override {
    return SendDescriptor(context, adapter, command);
  }
  uint32_t WaitWrite(IoRequest* context, Adapter* adapter, const SpiBusyLimit&) const override {
    return WaitCommandBuffers(context, adapter);
  }
  uint32_t Read(IoRequest* context, Adapter* adapter, uint32_t address,
                std::span<uint8_t> destination) const override {
    return FlashReadRange(context, adapter, address, destination);
  }
  uint32_t ProgramPage(IoRequest* context, Adapter* adapter, uint32_t address,
                       std::span<const uint8_t> data) const override {
    return BatchPage(context, adapter, address, data);
  }
  uint32_t ProgramSingleBytes(IoRequest* context, Adapter* adapter, uint32_t address,
                              std::span<const uint8_t> data) const override {
    return ProgramBytes(context, adapter, address, data);
  }
  uint32_t DrainSequence(IoRequest* context, Adapter* adapter) const override {
    return WaitCommandBuffers(context, adapter);
  }
  uint32_t DrainSector(IoRequest* context, Adapter* adapter) const override {
    FlashTable& flash = context->Flash;
    uint32_t code = 0;
    if (flash.FlashBatchCount != 0) {
      code = FlushBatch(context, adapter, size_t{kFullPageDescriptorBytes} * flash.FlashBatchCount);
    }
    if (code == 0) {
      code = WaitCommandBuffers(context, adapter);
    }
    if (code != 0) {
      // As after a failed page: whatever comes next enables the controller again.
      flash.FlashEnablePending = 1;
    }
    return code;
  }
};

}  // namespace

const SpiMaster& CommandBufferMaster() {
  static const CommandBuffers master{};
  return master;
}
