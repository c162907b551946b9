/*
 * Keeps the marks of the eFuse patch table and turns them into eFuse records. EnableEfusePatch
 * stores the bytes for an entry, EstimateEfusePatchBytes adds up what the marked entries will
 * take, and WrPatchToEfuse hands each one to the writer for its kind. Estimate and writing share
 * the same choice of raw sequence, so both see the same length. Register entries go through the
 * record writers, while raw sequences are written here byte by byte with their own repeat loop.
 * The marks live in the context and have to be set before estimating or writing.
 */
#include "patch/efuse/efuse_patch_table.h"

#include <algorithm>

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_patch_entries.h"
#include "patch/efuse/efuse_record_write.h"
#include "patch/efuse/efuse_writers.h"

namespace {

constexpr uint32_t kRecordHead = 3;
// Three head bytes and a 16-bit value; a UPHY30 record is one byte shorter, with its address
// passed as 8 bits.
constexpr uint32_t kGphyBytes = 5;
constexpr uint32_t kUphy30Bytes = 4;

// Rounds up without changing exact multiples: 5 gives 8 and 4 stays 4.
uint32_t RoundUp4(uint32_t n) {
  return (n + 3) / 4 * 4;
}

bool DwordChip(const IoRequest* context) {
  return context->Efuse.EfuseDwordAccess != 0;
}

std::span<const uint8_t> RawSequence(const IoRequest* context, const PatchEntryDef& def) {
  if (def.variant == PatchVariant::kSuperSpeedByChip) {
    return PatchSequenceBytes(context->IcCode == 8 ? PatchSequence::kForceSuperSpeedIc8
                                                   : PatchSequence::kForceSuperSpeed);
  }
  return PatchSequenceBytes(def.sequence);
}

// The USB register of entry 3, or 0 when the chip takes no Type-C patch.
uint16_t EntryAddress(const IoRequest* context, const PatchEntryDef& def) {
  if (def.variant != PatchVariant::kTypeCAddress) {
    return def.address;
  }
  if (context->HwSuppTypeCPatch == 0) {
    // 0 tells WriteEntry to skip the entry without an error.
    return 0;
  }
  return context->HwSuppTypeCPatch == 1 ? 0xC424 : def.address;
}

uint32_t EntryEstimate(const IoRequest* context, const PatchEntryDef& def,
                       const EfusePatchEntry& entry) {
  switch (def.write) {
    case PatchWrite::kGphy:
      return DwordChip(context) ? RoundUp4(kGphyBytes) : kGphyBytes;
    case PatchWrite::kUphy30:
      return kUphy30Bytes;
    case PatchWrite::kRaw:
      // Not rounded, whatever the access width: a 65-byte sequence counts as 65.
      return static_cast<uint32_t>(RawSequence(context, def).size());
    case PatchWrite::kPla:
    case PatchWrite::kUsb: {
      const uint32_t bytes = entry.DataLength + kRecordHead;
      return DwordChip(context) ? RoundUp4(bytes) : bytes;
    }
    case PatchWrite::kNever:
      break;
  }
  return 0;
}

// A raw sequence goes in byte for byte behind the end of data, all of it or none. A byte that
// fails would leave a record head whose data reads 0xFF, or a wrong length that mis-sizes
// everything behind it: the whole sequence is burnt out to fillers and written again behind
// them, within the run's retry budget, as the record writers do.
uint32_t WriteRawSequence(IoRequest* context, Adapter* adapter, std::span<const uint8_t> bytes) {
  for (;;) {
    const uint32_t end = EfuseAreaEnd(context, adapter, EFUSE_MAIN_AREA);
    // The first test keeps the unsigned subtraction from wrapping. With the area ending at 512 and
    // data ending at 490, 22 bytes are left and a 30-byte sequence is refused before any byte is
    // written.
    if (end > context->Efuse.EfuseAutoloadEnd ||
        context->Efuse.EfuseAutoloadEnd - end < bytes.size()) {
      return E_PG_EFUSE_FULL;
    }
    const auto length = static_cast<uint32_t>(bytes.size());
    uint32_t code = 0;
    for (uint32_t k = 0; k < length && code == 0; ++k) {
      code = EFuseWrite(context, adapter, static_cast<uint16_t>(end + k), bytes[k]);
    }
    // A chip without byte writes refuses the first byte before anything is burnt.
    if (code == 0 || DwordChip(context) || context->Efuse.EfuseDeviceLost != 0) {
      return code;
    }
    StartEfuseRetry(context);
    // Burns out the full length, even if an early byte failed, so the next pass finds the end of
    // data behind it: a 69-byte copy at 0 is followed by the new one at 69.
    if (const uint32_t burnt = BurnOutEfuseRecord(context, adapter, end, length, 0)) {
      return burnt;
    }
    // Comes after the burn-out, so that a run ending on a spent budget leaves no partial sequence
    // behind.
    if (const uint32_t spent = EndEfuseRetry(context)) {
      return spent;
    }
  }
}

uint32_t WriteEntry(IoRequest* context, Adapter* adapter, const PatchEntryDef& def,
                    const EfusePatchEntry& entry) {
  const uint8_t* data = entry.Data.data();
  switch (def.write) {
    case PatchWrite::kPla:
      return EfuseWritePLA(context, adapter, def.address, entry.DataLength, data, EFUSE_MAIN_AREA);
    case PatchWrite::kUsb: {
      const uint16_t address = EntryAddress(context, def);
      return address == 0 ? 0
                          : EfuseWriteUSB(context, adapter, address, entry.DataLength, data,
                                          EFUSE_MAIN_AREA);
    }
    case PatchWrite::kGphy:
      // The value comes from the definition, so bytes given to EnableEfusePatch do not change what
      // a GPHY or UPHY30 entry writes.
      return EfuseWriteGPHY(context, adapter, def.address, PatchEntryWord(def));
    case PatchWrite::kUphy30:
      return EfuseWriteUPHY30(context, adapter, static_cast<uint8_t>(def.address),
                              PatchEntryWord(def), EFUSE_MAIN_AREA);
    case PatchWrite::kRaw:
      return WriteRawSequence(context, adapter, RawSequence(context, def));
    case PatchWrite::kNever:
      break;
  }
  return 0;
}

}  // namespace

std::span<const uint8_t> U2UnknownDeviceSequence() {
  return PatchSequenceBytes(PatchSequence::kU2UnknownDevice);
}

void EnableEfusePatch(IoRequest* context, uint32_t index, uint8_t length, const uint8_t* data) {
  const PatchEntryDef& def = PatchEntry(index);
  EfusePatchEntry& entry = context->Efuse.EfusePatchTable.at(index);
  entry.Valid = 1;
  // Clears what an earlier call may have left behind the new, possibly shorter data.
  entry.Data.fill(0);
  if (data == nullptr) {
    data = def.value.data();
    length = def.length;
  }
  entry.DataLength = std::min<uint8_t>(length, kEfusePatchDataMax);
  std::copy_n(data, entry.DataLength, entry.Data.begin());
}

uint16_t EstimateEfusePatchBytes(const IoRequest* context) {
  uint32_t bytes = 0;
  for (uint32_t i = 0; i < kEfusePatchEntries; ++i) {
    const EfusePatchEntry& entry = context->Efuse.EfusePatchTable[i];
    if (entry.Valid != 0) {
      bytes += EntryEstimate(context, PatchEntry(i), entry);
    }
  }
  return static_cast<uint16_t>(bytes);
}

uint32_t WrPatchToEfuse(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d WrPatchToEfuse ====>\n", adapter->NicIndex);
  uint32_t result = 0;
  // Stops at the first failing entry; those before it are already in the eFuse.
  for (uint32_t i = 0; i < kEfusePatchEntries && result == 0; ++i) {
    const EfusePatchEntry& entry = context->Efuse.EfusePatchTable[i];
    if (entry.Valid != 0) {
      result = WriteEntry(context, adapter, PatchEntry(i), entry);
    }
  }
  Report(context, DBG_TRACE, 0, "#%d <==== WrPatchToEfuse\n", adapter->NicIndex);
  return result;
}
