/*
 * Reads and programs single eFuse bytes, choosing the method by EfuseDwordAccess. Reads fetch the
 * whole word or DWORD around the byte and enter it in the content shadow. A write takes the old
 * byte from that shadow, or reads it first, then burns only the bits that must fall to 0 and reads
 * the byte back to decide the result. The shadow entry of a word is dropped before its burn, so a
 * failed cycle cannot leave an outdated value for the next write.
 */
#include "patch/efuse/efuse_access.h"

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_codec.h"
#include "patch/efuse/efuse_dword_access.h"
#include "patch/efuse/efuse_poll.h"
#include "patch/efuse/efuse_program_enable.h"
#include "patch/efuse/efuse_registers.h"

namespace {

// The message and result code for a command that stays busy, one set for reads and one for program
// cycles, so the caller can tell which of the two hung.
constexpr EfusePollFailure kReadWait{nullptr, "EFuse read access flag not changed.\n",
                                     E_PG_EFUSE_READ_FAIL};
constexpr EfusePollFailure kProgramWait{nullptr, "EFuse write access flag not changed.\n",
                                        E_PG_EFUSE_WRITE};

// Both command bits count as busy for either command, so a read also waits for a program cycle
// that is still running, and the reverse.
constexpr uint32_t kByteCommandBits = kEfuseByteRead | kEfuseByteProgram;

// The read command of the word holding `address`: both its bytes come with one reply.
uint32_t ReadByteChip(IoRequest* context, Adapter* adapter, uint16_t address, EfuseUnit& unit) {
  // Dropping bit 0 and shifting by 15 puts the word index at bit 16. Address 0x12 is word 9 and
  // gives 0x00090000, and 0x13 gives the same command.
  const uint32_t command = kEfuseByteRead | (static_cast<uint32_t>(address & 0xFE) << 15);
  const EfuseCommandStep step{.address = kEfuseCommandData,
                              .width = 4,
                              .busyBits = kByteCommandBits,
                              .startBit = kEfuseByteRead,
                              .command = command,
                              .code = E_PG_EFUSE_READ_FAIL,
                              .wait = kReadWait};
  if (const uint32_t code = RunEfuseCommand(context, adapter, step, [&] {
        Report(context, DBG_INFO, kColorRed, "EFuseRead 1 reg=%x, data=%x\n", address, command);
      })) {
    return code;
  }
  uint32_t reply = 0;
  // ReadRegDword returns 0 on failure, the opposite of the result codes used around it.
  if (ReadRegDword(context, adapter, REG_PLA, kEfuseCommandData, reply) == 0) {
    Report(context, DBG_INFO, kColorRed, "EFuseRead 2 reg=%x, data=%x\n", address, reply);
    return E_PG_EFUSE_READ_FAIL;
  }
  // The unit starts at the even address, so 0x23 yields first = 0x22 and the wanted byte is
  // bytes[1]. Both bytes are decoded from the same reply, each with its own address.
  unit.first = static_cast<uint16_t>(address & ~1u);
  unit.count = 2;
  unit.bytes[0] = EFuseDecodeWord(reply, unit.first);
  unit.bytes[1] = EFuseDecodeWord(reply, unit.first + 1u);
  Report(context, DBG_TRACE, 0, "reg = %x, bytedata = %2.2X\n", address,
         unit.bytes[address - unit.first]);
  return 0;
}

// Cuts the DWORD into bytes, lowest address in the lowest bits. For address 0x23 the unit starts
// at 0x20 and the wanted byte is bits 24 to 31. The unit stays untouched on failure.
uint32_t ReadDwordChip(IoRequest* context, Adapter* adapter, uint16_t address, EfuseUnit& unit) {
  uint32_t dword = 0;
  const uint32_t code = EFuseReadDword(context, adapter, address, dword);
  if (code == 0) {
    unit.first = static_cast<uint16_t>(address & ~3u);
    unit.count = 4;
    for (uint32_t i = 0; i < 4; ++i) {
      unit.bytes[i] = static_cast<uint8_t>(dword >> (8 * i));
    }
  }
  return code;
}

// Everything one program cycle needs, worked out before programming is enabled, so that the
// command and the failure line show the same values.
struct ByteWrite {
  uint16_t address;
  uint8_t value;
  uint8_t old;
  uint8_t burn;   // tmpData2 of the traces
  uint16_t word;  // the pattern burnt: 0 bits are programmed
  uint32_t command;
};

// The program cycle of one word; the caller sets and clears the program-enable bits.
uint32_t ProgramWord(IoRequest* context, Adapter* adapter, const ByteWrite& plan) {
  const EfuseCommandStep step{.address = kEfuseCommandData,
                              .width = 4,
                              .busyBits = kByteCommandBits,
                              .startBit = kEfuseByteProgram,
                              .command = plan.command,
                              .code = E_PG_EFUSE_WRITE,
                              .wait = kProgramWait};
  return RunEfuseCommand(context, adapter, step, [&] {
    Report(context, DBG_INFO, kColorRed,
           "EFuseWrite 1 reg=%x, data=%x, tmpWord=%x, tmpDataOld=%x\n", plan.address, plan.command,
           plan.word, plan.old);
  });
}

// With old 0xF0 and value 0x30, burn is 0x0F | 0x30 = 0x3F: bits 7 and 6 get burnt. At even
// address 0x30 the word is 0xFF3F, at 0x31 it would be 0x3FFF, both for word index 0x18. A bit
// that would have to rise from 0 to 1 comes out as 1 and is left alone, so only the read-back
// reveals it.
ByteWrite PlanByteWrite(uint16_t address, uint8_t value, uint8_t old) {
  // A 0 bit marks a fuse that is intact now and must be burnt; the other byte of the word
  // is all ones and stays as it is.
  const auto burn = static_cast<uint8_t>(~old | value);
  const auto word =
      static_cast<uint16_t>((address & 1) != 0 ? (burn << 8) | 0x00FF : 0xFF00 | burn);
  return {address, value, old, burn, word, EFuseEncodeWord(address / 2u, word)};
}

uint32_t WriteByteChip(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t value) {
  // Stored before anything can fail, so EfuseShadow holds the requested value even when the write
  // does not succeed.
  context->Efuse.EfuseShadow[address] = value;
  // What the fuses hold now: as this run last read them from the chip, else read now.
  uint8_t old = 0;
  const EfuseContentShadow& shadow = context->Efuse.ContentShadow;
  if (shadow.Holds(adapter, address)) {
    old = shadow.value[address];
  } else if (const uint32_t code = EFuseRead(context, adapter, address, old)) {
    return code;
  }
  Report(context, DBG_TRACE, 0, "#%d tmpData1 = %x\n", adapter->NicIndex, old);
  const ByteWrite plan = PlanByteWrite(address, value, old);
  Report(context, DBG_TRACE, 0, "#%d data = %x, tmpData2 = %x\n", adapter->NicIndex, value,
         plan.burn);
  // The word is the chip's to say again once burnt: only its read-back tells the shadow.
  context->Efuse.ContentShadow.Forget(address & ~1u, 2);
  // The old byte has been read by now, so programming is enabled for the burn alone. Do not return
  // between here and the disable; that is why the result is held in a variable.
  EnableEFuseWrite(context, adapter);
  const uint32_t programmed = ProgramWord(context, adapter, plan);
  // Program enable never stays on after the cycle, whether it completed or not.
  DisableEFuseWrite(context, adapter);
  // Without a completed cycle there is nothing to compare. The word stays forgotten, so the next
  // write to it asks the chip again.
  if (programmed != 0) {
    return programmed;
  }
  // Going through EFuseRead also teaches the shadow the word as it really is now, even if the
  // comparison below fails.
  uint8_t readBack = 0;
  if (const uint32_t code = EFuseRead(context, adapter, address, readBack)) {
    return code;
  }
  if (readBack != value) {
    Report(context, DBG_INFO, kColorRed,
           "EFuseWrite 2 reg=%x, data=%x, tmpWord=%x, tmpDataOld=%x, tmpData=%x \n", address, value,
           plan.word, old, readBack);
    return E_PG_EFUSE_WRITE;
  }
  return 0;
}

}  // namespace

// Common path of all chip reads here. The shadow learns the whole unit and only after a success,
// so a later write to the neighbouring byte can skip its own read.
uint32_t EFuseReadUnit(IoRequest* context, Adapter* adapter, uint16_t address, EfuseUnit& unit) {
  const uint32_t code = context->Efuse.EfuseDwordAccess != 0
                            ? ReadDwordChip(context, adapter, address, unit)
                            : ReadByteChip(context, adapter, address, unit);
  if (code == 0) {
    context->Efuse.ContentShadow.Learn(adapter, unit.first, unit.bytes.data(), unit.count);
  }
  return EfuseFailure(context, code);
}

// On failure `value` keeps what the caller had in it.
uint32_t EFuseRead(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t& value) {
  OpTrace trace(context, adapter, "EFuseRead");
  EfuseUnit unit;
  const uint32_t code = EFuseReadUnit(context, adapter, address, unit);
  if (code == 0) {
    value = unit.bytes[address - unit.first];
  }
  return code;
}

uint32_t EFuseWrite(IoRequest* context, Adapter* adapter, uint16_t address, uint8_t value) {
  OpTrace trace(context, adapter, "EFuseWrite");
  if (context->Efuse.EfuseDwordAccess != 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Not support BYTE Write Efuse!!!\n",
           adapter->NicIndex);
    return E_PG_EFUSE_CHANNEL_ACCESS;
  }
  // Word 127 ends at 0xFF; address 0x100 would need an eighth index bit. The check also bounds the
  // index into EfuseShadow, which WriteByteChip uses without a check of its own.
  if (address > kEfuseByteChipLast) {
    // The command would wrap to a byte that was never asked for.
    Report(context, DBG_INFO, kColorRed, "#%d EFuseWrite reg=%x is beyond the eFuse!!!\n",
           adapter->NicIndex, address);
    return E_PG_EFUSE_WRITE;
  }
  return EfuseFailure(context, WriteByteChip(context, adapter, address, value));
}
