/*
 * Reads and programs the eFuse one DWORD at a time through a command register and a data register.
 * Both public calls refuse chips without DWORD access, then set the program-enable bits, run their
 * steps and clear the bits again on success and failure alike. A read issues a command, waits and
 * fetches the data register, plus two bank registers where the chip has them. A write loads the
 * data register, issues the program command and reads the DWORD back, so it succeeds only on an
 * exact match. The images and shadows in the context are updated along the way.
 */
#include "patch/efuse/efuse_dword_access.h"

#include <array>

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/efuse/efuse_poll.h"
#include "patch/efuse/efuse_program_enable.h"
#include "patch/efuse/efuse_registers.h"

namespace {

// Both request bits count as busy for each command, so a pending program request holds up a read
// and the reverse.
constexpr uint32_t kDwordCommandBits = kEfuseDwordRead | kEfuseDwordProgram;

// DWORDs in one block: 1024 / 4 = 256. Indexes from here up belong to block 1 and have no slot in
// the bank images.
constexpr uint32_t kBankDwords = kEfuseMaxBytes / 4;

// The first text is for a failed read of the command register, the second for a flag that stays
// busy. A plain read has no text for the first case.
constexpr EfusePollFailure kReadWait{nullptr, "EFuse read access flag not changed.\n",
                                     E_PG_EFUSE_READ_FAIL};
constexpr EfusePollFailure kProgramWait{"Check EFuse write access flag failed.\n",
                                        "EFuse write access flag not changed.\n", E_PG_EFUSE_WRITE};
constexpr EfusePollFailure kVerifyWait{"EfWrDw Check EFuse read access flag failed.\n",
                                       "EfWrDw EFuse read access flag not changed.\n",
                                       E_PG_EFUSE_READ_FAIL};

// Addresses 0x40 to 0x43 all give index 0x10, so a read may name any byte of its DWORD.
uint16_t DwordIndex(uint16_t address) {
  return static_cast<uint16_t>((address >> 2) & kEfuseDwordIndexMask);
}

// Lowest byte first, whatever the host's byte order: 0x12345678 at 0x40 puts 0x78 in byte 0x40 and
// 0x12 in byte 0x43. Callers must keep `at` + 3 inside the image.
void StoreLittleEndian(std::array<uint8_t, kEfuseMaxBytes>& image, uint32_t at, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) {
    image[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// The bank registers; their failures come after the main DWORD was handed over.
uint32_t ReadBanks(IoRequest* context, Adapter* adapter, uint16_t index) {
  uint32_t bank0 = 0;
  // The register calls return 0 on failure, the reverse of the result codes used here.
  if (ReadRegDword(context, adapter, REG_PLA, kEfuseBackupBank0, bank0) == 0) {
    Report(context, DBG_INFO, kColorRed, "EFuseRead 2 dwReg=%x, dwdataBk0=%x\n", index, bank0);
    return E_PG_EFUSE_READ_FAIL;
  }
  uint32_t bank1 = 0;
  if (ReadRegDword(context, adapter, REG_PLA, kEfuseBackupBank1, bank1) == 0) {
    Report(context, DBG_INFO, kColorRed, "EFuseRead 2 dwReg=%x, dwdataBk1=%x\n", index, bank1);
    return E_PG_EFUSE_READ_FAIL;
  }
  // Both banks are fetched before either is stored, so a failure on bank 1 leaves both images as
  // they were. Index 0x10 lands at byte 0x40; an index of 256 or more would run past the image.
  if (index < kBankDwords) {
    StoreLittleEndian(context->Efuse.EfuseBk0Image, index * 4u, bank0);
    StoreLittleEndian(context->Efuse.EfuseBk1Image, index * 4u, bank1);
  }
  return 0;
}

// `value` is already filled when a bank read fails, so callers must go by the returned code.
uint32_t ReadSteps(IoRequest* context, Adapter* adapter, uint16_t address, uint32_t& value) {
  const uint16_t index = DwordIndex(address);
  const auto command = static_cast<uint16_t>(kEfuseDwordRead | index);
  const EfuseCommandStep step{.address = kEfuseDwordCommand,
                              .width = 2,
                              .busyBits = kDwordCommandBits,
                              .startBit = kEfuseDwordRead,
                              .command = command,
                              .code = E_PG_EFUSE_READ_FAIL,
                              .wait = kReadWait};
  if (const uint32_t code = RunEfuseCommand(context, adapter, step, [&] {
        Report(context, DBG_INFO, kColorRed, "EFuseRead 1 reg=%x, data=%x\n", address, command);
      })) {
    return code;
  }
  if (ReadRegDword(context, adapter, REG_PLA, kEfuseDwordData, value) == 0) {
    Report(context, DBG_INFO, kColorRed, "EFuseRead 2 dwReg=%x, data=%x\n", index, value);
    return E_PG_EFUSE_READ_FAIL;
  }
  return context->Efuse.EfuseBackupBank != 0 ? ReadBanks(context, adapter, index) : 0;
}

// Success here means only that the command ran to its end; whether the fuses took the value is for
// Verify to find out. Address 0x40 gives command 0x4010.
uint32_t Program(IoRequest* context, Adapter* adapter, uint16_t address, uint32_t value) {
  const auto command = static_cast<uint16_t>(kEfuseDwordProgram | DwordIndex(address));
  const EfuseCommandStep step{.address = kEfuseDwordCommand,
                              .width = 2,
                              .busyBits = kDwordCommandBits,
                              .startBit = kEfuseDwordProgram,
                              .command = command,
                              .code = E_PG_EFUSE_WRITE,
                              .wait = kProgramWait};
  // The data register takes the DWORD first; the command burns it.
  const auto writeData = [&]() -> uint32_t {
    if (WriteRegDword(context, adapter, REG_PLA, kEfuseDwordData, value) == 0) {
      Report(context, DBG_INFO, kColorRed, "EFuseWriteDword 1 reg=%x, dwdata=%x\n", address, value);
      return E_PG_EFUSE_WRITE;
    }
    return 0;
  };
  return RunEfuseCommand(
      context, adapter, step,
      [&] { Report(context, DBG_INFO, kColorRed, "EFuseWriteDword 1 EfCmd = %x\n", command); },
      writeData);
}

// Runs its own read instead of ReadSteps: failures carry the EfWrDw texts and the bank images are
// not refreshed. A failed command or register access gives E_PG_EFUSE_READ_FAIL, a differing value
// E_PG_EFUSE_WRITE.
uint32_t Verify(IoRequest* context, Adapter* adapter, uint16_t address, uint32_t value) {
  Report(context, DBG_TRACE, 0, "Check Efuse data...\n");
  const auto command = static_cast<uint16_t>(kEfuseDwordRead | DwordIndex(address));
  const EfuseCommandStep step{.address = kEfuseDwordCommand,
                              .width = 2,
                              .busyBits = kDwordCommandBits,
                              .startBit = kEfuseDwordRead,
                              .command = command,
                              .code = E_PG_EFUSE_READ_FAIL,
                              .wait = kVerifyWait};
  if (const uint32_t code = RunEfuseCommand(context, adapter, step, [&] {
        Report(context, DBG_INFO, kColorRed, "EfWrDw EFuseRead 1 reg=%x, data=%x\n", address,
               command);
      })) {
    return code;
  }
  uint32_t readBack = 0;
  if (ReadRegDword(context, adapter, REG_PLA, kEfuseDwordData, readBack) == 0) {
    Report(context, DBG_INFO, kColorRed, "EfWrDw EFuseRead 2 reg=%x, data=%x\n", address, readBack);
    return E_PG_EFUSE_READ_FAIL;
  }
  // Burning only turns 1 into 0: asking for 0x12345679 over 0x12345678 reads back 0x12345678 and
  // ends here.
  if (readBack != value) {
    Report(context, DBG_INFO, kColorRed, "EFuseWriteDword 2 reg=%x, dwdata=%x, tmpData=%x \n",
           address, value, readBack);
    return E_PG_EFUSE_WRITE;
  }
  std::array<uint8_t, 4> bytes{};
  for (uint32_t i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(readBack >> (8 * i));
  }
  context->Efuse.ContentShadow.Learn(adapter, address & ~3u, bytes.data(), 4);
  return 0;
}

// EfuseShadow takes the requested value before the burn and keeps it even when programming or the
// check fails.
uint32_t WriteSteps(IoRequest* context, Adapter* adapter, uint16_t address, uint32_t value) {
  // Block 1 shares the shadow with block 0.
  StoreLittleEndian(context->Efuse.EfuseShadow, address % kEfuseMaxBytes, value);
  // The DWORD and its copy in the other block are the chip's to say again once burnt: only
  // the verifying read tells the content shadow.
  const uint32_t inBlock = address % kEfuseMaxBytes;
  // Writing 0x40 or 0x440 gives inBlock 0x40 either way, so both addresses are forgotten. Doing
  // this before the program command keeps a failure on the way from leaving the old bytes on
  // record.
  context->Efuse.ContentShadow.Forget(inBlock, 4);
  context->Efuse.ContentShadow.Forget(inBlock + kEfuseMaxBytes, 4);
  if (const uint32_t code = Program(context, adapter, address, value)) {
    return code;
  }
  return Verify(context, adapter, address, value);
}

}  // namespace

uint32_t EFuseReadDword(IoRequest* context, Adapter* adapter, uint16_t address, uint32_t& value) {
  OpTrace trace(context, adapter, "EFuseReadDword");
  if (context->Efuse.EfuseDwordAccess == 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Not support DWORD Read Efuse!!!\n",
           adapter->NicIndex);
    return E_PG_EFUSE_CHANNEL_ACCESS;
  }
  // The bits are set for a read too. Nothing may return between here and DisableEFuseWrite, or the
  // chip would stay enabled for programming.
  EnableEFuseWrite(context, adapter);
  const uint32_t code = ReadSteps(context, adapter, address, value);
  DisableEFuseWrite(context, adapter);
  return EfuseFailure(context, code);
}

// Each 0 in `value` is burnt for good, so to clear a single bit the caller passes the other bits
// as they read now. An address such as 0x42 is refused before the chip is touched.
uint32_t EFuseWriteDword(IoRequest* context, Adapter* adapter, uint16_t address, uint32_t value) {
  OpTrace trace(context, adapter, "EFuseWriteDword");
  Report(context, DBG_TRACE, 0, "#%d reg = %x, dwdata = %x\n", adapter->NicIndex, address, value);
  if (context->Efuse.EfuseDwordAccess == 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Not support DWORD Write Efuse!!!\n",
           adapter->NicIndex);
    return E_PG_EFUSE_CHANNEL_ACCESS;
  }
  if ((address & 3) != 0) {
    Report(context, DBG_INFO, kColorRed, "Please use DWORD access Efuse!!! Reg = %x\n", address);
    return E_PG_EFUSE_WRITE;
  }
  if (address > kEfuseDwordLast) {
    // The 9-bit index would wrap to a DWORD that was never asked for.
    Report(context, DBG_INFO, kColorRed, "#%d EFuseWriteDword reg=%x is beyond the eFuse!!!\n",
           adapter->NicIndex, address);
    return E_PG_EFUSE_WRITE;
  }
  EnableEFuseWrite(context, adapter);
  const uint32_t code = WriteSteps(context, adapter, address, value);
  DisableEFuseWrite(context, adapter);
  return EfuseFailure(context, code);
}
