/*
 * Classifies log lines, reads a log and stamps its identity, using Qt types and the POSIX stat
 * call. Comparing stamps taken before and after a run shows whether the log was replaced.
 */
#include "launcher/result_log.h"

#include <QFile>

#include <sys/stat.h>

namespace tarnwick {
namespace {

constexpr qsizetype kIndexPrefix = 4;  // "#", two hex digits of the adapter index, a blank
constexpr qsizetype kCodeLength = 4;   // "0x" and two hex digits

}  // namespace

std::optional<ResultOutcome> ClassifyResultLine(const QByteArray& line) {
  // No length check is needed: mid gives an empty array when its start lies past the end.
  if (!line.startsWith('#') || !line.mid(kIndexPrefix).startsWith("Result")) {
    return std::nullopt;
  }
  // A line cut short after "Result" yields "sult" here and so counts as a failure.
  const QByteArray code = line.right(kCodeLength);
  if (code == "0x00") {
    return ResultOutcome::kSuccess;
  }
  if (code == "0x1C") {
    return ResultOutcome::kSelectiveSuspend;
  }
  return ResultOutcome::kFailure;
}

bool ReadLogLines(const QString& path, QByteArrayList& lines) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    return false;
  }
  while (!file.atEnd()) {
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) {
      line.chop(1);
    }
    lines.append(line);
  }
  return true;
}

LogStamp StampOf(const QString& path) {
  struct stat info {};
  LogStamp stamp;
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
    // Any stat failure, not just a missing file, gives the default stamp with exists false.
    return stamp;
  }
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  // Seconds and nanoseconds join into one count: 2 s and 5 ns become 2000000005.
  stamp.modifiedNs = info.st_mtim.tv_sec * kNsPerSecond + info.st_mtim.tv_nsec;
  stamp.changedNs = info.st_ctim.tv_sec * kNsPerSecond + info.st_ctim.tv_nsec;
  return stamp;
}

}  // namespace tarnwick
