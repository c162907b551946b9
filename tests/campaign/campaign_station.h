// Test helper: one emulated station laid out as installed (<root>/x64 with the station in
// x64/sim), made with kvsim, run with the real patch64, its adapter's storage read and written
// as files, and the result record of the last run read back.
#ifndef TESTS_CAMPAIGN_CAMPAIGN_STATION_H
#define TESTS_CAMPAIGN_CAMPAIGN_STATION_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/stdout_capture.h"
#include "tests/support/temp_dir.h"

struct StationRun {
  int exitCode = -1;
  std::string console;
  std::string log;
};

class CampaignStation {
 public:
  CampaignStation() {
    std::filesystem::create_directories(WorkDir());
    root_.Write("KvPGtoolUI.cfg", "GUI_MODE=0\n");
  }

  std::filesystem::path Root() const { return root_.Path(); }
  std::filesystem::path WorkDir() const { return root_.Path() / "x64"; }
  std::filesystem::path SimDir() const { return WorkDir() / "sim"; }

  // kvsim with `arguments` in the working directory; its exit code.
  int Kvsim(const std::vector<std::string>& arguments) const {
    return RunProcess(KV_KVSIM_PATH, arguments, WorkDir(), {}, root_.Path() / "kvsim.txt").exitCode;
  }
  bool Init(const std::string& spec) const {
    return Kvsim({"init", "sim", "--adapter", spec}) == 0;
  }
  bool AddFault(const std::string& fault) const { return Kvsim({"fault", "sim", "0", fault}) == 0; }
  // The station's own files read back whole by the station's own reader.
  bool FilesWhole() const { return Kvsim({"show", "sim"}) == 0; }

  // patch64 with `arguments`; the log is the one this run wrote.
  StationRun Run(const std::vector<std::string>& arguments) const {
    std::filesystem::remove(WorkDir() / "patch.log");
    const ProcessOutcome run =
        RunProcess(KV_PATCH64_PATH, arguments, WorkDir(), {}, root_.Path() / "console.txt");
    return {run.exitCode, run.output, ReadWholeFile((WorkDir() / "patch.log").string())};
  }

  std::filesystem::path MediumPath(const std::string& name) const {
    return SimDir() / "adapters" / "0" / name;
  }
  std::string Medium(const std::string& name) const {
    return ReadWholeFile(MediumPath(name).string());
  }
  // Overwrites the medium in place: the library maps the file, so its size stays.
  void SetMedium(const std::string& name, const std::string& content) const {
    std::fstream file(MediumPath(name), std::ios::in | std::ios::out | std::ios::binary);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  // Writes `text` to `name` in the working directory.
  void Write(const std::string& name, const std::string& text) const {
    root_.Write("x64/" + name, text);
  }

  // Copies `name` of the working directory into `folder`.
  void CopyOut(const std::string& name, const std::filesystem::path& folder) const {
    std::filesystem::copy_file(WorkDir() / name, folder / name,
                               std::filesystem::copy_options::overwrite_existing);
  }

  void CopyIn(const std::filesystem::path& file) const {
    std::filesystem::copy_file(file, WorkDir() / file.filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }

 private:
  TempDir root_;
};

// Bytes no erased flash holds, so that a part whose erase did nothing is found out.
inline std::string ForeignBytes(size_t bytes) {
  std::string content(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) {
    content[i] = static_cast<char>(i * 7 + (i >> 12));
  }
  return content;
}

// pkg.iso in the station's working directory, built by patch64 from a small driver package.
inline bool MakeInstallerImage(const CampaignStation& station) {
  station.Write("pkg/setup.inf", "[Version]\nSignature=\"$Windows NT$\"\n");
  station.Write("pkg/drivers/kvnet.sys", ForeignBytes(3000));
  return station.Run({"/mkiso", "pkg"}).exitCode == 5;
}

// The adapter results of the result record that ends `log` (the last lines before its row of
// asterisks); false when the log does not end with a record.
inline bool ReadResultRecord(const std::string& log, std::vector<int>* codes) {
  const std::string end = "\n" + std::string(73, '*') + "\n\n";
  if (log.size() < end.size() || log.compare(log.size() - end.size(), end.size(), end) != 0) {
    return false;
  }
  codes->clear();
  size_t lineEnd = log.size() - end.size();
  while (lineEnd > 0) {
    const size_t lineStart = log.rfind('\n', lineEnd - 1);
    if (lineStart == std::string::npos) {
      break;
    }
    const std::string line = log.substr(lineStart + 1, lineEnd - lineStart - 1);
    unsigned adapter = 0;
    unsigned code = 0;
    char tail = '\0';
    if (std::sscanf(line.c_str(), "#%2u Result = 0x%X%c", &adapter, &code, &tail) != 2) {
      break;
    }
    codes->insert(codes->begin(), static_cast<int>(code));
    lineEnd = lineStart;
  }
  return !codes->empty();
}

// The exit code a script must see for these adapter results: the first failure, else 0.
inline int ExpectedExitCode(const std::vector<int>& codes) {
  for (int code : codes) {
    if (code != 0) {
      return code;
    }
  }
  return 0;
}

#endif  // TESTS_CAMPAIGN_CAMPAIGN_STATION_H
