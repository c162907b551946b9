// What the eFuse controllers saw the tool do wrong: program commands the silicon would
// refuse or misread. Byte chips: a program command whose marker bit is not where the word
// address puts it (the controller burns nothing). DWORD chips: a program command whose data
// asks for a 1 where the fuse is already burnt (a bit would have to go from 0 to 1). Tests
// fail on any; on a station in a directory each one is also appended to a log file there, so
// that tests running the tool as a process can see them.
#ifndef KVSIM_BLOCKS_EFUSE_AUDIT_H
#define KVSIM_BLOCKS_EFUSE_AUDIT_H

#include <cstdint>
#include <string>

namespace kvsim {

// The file name, in the adapter's folder of a station on disk.
inline constexpr const char* kEfuseAuditFile = "efuse-violations.log";

class EfuseAudit {
 public:
  // Empty: nothing is written to disk.
  void SetLogPath(std::string path) { log_path_ = std::move(path); }

  void WrongEncoding(uint32_t word_address, uint32_t command);
  void RaiseAttempt(uint32_t dword_index, uint32_t fuses, uint32_t data);

  uint64_t wrong_encodings() const { return wrong_encodings_; }
  uint64_t raise_attempts() const { return raise_attempts_; }
  uint64_t total() const { return wrong_encodings_ + raise_attempts_; }
  // Tests that provoke a violation on purpose take it back after checking it.
  void Clear() {
    wrong_encodings_ = 0;
    raise_attempts_ = 0;
  }

 private:
  void Log(const char* line) const;

  std::string log_path_;
  uint64_t wrong_encodings_ = 0;
  uint64_t raise_attempts_ = 0;
};

}  // namespace kvsim

#endif  // KVSIM_BLOCKS_EFUSE_AUDIT_H
