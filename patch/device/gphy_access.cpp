/*
 * Reads and writes 16-bit PHY registers through a window in PLA space. A read selects the page in
 * the base register, then takes the value either by one raw request or by guarded word reads, as
 * the profile flag says. A write at an even offset goes out as one word; at an odd offset it
 * becomes two read-modify-write steps that call back into ReadGPhyUshort. The selected page is
 * state held by the chip, so every read call and every word written selects it afresh. The first
 * failing step reports its text and ends the call.
 */
#include "patch/device/gphy_access.h"

#include <array>
#include <cstring>

#include "kvldiag.h"
#include "patch/base/print.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"

namespace {

// The raw request of a direct read, by offset AND 3.
struct DirectForm {
  uint8_t byteEnable;
  uint16_t length;
};
// The value occupies reply bytes (offset AND 3) and the one after it, and the mask has to cover
// both. For remainder 3 these are bytes 3 and 4, which cross into the next DWORD, hence length 8
// and mask 0x3C.
constexpr std::array<DirectForm, 4> kDirectForms{{{0x03, 4}, {0x0F, 4}, {0x0C, 4}, {0x3C, 8}}};

void Fail(const IoRequest* context, const char* text) {
  Report(context, DBG_INFO, kColorRed, "%s", text);
}

uint32_t WriteBase(IoRequest* context, Adapter* adapter, uint16_t base) {
  return WriteRegWord(context, adapter, REG_PLA, kGphyBaseRegister, base);
}

// Rounds the address down to a DWORD and picks two bytes out of the reply: offset 0xB013 asks for
// 8 bytes at 0xB010 and joins Data[3] (low) with Data[4] (high). The request bypasses the guarded
// access, so a failure here runs no adapter check, and value stays unchanged.
bool ReadDirect(Adapter* adapter, uint16_t offset, uint16_t& value) {
  const DirectForm& form = kDirectForms[offset & 3];
  KvlRegRequest request;
  std::memset(&request, 0, sizeof request);
  request.Address = static_cast<uint16_t>(offset & 0xFFFC);
  request.Length = form.length;
  request.ByteEnable = form.byteEnable;
  request.Space = KVL_SPACE_PLA;
  if (API_DirectReadRegister(&adapter->Device, &request) == 0) {
    return false;
  }
  const unsigned at = offset & 3;
  value = static_cast<uint16_t>(request.Data[at] | (request.Data[at + 1] << 8));
  return true;
}

// The plain read; the failure text, or null on success.
const char* ReadPlain(IoRequest* context, Adapter* adapter, uint16_t offset, uint16_t& value) {
  if ((offset & 1) == 0) {
    return ReadRegWord(context, adapter, REG_PLA, offset, value) != 0 ? nullptr
                                                                      : "Read GPHY failed 4!!!\n";
  }
  uint16_t low = 0;
  uint16_t high = 0;
  if (ReadRegWord(context, adapter, REG_PLA, static_cast<uint16_t>(offset - 1), low) == 0) {
    return "Read GPHY failed 2!!!\n";
  }
  if (ReadRegWord(context, adapter, REG_PLA, static_cast<uint16_t>(offset + 1), high) == 0) {
    return "Read GPHY failed 3!!!\n";
  }
  // With 0x2211 at offset - 1 and 0x4433 at offset + 1, 0x22 becomes the low byte and 0x33 the
  // high byte, giving 0x3322; the cast drops the 0x44.
  value = static_cast<uint16_t>((high << 8) | (low >> 8));
  return nullptr;
}

// Texts of one write step.
struct WriteTexts {
  const char* base;
  const char* value;
};
constexpr WriteTexts kEvenTexts{"Write base addr failed. Write GPHY failed!!!\n",
                                "Write GPHY failed!!!\n"};
constexpr WriteTexts kLowHalfTexts{"Write base addr failed. Write GPHY failed 1!!!\n",
                                   "Write GPHY failed 1!!!\n"};
constexpr WriteTexts kHighHalfTexts{"Write base addr failed. Write GPHY failed 2!!!\n",
                                    "Write GPHY failed 2!!!\n"};

// Selects the page and writes one 16-bit window register.
uint32_t WriteWord(IoRequest* context, Adapter* adapter, uint16_t base, uint16_t offset,
                   uint16_t value, const WriteTexts& texts) {
  if (WriteBase(context, adapter, base) == 0) {
    Fail(context, texts.base);
    return GPHY_WRITE_FAIL;
  }
  if (WriteRegWord(context, adapter, REG_PLA, offset, value) == 0) {
    Fail(context, texts.value);
    return GPHY_WRITE_FAIL;
  }
  return 0;
}

// One half of an odd-offset write: the register at `offset` keeps the bits of `keep`.
uint32_t WriteHalf(IoRequest* context, Adapter* adapter, uint16_t base, uint16_t offset,
                   uint16_t bits, uint16_t keep, const WriteTexts& texts) {
  uint16_t current = 0;
  // Fetches the byte to keep. If this fails, the log shows the text of the read, while the caller
  // still gets the write code.
  if (ReadGPhyUshort(context, adapter, base, offset, current) != 0) {
    return GPHY_WRITE_FAIL;
  }
  return WriteWord(context, adapter, base, offset, static_cast<uint16_t>(bits | (current & keep)),
                   texts);
}

}  // namespace

uint32_t ReadGPhyUshort(IoRequest* context, Adapter* adapter, uint16_t base, uint16_t offset,
                        uint16_t& value) {
  OpTrace trace(context, adapter, "ReadGPhyUshort");
  Report(context, DBG_TRACE, 0, "#%d BaseAddress = 0x%04X, Offset = 0x%04X\n", adapter->NicIndex,
         base, offset);
  if (WriteBase(context, adapter, base) == 0) {
    Fail(context, "Write Base addr failed. Read GPHY failed!!!\n");
    return GPHY_READ_FAIL;
  }
  if (context->Efuse.GphyDirectRead != 0) {
    if (!ReadDirect(adapter, offset, value)) {
      Fail(context, "Read GPHY failed!!!\n");
      return GPHY_READ_FAIL;
    }
  } else if (const char* failure = ReadPlain(context, adapter, offset, value)) {
    Fail(context, failure);
    return GPHY_READ_FAIL;
  }
  Report(context, DBG_TRACE, 0, "#%d Value = 0x%04X\n", adapter->NicIndex, value);
  return 0;
}

uint32_t WriteGPhyUshort(IoRequest* context, Adapter* adapter, uint16_t base, uint16_t offset,
                         uint16_t value) {
  OpTrace trace(context, adapter, "WriteGPhyUshort");
  Report(context, DBG_TRACE, 0, "#%d BaseAddress = 0x%04X, Offset = 0x%04X, Value = 0x%04X\n",
         adapter->NicIndex, base, offset, value);
  if ((offset & 1) == 0) {
    return WriteWord(context, adapter, base, offset, value, kEvenTexts);
  }
  const auto low = static_cast<uint16_t>(offset - 1);
  const auto high = static_cast<uint16_t>(offset + 1);
  // Writing 0xA55A at 0xB013 puts 0x5A into the upper byte of 0xB012, then 0xA5 into the lower
  // byte of 0xB014. If the second half fails, the first stays written.
  if (WriteHalf(context, adapter, base, low, static_cast<uint16_t>(value << 8), 0x00FF,
                kLowHalfTexts) != 0) {
    return GPHY_WRITE_FAIL;
  }
  return WriteHalf(context, adapter, base, high, static_cast<uint16_t>(value >> 8), 0xFF00,
                   kHighHalfTexts);
}
