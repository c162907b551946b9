/*
 * Reads and writes EEPROM words through a single PLA command register. A command carries a request
 * bit, the word number and, for a write, the data; the code then polls until the request bit
 * clears. A flag in the context remembers a command whose end was not seen, and the next command
 * waits for it first. Writes are read back and repeated on a mismatch, and the public functions
 * also record when a failure came with a lost chip.
 */
#include "patch/eeprom/eeprom_access.h"

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/device/guarded_access.h"
#include "patch/device/op_trace.h"
#include "patch/device/register_type.h"
#include "patch/eeprom/eeprom_registers.h"

namespace {

// A word is written at most this many times.
constexpr uint32_t kWriteAttempts = 4;

enum PollOutcome : uint8_t { POLL_DONE = 0, POLL_READ_FAILED = 1, POLL_TIMED_OUT = 2 };

// Done means that all of `busyBits` are clear in one read. A failed read ends the wait at once and
// is kept apart from a timeout, because the callers report the two differently.
PollOutcome Poll(IoRequest* context, Adapter* adapter, uint32_t busyBits) {
  for (uint32_t reads = 0; reads < kEepromPollReads; ++reads) {
    uint32_t value = 0;
    if (ReadRegDword(context, adapter, REG_PLA, kEepromCommand, value) == 0) {
      return POLL_READ_FAILED;
    }
    if ((value & busyBits) == 0) {
      return POLL_DONE;
    }
  }
  return POLL_TIMED_OUT;
}

// The wait for a command; one not seen finished is left unsettled.
PollOutcome PollCommand(IoRequest* context, Adapter* adapter, uint32_t busyBit) {
  const PollOutcome outcome = Poll(context, adapter, busyBit);
  // Both a timeout and a failed read leave the flag set, since in either case the controller may
  // still be busy.
  context->Eeprom.CommandUnsettled = outcome == POLL_DONE ? 0 : 1;
  return outcome;
}

// Before a command: an unsettled one must be seen finished first. 0 or `code`.
uint32_t CommandIdle(IoRequest* context, Adapter* adapter, uint32_t code) {
  if (context->Eeprom.CommandUnsettled == 0) {
    return 0;
  }
  // Which command was left open is not recorded, so both request bits must be clear. On a lost
  // chip the poll is skipped, and the flag stays set.
  if (context->DeviceLost != 0 ||
      Poll(context, adapter, kEepromReadRequest | kEepromWriteRequest) != POLL_DONE) {
    return code;
  }
  context->Eeprom.CommandUnsettled = 0;
  return 0;
}

// A command transfer that failed may still have reached the controller with only its status
// lost.
uint32_t SendCommand(IoRequest* context, Adapter* adapter, uint32_t command) {
  const uint32_t status = WriteRegDword(context, adapter, REG_PLA, kEepromCommand, command);
  if (status == 0) {
    context->Eeprom.CommandUnsettled = 1;
  }
  return status;
}

// The word number goes into bits 16 to 23, and only its low 8 bits are used: word 0x105 addresses
// word 0x05.
uint32_t ReadCommand(uint16_t word) {
  return kEepromReadRequest | (static_cast<uint32_t>(word & 0xFF) << 16);
}

// One read command of `word`; `timedOut` is the text of a busy bit that never clears.
uint32_t ReadWord(IoRequest* context, Adapter* adapter, uint16_t word, const char* timedOut,
                  uint16_t& value) {
  if (CommandIdle(context, adapter, E_PG_EEPROM_READ_FAIL) != 0 ||
      SendCommand(context, adapter, ReadCommand(word)) == 0) {
    return E_PG_EEPROM_READ_FAIL;
  }
  const PollOutcome outcome = PollCommand(context, adapter, kEepromReadRequest);
  if (outcome == POLL_TIMED_OUT) {
    Report(context, DBG_INFO, kColorRed, "%s", timedOut);
  }
  uint32_t reply = 0;
  // The poll does not hand back the value it saw, so the register is read once more for the data,
  // which sits in its low 16 bits.
  if (outcome != POLL_DONE || ReadRegDword(context, adapter, REG_PLA, kEepromCommand, reply) == 0) {
    return E_PG_EEPROM_READ_FAIL;
  }
  value = static_cast<uint16_t>(reply);
  return 0;
}

// One write command and its wait.
uint32_t WriteWordOnce(IoRequest* context, Adapter* adapter, uint16_t word, uint16_t value) {
  // The data shares the register with the word number: word 0x12 with value 0xABCD puts 0x12ABCD
  // below the request bit.
  const uint32_t command = kEepromWriteRequest | (static_cast<uint32_t>(word & 0xFF) << 16) | value;
  if (const uint32_t code = CommandIdle(context, adapter, E_PG_EEPROM_WRITE)) {
    return code;
  }
  if (SendCommand(context, adapter, command) == 0) {
    Report(context, DBG_INFO, kColorRed, "Eeprom write short fail 1, reg = %x!!!\n", word);
    return E_PG_EEPROM_WRITE;
  }
  switch (PollCommand(context, adapter, kEepromWriteRequest)) {
    case POLL_DONE:
      return 0;
    case POLL_READ_FAILED:
      Report(context, DBG_INFO, kColorRed, "Eeprom write short fail 2, reg = %x !!!\n", word);
      return E_PG_EEPROM_WRITE;
    case POLL_TIMED_OUT:
      break;
  }
  Report(context, DBG_INFO, kColorRed, "Eeprom write short access flag not changed.\n");
  return E_PG_EEPROM_WRITE;
}

// Only a read-back that differs is tried again; a failed command or read returns its code at once.
// With four mismatches in a row, the first three set EEPROM_IO_ERR_RECOVERY and the fourth sets
// the count-exceeded bit and gives up.
uint32_t WriteVerified(IoRequest* context, Adapter* adapter, uint16_t word, uint16_t value) {
  EepromTable& eeprom = context->Eeprom;
  // The shadow takes the new value before the chip does, low byte first, and keeps it even if the
  // write fails. Word 0x12 fills bytes 0x24 and 0x25.
  const size_t at = 2u * (word & 0xFF);
  eeprom.EepromShadow[at] = static_cast<uint8_t>(value);
  eeprom.EepromShadow[at + 1] = static_cast<uint8_t>(value >> 8);
  Report(context, DBG_TRACE, 0, "#%d reg = %x, data = %x\n", adapter->NicIndex, word, value);
  for (uint32_t attempt = 1;; ++attempt) {
    if (const uint32_t code = WriteWordOnce(context, adapter, word, value)) {
      return code;
    }
    uint16_t readBack = 0;
    if (const uint32_t code = EepromReadUshort(context, adapter, word, readBack)) {
      return code;
    }
    if (readBack == value) {
      return 0;
    }
    // NoRetry makes the first mismatch final, without setting an EepromIoErr bit.
    if (eeprom.NoRetry != 0 || context->DeviceLost != 0) {
      return E_PG_EEPROM_WRITE;
    }
    Report(context, DBG_INFO, 0, "Write EEPROM retry %d times...\n", attempt);
    if (attempt >= kWriteAttempts) {
      Report(context, DBG_INFO, kColorRed, "Write EEPROM short Failed !!! retry times exceed\n");
      eeprom.EepromIoErr |= EEPROM_IO_ERR_RECOVERY_COUNT_EXCEED;
      return E_PG_EEPROM_ERASE_FAIL;
    }
    Report(context, DBG_INFO, 0, "Write EEPROM short Failed !!! retry %d times...\n", attempt);
    eeprom.EepromIoErr |= EEPROM_IO_ERR_RECOVERY;
  }
}

}  // namespace

// Passes the code through and marks AccessLost only for a failure on a lost chip. Nothing here
// clears the mark, so a second pass over the same code is harmless.
uint32_t EepromFailure(IoRequest* context, uint32_t code) {
  if (code != 0 && context->DeviceLost != 0) {
    context->Eeprom.AccessLost = 1;
  }
  return code;
}

// Each byte costs a full word read. Offset 0x25 selects word 0x12 and, being odd, its high byte;
// `value` is untouched on failure.
uint32_t EepromRead(IoRequest* context, Adapter* adapter, uint16_t offset, uint8_t& value) {
  OpTrace trace(context, adapter, "EepromRead");
  uint16_t word = 0;
  const uint32_t code = ReadWord(context, adapter, static_cast<uint16_t>(offset >> 1),
                                 "Eeprom read R access flag not changed.\n", word);
  if (code == 0) {
    value = static_cast<uint8_t>((offset & 1) != 0 ? word >> 8 : word);
  }
  return EepromFailure(context, code);
}

uint32_t EepromReadUshort(IoRequest* context, Adapter* adapter, uint16_t word, uint16_t& value) {
  OpTrace trace(context, adapter, "EepromReadUshort");
  uint16_t read = 0;
  const uint32_t code =
      ReadWord(context, adapter, word, "Eeprom read short R access flag not changed.\n", read);
  if (code != 0) {
    // On a failure `read` is still 0, so the message shows data = 0.
    Report(context, DBG_INFO, kColorRed, "#%d  Read reg = %x, data = %x Failed\n",
           adapter->NicIndex, word, read);
    return EepromFailure(context, code);
  }
  value = read;
  Report(context, DBG_TRACE, 0, "#%d reg = %x, data = %x\n", adapter->NicIndex, word, value);
  return 0;
}

uint32_t EepromWriteUshort(IoRequest* context, Adapter* adapter, uint16_t word, uint16_t value) {
  OpTrace trace(context, adapter, "EepromWriteUshort");
  return EepromFailure(context, WriteVerified(context, adapter, word, value));
}

// Erasing is a verified write of 0xFFFF, so it also updates the shadow and retries. Whatever code
// the write gives, the caller sees the erase code.
uint32_t EepromEraseUshort(IoRequest* context, Adapter* adapter, uint16_t word) {
  OpTrace trace(context, adapter, "EepromEraseUshort");
  return EepromWriteUshort(context, adapter, word, 0xFFFF) == 0 ? 0u
                                                                : uint32_t{E_PG_EEPROM_ERASE_FAIL};
}

// The reader keeps the two pointers, so context and adapter must outlive it.
EepromByteReader EepromDeviceReader(IoRequest* context, Adapter* adapter) {
  return [context, adapter](uint16_t offset, uint8_t& value) {
    return EepromRead(context, adapter, offset, value);
  };
}

// `failed` is held by reference and must outlive the reader. The caller has to start it at 0,
// because it is never reset here.
EepromByteReader EepromCheckedReader(IoRequest* context, Adapter* adapter, uint32_t& failed) {
  return [context, adapter, &failed](uint16_t offset, uint8_t& value) {
    const uint32_t code = EepromRead(context, adapter, offset, value);
    // The first failure is kept, so later successes or other codes do not hide it from a caller
    // that checks once at the end.
    failed = failed != 0 ? failed : code;
    return code;
  };
}
