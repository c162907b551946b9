/*
 * Turns the trace data gathered for each adapter into one record line, appends it to the trace
 * file and, when a pool is attached, stores the same record there. StartTraceRun fixes what the
 * records of a run share. WriteTraceRecords then reads Adapters, Traces and Results, so it belongs
 * after the jobs have filled them.
 */
#include "patch/run/trace_file.h"

#include <cstdio>
#include <random>

#include "patch/base/banner.h"
#include "patch/base/command_codes.h"
#include "patch/base/print.h"
#include "patch/base/sha256.h"
#include "patch/run/option_table.h"
#include "patch/trace/adapter_trace.h"
#include "patch/trace/result_code_names.h"
#include "platform/append_line.h"
#include "platform/host_name.h"
#include "pool/connection_text.h"
#include "pool/pool_run.h"

namespace {

// Joins four 32-bit random values as eight hex digits each. The zero padding keeps the id at 32
// digits: 0x1F adds "0000001f".
std::string NewRunId() {
  std::random_device random;
  std::string id;
  char part[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    id += part;
  }
  return id;
}

std::string NodeIdText(const uint8_t* id) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", id[0], id[1], id[2], id[3],
                id[4], id[5]);
  return text;
}

// Flash is tested first, so it wins when several bits are set; a target with neither bit is named
// eeprom.
const char* TargetName(uint32_t target) {
  if ((target & PG_TARGET_FLASH) != 0) {
    return "flash";
  }
  return (target & PG_TARGET_EFUSE) != 0 ? "efuse" : "eeprom";
}

void AddMedium(TraceRecord& record, const AdapterTrace& trace) {
  if (trace.Medium == 0) {
    return;
  }
  MediumDigests digests;
  digests.medium = trace.Medium == PG_TARGET_EFUSE ? "efuse" : "eeprom";
  digests.size = trace.MediumSize;
  if (trace.Before.Read != 0) {
    digests.before = Sha256Hex(trace.Before.Digest);
  }
  if (trace.After.Read != 0) {
    digests.after = Sha256Hex(trace.After.Digest);
  }
  // Changed is computed only from two complete reads; without both, its 0 would pass for an
  // unchanged medium. A byte going from 0xFF to 0xFC counts as 2 burnt bits on eFuse but as 1
  // changed byte on EEPROM.
  if (trace.Before.Read != 0 && trace.After.Read != 0) {
    if (trace.Medium == PG_TARGET_EFUSE) {
      record.bitsBurnt = trace.Changed;
    } else {
      record.bytesChanged = trace.Changed;
    }
  }
  record.medium = digests;
}

}  // namespace

TraceRun StartTraceRun(std::span<char* const> arguments) {
  // The run only views the arguments, so the array and its strings must stay alive until the last
  // record is built.
  return TraceRun{NewRunId(), TraceNowMs(), arguments};
}

TraceRecord MakeTraceRecord(const IoRequest& context, const TraceRun& run, uint32_t i) {
  const Adapter& adapter = context.Adapters[i];
  // The trace hooks file their data under NicIndex modulo kMaxAdapters, so adapter `i` needs a
  // matching NicIndex for this slot to be its own.
  const AdapterTrace& trace = context.Traces[i % kMaxAdapters];
  TraceRecord record;
  record.runId = run.runId;
  // An adapter whose job never began (the run stopped before it) spans the run up to now.
  const int64_t start = trace.StartMs != 0 ? trace.StartMs : run.startMs;
  const int64_t end = trace.EndMs != 0 ? trace.EndMs : TraceNowMs();
  record.startTime = IsoUtcTime(start);
  record.endTime = IsoUtcTime(end);
  record.durationMs = end - start;
  record.station = platform::HostName();
  record.toolVersion = kProgramVersion;
  // The connection string after /pool may hold a password: the record keeps it masked.
  bool poolValue = false;
  // The flag is set by one argument and used on the next: "/pool" itself is recorded as typed, and
  // the string after it is masked. A null argument becomes an empty string, which keeps the
  // positions.
  for (char* const argument : run.arguments) {
    const std::string text = argument != nullptr ? argument : "";
    record.arguments.push_back(poolValue ? pool::MaskedConnectionString(text) : text);
    const OptionRow* row = FindOption(text.c_str());
    poolValue = row != nullptr && std::string_view(row->name) == "/pool";
  }
  record.adapter = i;
  record.hub = adapter.Device.HubNo;
  record.port = adapter.Device.PortNo;
  record.icCode = adapter.IcCode;
  record.productIndex = adapter.ProductIndex;
  record.family = adapter.Family;
  record.bcdDevice = adapter.BcdDevice;
  record.target = TargetName(context.PgTarget);
  record.command = context.Command;
  if (trace.CfgFileName != nullptr) {
    record.cfgFile = trace.CfgFileName;
  }
  if (trace.CfgHashed != 0) {
    record.cfgSha256 = Sha256Hex(trace.CfgDigest);
  }
  record.nodeIdBefore = NodeIdText(adapter.Device.MacAddress);
  if (trace.NodeIdAfterRead != 0) {
    record.nodeIdAfter = NodeIdText(trace.NodeIdAfter.data());
  }
  // KeepSerial leaves the buffer empty when it finds no serial number; the field then stays unset.
  if (trace.SerialBefore[0] != '\0') {
    record.serialBefore = trace.SerialBefore.data();
  }
  if (trace.SerialAfter[0] != '\0') {
    record.serialAfter = trace.SerialAfter.data();
  }
  AddMedium(record, trace);
  record.result = static_cast<uint32_t>(context.Results[i]);
  record.resultName = PgResultName(record.result);
  return record;
}

namespace {

// The pool's trace table holds the same record, so that an MES reads one place.
bool AddToPool(IoRequest* context, uint32_t i, const TraceRecord& record, const std::string& line) {
  std::string nodeId = record.nodeIdAfter.value_or("");
  std::erase(nodeId, ':');
  // Drops the line end that the file needs: the text is cut just after its last character that is
  // neither CR nor LF.
  const std::string json = line.substr(0, line.find_last_not_of("\r\n") + 1);
  const auto error =
      context->Pool->AddTrace(static_cast<int>(i), nodeId, record.result, record.endTime, json);
  if (error) {
    Report(context, DBG_ALWAYS, kColorRed, "#%d The trace record was not written to the pool: %s\n",
           i, error->message.c_str());
  }
  return !error;
}

}  // namespace

bool WriteTraceRecords(IoRequest* context, const TraceRun& run, uint32_t first, uint32_t last,
                       const char* path) {
  bool all = true;
  for (uint32_t i = first; i < last && i < kMaxAdapters; ++i) {
    const TraceRecord record = MakeTraceRecord(*context, run, i);
    const std::string line = TraceRecordLine(record);
    std::string error;
    if (!platform::AppendLineDurably(path, line, error)) {
      Report(context, DBG_ALWAYS, kColorRed, "#%d The trace record was not written: %s\n", i,
             error.c_str());
      all = false;
    }
    // Tried even when the file append failed, so one destination can still hold the record if the
    // other does not.
    if (context->Pool != nullptr && !AddToPool(context, i, record, line)) {
      all = false;
    }
  }
  return all;
}
