/*
 * Turns register writes into encoded eFuse records and appends them to an area. Where the input
 * can be out of range a writer refuses it first, then passes the record, its error texts and the
 * target area to WriteEfuseRecord. Some work comes before that: USB splits even-length data on one
 * chip, and the UPHY writers void a live record of the same register. The functions share state in
 * context->Efuse, such as the staging buffer, the retry budget and the DWORD flag, so calls on one
 * context have to follow one another.
 */
#include "patch/efuse/efuse_writers.h"

#include <algorithm>
#include <span>

#include "patch/autoload/content_walk.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_clear_para.h"
#include "patch/efuse/efuse_device_reader.h"
#include "patch/efuse/efuse_presence.h"
#include "patch/efuse/efuse_record_write.h"
#include "patch/efuse/efuse_seek.h"

namespace {

// The texts stand in this order: end of data already past the limit, too little room left, the
// writer's failure line, and a data burn error.
constexpr EfuseWriterTexts kPlaTexts{"Wr PLA Efuse is full!!!\n", "Wr PLA 2 Efuse is full!!!\n",
                                     "Wr PLA failed!!!\n", "EfuseWritePLA write data error!!!\n"};
constexpr EfuseWriterTexts kUsbTexts{"Wr USB even Efuse is full!!!\n",
                                     "Wr USB even 2 Efuse is full!!!\n", "Wr USB failed!!!\n",
                                     "EfuseWriteUSB write data error!!!\n"};
// The third text is null because WriteUsbSplitByte, the one user of this set, does not print it.
constexpr EfuseWriterTexts kUsbSplitTexts{"Wr USB add Efuse is full!!!\n",
                                          "Wr USB add 2 Efuse is full!!!\n", nullptr,
                                          "EfuseWriteUSB write data error!!!\n"};
constexpr EfuseWriterTexts kGphyTexts{"Wr Gphy Efuse is full!!!\n", "Wr Gphy 2 Efuse is full!!!\n",
                                      "Wr Gphy failed!!!\n",
                                      "EfuseWriteGPHY write data error!!!\n"};
constexpr EfuseWriterTexts kUphy20Texts{"Wr Uphy20 Efuse is full!!!\n",
                                        "Wr Uphy20 2 Efuse is full!!!\n", "Wr Uphy20 failed!!!\n",
                                        "EfuseWriteUPHY20 write data error!!!\n"};
constexpr EfuseWriterTexts kUphy30Texts{"Wr Uphy30 Efuse is full!!!\n",
                                        "Wr Uphy30 2 Efuse is full!!!\n", "Wr Uphy30 failed!!!\n",
                                        "EfuseWriteUPHY30 write data error!!!\n"};
constexpr EfuseWriterTexts kSwDefTexts{"Wr SWdef Efuse is full!!!\n",
                                       "Wr SWdef 2 Efuse is full!!!\n", "Wr SWdef failed!!!\n",
                                       "EfuseWriteSWDef write data error!!!\n"};
constexpr EfuseWriterTexts kDashOcpTexts{
    "Wr Dash Ocp Efuse is full!!!\n", "Wr Dash Ocp 2 Efuse is full!!!\n", "Wr Dash Ocp failed!!!\n",
    "EfuseWriteDashOcp write data error!!!\n"};

// The USB one-byte record that the split write puts first.
constexpr uint8_t kUsbSplitRecordBytes = 4;
constexpr uint32_t kInvalidCmdAttempts = 3;
// The invalid-command patch of the chips whose records start behind it.
constexpr uint16_t kInvalidCmdPatchFirst = 0x1E;
constexpr uint16_t kInvalidCmdPatchSecond = 0x1F;

void ReportRed(const IoRequest* context, const char* text) {
  Report(context, DBG_INFO, kColorRed, "%s", text);
}

// Shows the staged record and the caller's bytes while the record check is on.
void DumpCheckedRecord(const IoRequest* context, const EncodedRecord& record) {
  Report(context, DBG_INFO, 0, "%lx, %lx, %lx\n", 0ul, 1ul,
         static_cast<unsigned long>(record.size));
  for (uint32_t i = 0; i < record.size; ++i) {
    Report(context, DBG_INFO, 0, (i % 16 == 15 || i + 1 == record.size) ? "%2.2X\n" : "%2.2X ",
           record.bytes[i]);
  }
}

// With EfuseRecordCheck on, the staged record must carry exactly the caller's bytes.
uint32_t CheckStagedRecord(const IoRequest* context, const EncodedRecord& record, uint8_t length,
                           const uint8_t* data, const char* cmdError, const char* copyError) {
  if (context->Efuse.EfuseRecordCheck == 0) {
    return 0;
  }
  DumpCheckedRecord(context, record);
  // Three bytes is the PLA and USB header, one type byte and two address bytes, so two data bytes
  // must give size 5. Records with another header cannot use this check.
  if (record.size != length + 3u) {
    ReportRed(context, cmdError);
    return PG_FAILED;
  }
  if (!std::equal(data, data + length, record.bytes.begin() + 3)) {
    ReportRed(context, copyError);
    return PG_FAILED;
  }
  return 0;
}

bool UsbOddStartChip(const Adapter* adapter) {
  return adapter->Family == FAMILY_3320 && adapter->IcCode == 3;
}

// The first data byte of an even-length USB record on the odd-start chip, as a record of its
// own at an odd position (with a 0x00 byte before it when needed).
uint32_t WriteUsbSplitByte(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t length,
                           uint8_t first, EfuseArea area) {
  const uint32_t limit = EfuseWriteArea(context, area).last;
  const EncodedRecord record = *EncodeUsbRecord(address, std::span(&first, 1));
  // Each pass seeks the end again, because a burnt-out record has moved it forward.
  for (;;) {
    uint32_t position = EfuseAreaEnd(context, adapter, area);
    if (position > limit) {
      ReportRed(context, kUsbSplitTexts.full);
      return E_PG_EFUSE_FULL;
    }
    // Room is demanded for both records at once, so the first byte is not burnt when the rest
    // cannot follow: 4 bytes for the split record, 3 + (length - 1) for the rest, and one filler
    // at an even position. For length 2 at 0x20 that is 2 + 6 + 1 = 9 bytes.
    const uint32_t needed = length + 6u + (position % 2 == 0 ? 1 : 0);
    // The check above keeps this unsigned difference from wrapping. The limit byte itself is not
    // counted, so it stays blank.
    if (limit - position < needed) {
      ReportRed(context, kUsbSplitTexts.doesNotFit);
      return E_PG_EFUSE_FULL;
    }
    if (position % 2 == 0) {
      if (EFuseWrite(context, adapter, static_cast<uint16_t>(position), 0x00) != 0) {
        ReportRed(context, kUsbSplitTexts.dataError);
        return E_PG_EFUSE_WRITE;
      }
      // The split record is 4 bytes long, so starting it at an odd position leaves the rest at an
      // odd position too.
      ++position;
    }
    // ProgramEfuseBytes receives no data pointer; the record is handed over in this shared buffer,
    // cleared first so that nothing of an earlier record remains.
    context->Efuse.EfuseRecordBuf.fill(0);
    std::copy_n(record.bytes.begin(), record.size, context->Efuse.EfuseRecordBuf.begin());
    uint32_t failedOffset = 0;
    if (ProgramEfuseBytes(context, adapter, position, kUsbSplitRecordBytes, failedOffset) == 0) {
      return 0;
    }
    ReportRed(context, kUsbSplitTexts.dataError);
    // With the device gone neither the burn-out nor another attempt could reach it, so the loop
    // ends without starting a retry.
    if (context->Efuse.EfuseDeviceLost != 0) {
      return E_PG_EFUSE_WRITE;
    }
    // The failed bytes are burnt out before EndEfuseRetry may end the run, so a spent budget does
    // not leave a half-written record behind. When it returns 0 the loop tries again further on.
    StartEfuseRetry(context);
    if (const uint32_t code =
            BurnOutEfuseRecord(context, adapter, position, kUsbSplitRecordBytes, failedOffset)) {
      return code;
    }
    if (const uint32_t code = EndEfuseRetry(context)) {
      return code;
    }
  }
}

// A live record of a UPHY register in the main area is voided before a new one is appended,
// so the chip never replays two values for one register. A seek whose read failed cannot
// say there is none: the write stops rather than append a second live record.
uint32_t VoidLiveUphyRecord(IoRequest* context, Adapter* adapter, RecordKind kind, uint32_t reg,
                            uint32_t clearKind) {
  bool live = false;
  uint32_t position = 0;
  if (const uint32_t code =
          FindEfuseRecord(context, adapter, kind, reg, nullptr, 2, live, position)) {
    Report(context, DBG_INFO, kColorRed, "#%d Read Efuse content failed!!!\n", adapter->NicIndex);
    return code;
  }
  return live ? ClearEfuseRecords(context, adapter, clearKind, reg, false) : 0;
}

}  // namespace

uint32_t CheckEfuseAlign(IoRequest* context, Adapter* adapter, uint32_t position, uint32_t length) {
  // Both parts matter: length 7 at position 8 starts aligned but would leave the next record at
  // 15.
  if (context->Efuse.EfuseDwordAccess == 0 || (position % 4 == 0 && length % 4 == 0)) {
    return 0;
  }
  Report(context, DBG_INFO, kColorRed, "#%d Efuse OTP format error, lastEndByte = %x, len = %x\n",
         adapter->NicIndex, position, length);
  return E_PG_EFUSE_NOT_DW_ALIGN;
}

uint32_t EfuseWritePLA(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t length,
                       const uint8_t* data, EfuseArea area) {
  OpTrace trace(context, adapter, "EfuseWritePLA");
  const std::optional<EncodedRecord> record = EncodePlaRecord(address, std::span(data, length));
  if (context->HwSuppOtpVer == 0 || !record) {
    return PG_FAILED;
  }
  if (const uint32_t code = CheckStagedRecord(context, *record, length, data, "PLA Cmd Error!!!\n",
                                              "PLA Copy Error!!!\n")) {
    return code;
  }
  return WriteEfuseRecord(context, adapter, kPlaTexts, RecordKind::PlaAccess, *record, area);
}

uint32_t EfuseWriteUSB(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t length,
                       const uint8_t* data, EfuseArea area) {
  OpTrace trace(context, adapter, "EfuseWriteUSB");
  // The length is checked by hand before the encoding, since the records below are dereferenced
  // without a test.
  if (context->HwSuppOtpVer == 0 || length == 0 || length > kMaxRegisterRecordData) {
    return PG_FAILED;
  }
  // This chip needs odd start positions, DWORD access needs multiples of 4, and no position
  // satisfies both.
  if (UsbOddStartChip(adapter) && context->Efuse.EfuseDwordAccess != 0) {
    ReportRed(context, "This chip does not support DWORD access Efuse!!!\n");
    return PG_FAILED;
  }
  const std::optional<EncodedRecord> whole = EncodeUsbRecord(address, std::span(data, length));
  if (const uint32_t code = CheckStagedRecord(context, *whole, length, data, "USB Cmd Error!!!\n",
                                              "USB Copy Error!!!\n")) {
    return code;
  }
  // An even length leaves as two odd ones: 0x11 0x22 at 0xB41E becomes 40 B4 1E 11 and 40 B4 1F
  // 22. The length is at least 2 here, so one byte or more remains for the second record.
  if (UsbOddStartChip(adapter) && length % 2 == 0) {
    if (const uint32_t code = WriteUsbSplitByte(context, adapter, address, length, data[0], area)) {
      return code;
    }
    ++address;
    ++data;
    --length;
  }
  const EncodedRecord record = *EncodeUsbRecord(address, std::span(data, length));
  return WriteEfuseRecord(context, adapter, kUsbTexts, RecordKind::UsbAccess, record, area);
}

uint32_t EfuseWriteGPHY(IoRequest* context, Adapter* adapter, uint16_t address, uint16_t value) {
  OpTrace trace(context, adapter, "EfuseWriteGPHY");
  return WriteEfuseRecord(context, adapter, kGphyTexts, RecordKind::GphyAccess,
                          EncodeGphyRecord(address, value), EFUSE_MAIN_AREA);
}

uint32_t EfuseWriteUPHY20(IoRequest* context, Adapter* adapter, uint8_t reg, uint8_t value,
                          EfuseArea area) {
  OpTrace trace(context, adapter, "EfuseWriteUPHY20");
  // Tested ahead of the void, because that step already burns fuses.
  if (context->HwSuppOtpVer == 0) {
    return PG_FAILED;
  }
  if (area == EFUSE_MAIN_AREA) {
    // The seek compares the five-bit register number, so bits above it are dropped: 0x23 looks for
    // register 3. Voiding comes before the append, so a failure between them leaves no live record
    // rather than two.
    if (const uint32_t code = VoidLiveUphyRecord(context, adapter, RecordKind::Uphy20Access,
                                                 reg & 0x1Fu, CLR_PARA_UPHY20)) {
      return code;
    }
  }
  return WriteEfuseRecord(context, adapter, kUphy20Texts, RecordKind::Uphy20Access,
                          EncodeUphy20Record(reg, value), area);
}

uint32_t EfuseWriteUPHY30(IoRequest* context, Adapter* adapter, uint8_t reg, uint16_t value,
                          EfuseArea area) {
  OpTrace trace(context, adapter, "EfuseWriteUPHY30");
  if (context->HwSuppOtpVer == 0) {
    return PG_FAILED;
  }
  if (area == EFUSE_MAIN_AREA) {
    if (const uint32_t code =
            VoidLiveUphyRecord(context, adapter, RecordKind::Uphy30Access, reg, CLR_PARA_UPHY30)) {
      return code;
    }
  }
  return WriteEfuseRecord(context, adapter, kUphy30Texts, RecordKind::Uphy30Access,
                          EncodeUphy30Record(reg, value), area);
}

// The value is stored low byte first: channel 3 with 0x1234 becomes C3 00 34 12.
uint32_t EfuseWriteSWDef(IoRequest* context, Adapter* adapter, uint8_t channel, uint16_t value) {
  OpTrace trace(context, adapter, "EfuseWriteSWDef");
  return WriteEfuseRecord(context, adapter, kSwDefTexts, RecordKind::SwDefinedAccess,
                          EncodeSwDefinedRecord(channel, value), EFUSE_MAIN_AREA);
}

uint32_t EfuseWriteDashOcp(IoRequest* context, Adapter* adapter, uint32_t address, uint8_t length,
                           const uint8_t* data) {
  OpTrace trace(context, adapter, "EfuseWriteDashOcp");
  // The type byte holds the length minus one and four address bytes follow, high byte first: two
  // bytes at 0x00E01234 start with E1 00 E0 12 34. That five-byte header does not fit
  // CheckStagedRecord, which counts on three.
  const std::optional<EncodedRecord> record = EncodeDashOcpRecord(address, std::span(data, length));
  if (context->HwSuppOtpVer == 0 || !record) {
    return PG_FAILED;
  }
  return WriteEfuseRecord(context, adapter, kDashOcpTexts, RecordKind::DashOcpAccessV2, *record,
                          EFUSE_MAIN_AREA);
}

uint32_t EfuseWriteInvalidCmd(IoRequest* context, Adapter* adapter, uint16_t position) {
  // A weak fuse can take a second burn, so the byte is burnt up to three times; a failed read ends
  // the loop at once, as nothing can be judged without it.
  for (uint32_t attempt = 0; attempt < kInvalidCmdAttempts; ++attempt) {
    // Only the read-back counts: a burn reported failed may still have landed.
    EFuseWrite(context, adapter, position, 0x00);
    uint8_t value = 0xFF;
    if (const uint32_t code = EFuseRead(context, adapter, position, value)) {
      return code;
    }
    if (value == 0x00) {
      return 0;
    }
  }
  return E_PG_EFUSE_RETRY_EXCEED;
}

uint32_t WrEfuseInvalidCmdPatch(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "WrEfuseInvalidCmdPatch");
  uint32_t result = 0;
  for (const uint16_t position : {kInvalidCmdPatchFirst, kInvalidCmdPatchSecond}) {
    uint8_t value = 0;
    result = EFuseRead(context, adapter, position, value);
    // Only a blank byte is burnt, so a repeated call changes nothing and a byte already holding
    // data is kept.
    if (result == 0 && value == 0xFF) {
      result = EFuseWrite(context, adapter, position, 0x00);
    }
    if (result != 0) {
      break;
    }
  }
  return result;
}

uint32_t EfuseReplaceByteData(IoRequest* context, Adapter* adapter, uint8_t) {
  if (context->Efuse.EfuseDwordAccess != 0) {
    Report(context, DBG_INFO, 0, "#%d Not Support byte replace\n", adapter->NicIndex);
    return E_PG_EFUSE_FATAL;
  }
  // The walk only looks: the strap record it is called for is never changed in place.
  const EfuseByteReader read = EfuseDeviceReader(context, adapter);
  const ContentArea area = EfuseSeekArea(context, false);
  WalkContent(
      area, area.first, context->HwSuppOtpVer,
      [&read](uint32_t position, uint8_t& value) {
        // The device reader returns 0 for success while WalkContent wants true, so the result is
        // turned round here.
        return read(static_cast<uint16_t>(position), value) == 0;
      },
      [](uint32_t, uint8_t, RecordKind) { return VisitStep::Continue; });
  return 0;
}
