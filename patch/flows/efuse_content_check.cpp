// Nothing may lie behind the end of the written data: a stray byte there would be taken for
// the start of the next record. With /rec stray bytes are burnt out.
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/op_trace.h"
#include "patch/efuse/efuse_access.h"
#include "patch/efuse/efuse_device_reader.h"
#include "patch/efuse/efuse_dword_access.h"
#include "patch/efuse/efuse_record_write.h"
#include "patch/flows/efuse_flow.h"

namespace {

constexpr const char* kRemainderError = "Remainder NIC Efuse Content error !!! \n";

// The end of the bytes checked.
uint32_t CheckEnd(const IoRequest* context) {
  const EfuseTable& e = context->Efuse;
  switch (e.HwSuppInternalEfuseVer) {
    case 0:
      return e.EfuseTotalSize;
    case 1:
      return e.EfuseAutoloadEnd + 1;
    default:
      return e.EfuseAutoloadEnd;
  }
}

uint32_t Fail(const IoRequest* context, uint32_t code) {
  Report(context, DBG_INFO, kColorRed, "%s", kRemainderError);
  return code;
}

// Burns out the stretch from `last` back down to `first`; false when a burn failed.
bool RecoverStretch(IoRequest* context, Adapter* adapter, uint32_t first, uint32_t last) {
  const bool dword = context->Efuse.EfuseDwordAccess != 0;
  const uint32_t step = dword ? 4 : 1;
  for (uint32_t k = dword ? (last & ~3u) : last; k + step > first; k -= step) {
    const uint32_t code =
        dword ? EFuseWriteDword(context, adapter,
                                static_cast<uint16_t>(context->Efuse.EfuseBlock1StartPos + k), 0)
              : EFuseWrite(context, adapter, static_cast<uint16_t>(k), 0x00);
    if (code != 0) {
      return false;
    }
    Report(context, DBG_INFO, 0, "Recover offset - 0x%lX to 0x00 Successfully\n",
           static_cast<unsigned long>(k));
    if (k < step) {
      break;
    }
  }
  return true;
}

}  // namespace

uint32_t CheckNICEfuseContent(IoRequest* context, Adapter* adapter) {
  OpTrace trace(context, adapter, "CheckNICEfuseContent");
  const uint32_t end = EfuseAreaEnd(context, adapter, EFUSE_MAIN_AREA);
  if (end > context->Efuse.EfuseAutoloadEnd) {
    Report(context, DBG_INFO, kColorRed, "Chk Efuse is full!!!\n");
    return Fail(context, E_PG_EFUSE_FULL);
  }
  const bool recover = context->Flags.Recovery != 0;
  const bool dword = context->Efuse.EfuseDwordAccess != 0;
  if (recover && dword && end % 4 != 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Can not recovery Efuse !!! lastEndByte = %x\n",
           adapter->NicIndex, end);
    return Fail(context, E_PG_EFUSE_NOT_DW_ALIGN);
  }
  uint32_t stretch = end;
  const EfuseByteReader read = EfuseDeviceReader(context, adapter);
  for (uint32_t d = end; d < CheckEnd(context); ++d) {
    uint8_t value = 0xFF;
    const bool readable = read(static_cast<uint16_t>(d), value) == 0;
    if (readable && value == 0xFF) {
      continue;
    }
    if (!recover) {
      Report(context, DBG_INFO, kColorRed, "NIC Efuse Content Byte(0x%lX)=0x%lX\n",
             static_cast<unsigned long>(d), static_cast<unsigned long>(value));
      return Fail(context, E_PG_EFUSE_CONTENT_ERROR);
    }
    Report(context, DBG_INFO, 0, "Efuse(%04X) = 0x%02X\n", d, value);
    // A byte that cannot be read is never burnt on a guess.
    if (!readable || !RecoverStretch(context, adapter, stretch, d)) {
      Report(context, DBG_INFO, kColorRed, "Recover Fail !!!\n");
      return E_PG_EFUSE_CONTENT_ERROR;
    }
    context->Efuse.EfuseIoErr |= EFUSE_IO_ERR_RECOVERY;
    stretch = dword ? (d & ~3u) + 4 : d + 1;
    d = stretch - 1;
  }
  return 0;
}
