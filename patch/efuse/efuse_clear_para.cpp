/*
 * Walks the eFuse content between the skip byte and the autoload end and voids the access records
 * that match a kind mask and an address. ClearEfuseRecords drives the walk, VisitRecord reads and
 * checks one record, and VoidRecord overwrites it, with Walk carrying the request between them.
 * The first nonzero code stops the walk and becomes the result.
 */
#include "patch/efuse/efuse_clear_para.h"

#include <array>

#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_kind.h"
#include "patch/autoload/record_layout.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_device_reader.h"
#include "patch/efuse/efuse_dword_access.h"
#include "patch/efuse/efuse_nic_items.h"
#include "patch/efuse/efuse_writers.h"

namespace {

struct Walk {
  IoRequest* context;
  Adapter* adapter;
  uint32_t mask;
  uint32_t value;
  bool anyAddress;
};

// Hands `code` back so that a failing step can report and return in one statement. Position is 0
// for failures found before the burn; a failed VoidRecord passes the record's own offset.
uint32_t Fail(const Walk& w, uint32_t position, uint32_t code) {
  Report(w.context, DBG_INFO, kColorRed, "Clear Efuse Parameters Fail, Flag = 0x%lX Reg = 0x%lX\n",
         static_cast<unsigned long>(w.mask), static_cast<unsigned long>(position));
  return code;
}

uint32_t VoidRecord(const Walk& w, uint32_t position, uint32_t size) {
  IoRequest* c = w.context;
  if (c->Efuse.EfuseDwordAccess == 0) {
    for (uint32_t k = 0; k < size; ++k) {
      if (const uint32_t code =
              EfuseWriteInvalidCmd(c, w.adapter, static_cast<uint16_t>(position + k))) {
        return code;
      }
    }
    return 0;
  }
  // The caller rounds `size` up to a multiple of 4 for this path, so the loop below covers whole
  // DWORDs.
  const uint32_t block1 = c->Efuse.EfuseBlock1StartPos + position;
  for (uint32_t k = 0; k < size; k += 4) {
    if (const uint32_t code = EFuseWriteDword(c, w.adapter, static_cast<uint16_t>(block1 + k), 0)) {
      return code;
    }
  }
  return 0;
}

// Reads the record head at `position`; 0 or the read's code.
uint32_t ReadHead(const Walk& w, uint32_t position, std::span<uint8_t> head) {
  const EfuseByteReader read = EfuseDeviceReader(w.context, w.adapter);
  for (size_t i = 0; i < head.size(); ++i) {
    if (const uint32_t code = read(static_cast<uint16_t>(position + i), head[i])) {
      return code;
    }
  }
  return 0;
}

// Handles the record at `position` starting with `type`; `next` is where the walk goes on.
uint32_t VisitRecord(const Walk& w, uint32_t position, uint8_t type, RecordKind kind,
                     uint32_t& next) {
  IoRequest* c = w.context;
  const RecordLayout* layout = FindRecordLayout(kind);
  std::array<uint8_t, 8> head{};
  head[0] = type;
  const auto headSpan = std::span(head).first(layout->dataOffset);
  // The walk has already read the type byte, so the rest of the head is read from the next
  // position on.
  if (const uint32_t code = ReadHead(w, position + 1, headSpan.subspan(1))) {
    return Fail(w, 0, code);
  }
  // This comes before the address match, so a selected or unselected record of an unknown kind
  // ends the walk alike.
  if (!ClearKindKnownToChip(kind, w.adapter->Family)) {
    return Fail(w, 0, E_PG_INPUT_ARGS_ERROR);
  }
  const uint32_t size = RecordSize(type, c->HwSuppOtpVer);
  const uint32_t address = DecodeRecordAddress(kind, headSpan);
  // Set before the match test, so that a record left alone is stepped over by its own size.
  next = position + size;
  if (!ClearMatches(kind, address, w.mask, w.value, w.anyAddress)) {
    return 0;
  }
  // DWORD chips void whole DWORDs: a 6-byte record gives (6 + 3) / 4 * 4 = 8, so 2 bytes behind it
  // go too.
  const uint32_t voided = c->Efuse.EfuseDwordAccess != 0 ? (size + 3) / 4 * 4 : size;
  if (CheckEfuseAlign(c, w.adapter, position, voided) != 0) {
    return Fail(w, 0, E_PG_EFUSE_NOT_DW_ALIGN);
  }
  // Those extra bytes are checked before anything is burned; on byte chips their count is 0.
  if (const uint32_t code = CheckEfusePaddingData(c, w.adapter, position + size, voided - size)) {
    return Fail(w, 0, code);
  }
  if (const uint32_t code = VoidRecord(w, position, voided)) {
    return Fail(w, position, code);
  }
  next = position + voided;
  return 0;
}

}  // namespace

uint32_t ClearEfuseRecords(IoRequest* context, Adapter* adapter, uint32_t mask, uint32_t value,
                           bool anyAddress) {
  OpTrace trace(context, adapter, "ClearEfusePara");
  if (mask == 0) {
    return 0;
  }
  Report(context, DBG_INFO, 0, "Efuse clear para - 0x%1x\n", mask);
  const Walk walk{context, adapter, mask, value, anyAddress};
  const std::optional<ContentArea> area =
      AreaBefore(context->Efuse.EfuseSkipByte, context->Efuse.EfuseAutoloadEnd);
  if (!area) {
    return 0;
  }
  uint32_t result = 0;
  const EfuseByteReader device = EfuseDeviceReader(context, adapter);
  // The walk's callback can only say yes or no, so the read's code is kept in `result`.
  const auto read = [&](uint32_t position, uint8_t& type) {
    result = device(static_cast<uint16_t>(position), type);
    return result == 0;
  };
  // A voided record steps the walk over the padding voided with it.
  const auto visit = [&](uint32_t position, uint8_t type, RecordKind kind, uint32_t& step) {
    if (!IsAccessRecord(kind)) {
      return VisitStep::Continue;
    }
    uint32_t next = position + step;
    result = VisitRecord(walk, position, type, kind, next);
    // VisitRecord gives an absolute position, while the walk wants the distance from this record.
    step = next - position;
    return result != 0 ? VisitStep::Stop : VisitStep::Continue;
  };
  WalkContentStepping(*area, area->first, context->HwSuppOtpVer, read, visit);
  return result;
}

uint32_t ClearEfusePara(IoRequest* context, Adapter* adapter, uint32_t mask) {
  const OptionValues& v = context->Values;
  if (v.ClrParaMask == 0) {
    return 0;
  }
  return ClearEfuseRecords(context, adapter, mask & v.ClrParaMask, v.ClrParaValue,
                           v.ClrParaSingleArg != 0);
}
