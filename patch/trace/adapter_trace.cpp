#include "patch/trace/adapter_trace.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <span>
#include <string>

#include "patch/base/command_codes.h"
#include "patch/base/io_request.h"
#include "patch/base/print.h"
#include "patch/device/node_id_registers.h"
#include "patch/eeprom/eeprom_access.h"
#include "patch/eeprom/eeprom_config.h"
#include "patch/efuse/efuse_access.h"
#include "patch/trace/serial_in_content.h"
#include "platform/whole_file.h"

namespace {

AdapterTrace& TraceOf(IoRequest* context, const Adapter* adapter) {
  return context->Traces[adapter->NicIndex % kMaxAdapters];
}

// The medium the job's flow works on, when this record reads it, and its size; 0 for none.
uint32_t TracedMedium(const IoRequest* context, uint32_t& size) {
  size = 0;
  if ((context->PgTarget & PG_TARGET_FLASH) != 0) {
    return 0;  // megabytes: the flash flow verifies what it wrote itself
  }
  if ((context->PgTarget & PG_TARGET_EFUSE) != 0) {
    size = context->Efuse.EfuseTotalSize;
    return size != 0 ? static_cast<uint32_t>(PG_TARGET_EFUSE) : 0;
  }
  size = context->Eeprom.EepromSize;
  return size != 0 ? static_cast<uint32_t>(PG_TARGET_EEPROM) : 0;
}

// The whole medium through the flow's own access routines (eFuse bytes, EEPROM words: the
// part's own unit, the low byte first as the image holds it); false at the first failed read. Its
// per-byte trace lines stay out of the log: they are the record's, not the flow's. The EEPROM
// answers only with its configuration access on, as around the flow's reads.
bool ReadMedium(IoRequest* context, Adapter* adapter, uint32_t medium, std::span<uint8_t> bytes) {
  const uint32_t level = context->DbgMsgLevel;
  context->DbgMsgLevel &= ~static_cast<uint32_t>(DBG_TRACE);
  if (medium == PG_TARGET_EEPROM) {
    EepromConfigEnable(context, adapter);
  }
  bool ok = true;
  for (size_t i = 0; i < bytes.size() && ok; ++i) {
    const auto at = static_cast<uint16_t>(i);
    if (medium == PG_TARGET_EFUSE) {
      // From the chip, a whole read unit (word or DWORD) a command.
      EfuseUnit unit;
      ok = EFuseReadUnit(context, adapter, at, unit) == 0;
      for (size_t k = 0; ok && k < unit.count && unit.first + k < bytes.size(); ++k) {
        bytes[unit.first + k] = unit.bytes[k];
      }
      i = ok ? unit.first + unit.count - 1u : i;
    } else if (i % 2 == 0 && i + 1 < bytes.size()) {
      uint16_t word = 0;
      ok = EepromReadUshort(context, adapter, static_cast<uint16_t>(i / 2), word) == 0;
      bytes[i] = static_cast<uint8_t>(word);
      bytes[i + 1] = static_cast<uint8_t>(word >> 8);
    }
  }
  if (medium == PG_TARGET_EEPROM) {
    EepromConfigDisable(context, adapter);
  }
  context->DbgMsgLevel = level;
  return ok;
}

// The content's serial number into `to` (empty when it holds none).
void KeepSerial(const IoRequest& context, uint32_t medium, std::span<const uint8_t> content,
                std::array<char, 7>& to) {
  to.fill('\0');
  if (const std::optional<std::string> serial = SerialInContent(context, medium, content)) {
    std::copy_n(serial->begin(), std::min(serial->size(), to.size() - 1), to.begin());
  }
}

uint32_t Changes(uint32_t medium, std::span<const uint8_t> before, std::span<const uint8_t> after) {
  uint32_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (medium == PG_TARGET_EFUSE) {
      changed += static_cast<uint32_t>(std::popcount(static_cast<uint8_t>(before[i] & ~after[i])));
    } else {
      changed += before[i] != after[i] ? 1 : 0;
    }
  }
  return changed;
}

}  // namespace

int64_t TraceNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void TraceJobStart(IoRequest* context, Adapter* adapter) {
  AdapterTrace& trace = TraceOf(context, adapter);
  trace = AdapterTrace{};
  trace.StartMs = TraceNowMs();
}

void TraceMediumBefore(IoRequest* context, Adapter* adapter) {
  AdapterTrace& trace = TraceOf(context, adapter);
  // The chip's profile has named the CFG file by now; the flow has not yet written it back.
  trace.CfgFileName = context->CfgFileName;
  if (trace.CfgFileName != nullptr) {
    std::string content;
    std::string error;
    if (platform::ReadWholeFile(trace.CfgFileName, content, error) == platform::FileRead::kOk) {
      trace.CfgDigest = Sha256({reinterpret_cast<const uint8_t*>(content.data()), content.size()});
      trace.CfgHashed = 1;
    }
  }
  uint32_t size = 0;
  const uint32_t medium = TracedMedium(context, size);
  if (medium == 0 || size > trace.BeforeBytes.size()) {
    return;
  }
  trace.Medium = medium;
  trace.MediumSize = size;
  const std::span<uint8_t> bytes(trace.BeforeBytes.data(), size);
  if (ReadMedium(context, adapter, medium, bytes)) {
    trace.Before = {1, Sha256(bytes)};
    KeepSerial(*context, medium, bytes, trace.SerialBefore);
  }
}

void TraceMediumAfter(IoRequest* context, Adapter* adapter) {
  AdapterTrace& trace = TraceOf(context, adapter);
  // A lost adapter answers nothing; asking would only add failed reads to the log.
  if (context->DeviceLost != 0) {
    return;
  }
  NodeId id{};
  if (ReadNodeIdRegisters(context, adapter, kLiveNodeId, id)) {
    trace.NodeIdAfter = id;
    trace.NodeIdAfterRead = 1;
  }
  if (trace.Medium == 0) {
    return;
  }
  std::array<uint8_t, 1024> after{};
  const std::span<uint8_t> bytes(after.data(), trace.MediumSize);
  if (!ReadMedium(context, adapter, trace.Medium, bytes)) {
    return;
  }
  trace.After = {1, Sha256(bytes)};
  KeepSerial(*context, trace.Medium, bytes, trace.SerialAfter);
  if (trace.Before.Read != 0) {
    trace.Changed = Changes(
        trace.Medium, std::span<const uint8_t>(trace.BeforeBytes.data(), trace.MediumSize), bytes);
  }
}

void TraceJobEnd(IoRequest* context, Adapter* adapter) {
  TraceOf(context, adapter).EndMs = TraceNowMs();
}
