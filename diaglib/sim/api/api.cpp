// The library's C interface over the current station. Every operation answers non-zero for
// success; a record whose handle the library did not give out (or has taken back) fails.

#pragma GCC visibility push(default)
#include "kvldiag.h"
#pragma GCC visibility pop

#include <cstring>
#include <memory>

#include "diaglib/sim/api/library.h"

namespace {

using kvsim::EmulatedAdapter;
using kvsim::Station;

// The adapter behind a device record; `station` keeps it alive for the call.
EmulatedAdapter* AdapterOf(const KvlDeviceEntry* device, std::shared_ptr<Station>& station) {
  // A null record is turned away before the station is looked up, so such a call never loads or
  // creates a station from disk.
  if (device == nullptr) {
    return nullptr;
  }
  // The shared pointer goes out through the caller's variable because the raw pointer returned
  // below points into the station. If UseStation installs another station during the call, this
  // copy still keeps the old one in existence.
  station = kvsim::CurrentStation();
  return station != nullptr ? station->FindByHandle(device->Handle) : nullptr;
}

// Runs one operation on the adapter that a record's Handle names and turns the outcome into the
// interface's 1 or 0. The operation is not run when the record is null, no station can be used or
// the handle is unknown, so the lambdas below may rely on a live adapter and a non-null record.
template <typename Operation>
uint32_t OnAdapter(const KvlDeviceEntry* device, Operation operation) {
  // Declared here and not inside AdapterOf, so that it outlives the operation and not just the
  // lookup.
  std::shared_ptr<Station> station;
  EmulatedAdapter* adapter = AdapterOf(device, station);
  return adapter != nullptr && operation(*adapter) ? 1 : 0;
}

// The library's own part of a record: a tag and the adapter's place in the station.
void MarkPrivate(KvlDeviceEntry& entry, uint32_t index) {
  static constexpr char kTag[4] = {'K', 'V', 'S', 'M'};
  // The tag takes bytes 0-3 and the index bytes 4-7, which ends exactly at KVL_INSTANCE_ID_OFFSET
  // (8). Anything longer would overwrite the start of the instance ID.
  std::memcpy(entry.LibraryPrivate, kTag, sizeof kTag);
  std::memcpy(entry.LibraryPrivate + sizeof kTag, &index, sizeof index);
}

}  // namespace

extern "C" {

// Lists the adapters that are present, packed from table[0] on. The caller must supply room for
// KVL_MAX_DEVICES entries, since the table's size is not passed. On failure neither the table nor
// *count is touched.
uint32_t KVLDIAG_CALL API_GetIODeviceObject(KvlDeviceEntry* table, uint32_t* count) {
  if (table == nullptr || count == nullptr) {
    return 0;
  }
  std::shared_ptr<Station> station = kvsim::CurrentStation();
  if (station == nullptr) {
    return 0;
  }
  uint32_t listed = 0;
  for (size_t i = 0; i < station->size() && listed < KVL_MAX_DEVICES; ++i) {
    EmulatedAdapter& adapter = station->adapter(i);
    if (!adapter.Present()) {
      continue;
    }
    // The table row and the place in the station can differ: if adapter 0 is absent and adapter 1
    // present, table[0] describes adapter 1 and carries index 1.
    KvlDeviceEntry& entry = table[listed++];
    // Clears whatever the caller's memory held, which also leaves Handle at 0 until the caller
    // stores the result of API_Open. It has to come before the two calls that fill the entry.
    std::memset(&entry, 0, sizeof entry);
    adapter.DescribeForList(entry);
    MarkPrivate(entry, static_cast<uint32_t>(i));
  }
  *count = listed;
  // A station with no adapter present is still a success, with a count of 0.
  return 1;
}

uint64_t KVLDIAG_CALL API_Open(const uint16_t* devicePath) {
  std::shared_ptr<Station> station = kvsim::CurrentStation();
  return station != nullptr ? station->OpenHandle(devicePath) : KVL_INVALID_HANDLE;
}

uint32_t KVLDIAG_CALL API_GetAdapterInfo(KvlDeviceEntry* device) {
  // The record serves twice: its Handle selects the adapter, and the same record then receives the
  // description.
  return OnAdapter(device, [device](EmulatedAdapter& a) { return a.DescribeInfo(*device); });
}

uint32_t KVLDIAG_CALL API_EnableKVNDiag(KvlDeviceEntry* device) {
  return OnAdapter(device, [](EmulatedAdapter& a) { return a.SetDiagnosticMode(true); });
}

uint32_t KVLDIAG_CALL API_DisableKVNDiag(KvlDeviceEntry* device) {
  return OnAdapter(device, [](EmulatedAdapter& a) { return a.SetDiagnosticMode(false); });
}

uint32_t KVLDIAG_CALL API_Close(uint64_t handle) {
  std::shared_ptr<Station> station = kvsim::CurrentStation();
  // Works from the bare handle and not from a record, so it asks the station directly and does not
  // go through OnAdapter.
  return station != nullptr && station->CloseHandle(handle) ? 1 : 0;
}

uint32_t KVLDIAG_CALL API_ReadbcdDevice(KvlDeviceEntry* device, uint32_t* value) {
  if (value == nullptr) {
    return 0;
  }
  return OnAdapter(device, [value](EmulatedAdapter& a) { return a.ReadBcdDevice(value); });
}

// The osVersion argument is part of the interface but has no influence on the answer here.
uint32_t KVLDIAG_CALL API_ReadDriverVer(KvlDeviceEntry* device, uint32_t* value,
                                        uint32_t /*osVersion*/) {
  if (value == nullptr) {
    return 0;
  }
  return OnAdapter(device, [value](EmulatedAdapter& a) { return a.ReadDriverVersion(value); });
}

uint32_t KVLDIAG_CALL API_DirectReadRegister(KvlDeviceEntry* device, KvlRegRequest* request) {
  if (request == nullptr) {
    return 0;
  }
  return OnAdapter(device, [request](EmulatedAdapter& a) { return a.Read(*request); });
}

uint32_t KVLDIAG_CALL API_DirectWriteRegister(KvlDeviceEntry* device, KvlRegRequest* request) {
  if (request == nullptr) {
    return 0;
  }
  return OnAdapter(device, [request](EmulatedAdapter& a) { return a.Write(*request); });
}

uint32_t KVLDIAG_CALL API_IsLink(KvlDeviceEntry* device) {
  return OnAdapter(device, [](EmulatedAdapter& a) { return a.LinkUp(); });
}

uint32_t KVLDIAG_CALL API_Usb_EnterPGMode(KvlDeviceEntry* device) {
  return OnAdapter(device, [](EmulatedAdapter& a) { return a.SetProgrammingMode(true); });
}

uint32_t KVLDIAG_CALL API_Usb_LeavePGMode(KvlDeviceEntry* device) {
  return OnAdapter(device, [](EmulatedAdapter& a) { return a.SetProgrammingMode(false); });
}

uint32_t KVLDIAG_CALL API_PHYAccessStart(KvlDeviceEntry* device) {
  return OnAdapter(device, [](EmulatedAdapter& a) { return a.SetPhyAccess(true); });
}

uint32_t KVLDIAG_CALL API_PHYAccessEnd(KvlDeviceEntry* device) {
  return OnAdapter(device, [](EmulatedAdapter& a) { return a.SetPhyAccess(false); });
}

uint32_t KVLDIAG_CALL API_UsbExtDbgFlag(KvlDeviceEntry* device, uint32_t flag) {
  // The flag is passed on as it is; the adapter decides which values it accepts.
  return OnAdapter(device, [flag](EmulatedAdapter& a) { return a.ExtDebugFlag(flag); });
}

}  // extern "C"
