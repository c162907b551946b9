/*
 * Each violation raises its counter first and is then logged as one text line, so the counts hold
 * with no log path set.
 */
#include "diaglib/sim/blocks/efuse_audit.h"

#include <cstdio>

namespace kvsim {

void EfuseAudit::WrongEncoding(uint32_t word_address, uint32_t command) {
  ++wrong_encodings_;
  char line[96];
  std::snprintf(line, sizeof line, "wrong encoding: word %02X command %08X\n", word_address,
                command);
  Log(line);
}

void EfuseAudit::RaiseAttempt(uint32_t dword_index, uint32_t fuses, uint32_t data) {
  ++raise_attempts_;
  char line[96];
  std::snprintf(line, sizeof line, "0 to 1: dword %03X fuses %08X data %08X\n", dword_index, fuses,
                data);
  Log(line);
}

void EfuseAudit::Log(const char* line) const {
  if (log_path_.empty()) {
    return;
  }
  // Append mode keeps earlier entries; if the file can't be opened, the line is dropped silently.
  if (FILE* file = std::fopen(log_path_.c_str(), "a")) {
    std::fputs(line, file);
    std::fclose(file);
  }
}

}  // namespace kvsim
