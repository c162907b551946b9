/*
 * Takes the library's device list, opens the network devices in it and gathers the accepted ones
 * in a working table, which SortNICNumber then numbers. SearchAdapters sets up that table and
 * calls TakeDevice for one listed device after another; the Search state carries the count and the
 * stop request between these calls. A code from TakeDevice ends the search through EndSearch,
 * which closes what was accepted, while a refused device just leaves its slot to the next one.
 * AdapterCount is written only once at least one adapter was accepted.
 */
#include "patch/adapter/adapter_search.h"

#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "kvldiag.h"
#include "patch/adapter/chip_identify.h"
#include "patch/adapter/nic_order.h"
#include "patch/base/listing.h"
#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/base/result_record.h"
#include "patch/device/device_wait.h"

namespace {

void PrintResultIfLogged(const IoRequest* context, uint32_t code) {
  if (context->LogResult != 0) {
    PrintResult(code, context->LogFile, context->BrandName);
  }
}

// A handle of 0 or KVL_INVALID_HANDLE counts as closed without a call to the library. The result
// is false only when API_Close itself returns 0.
bool CloseHandle(const IoRequest* context, uint64_t handle, uint32_t index) {
  if (handle == 0 || handle == KVL_INVALID_HANDLE || API_Close(handle) != 0) {
    return true;
  }
  ConsolePrint(context, DBG_ALWAYS, 0, "##%d USB device API_Close Failed !!!\n", index);
  return false;
}

// Ends the search with `code`: its result line, then the handles of the adapters accepted so
// far are closed again.
uint32_t EndSearch(const IoRequest* context, std::span<const Adapter> accepted, uint32_t code) {
  PrintResultIfLogged(context, code);
  for (uint32_t i = 0; i < accepted.size(); ++i) {
    CloseHandle(context, accepted[i].Device.Handle, i);
  }
  return code;
}

uint32_t ListDevices(IoRequest* context, uint32_t& count) {
  std::memset(context->IoDevices.data(), 0, sizeof context->IoDevices);
  count = 0;
  if (API_GetIODeviceObject(context->IoDevices.data(), &count) == 0) {
    ConsolePrint(context, DBG_ALWAYS, kColorRed, "Please check USB NIC dongle plugged !!!\n");
    ConsolePrint(context, DBG_ALWAYS, kColorRed, "Please check USB NIC driver loaded !!!\n");
    LogPrint(context, DBG_ALWAYS, context->LogFile, "Please check USB NIC dongle plugged !!!\n");
    LogPrint(context, DBG_ALWAYS, context->LogFile, "Please check USB NIC driver loaded !!!\n");
    PrintResultIfLogged(context, E_PG_GET_IODEVICE_FAIL);
    return E_PG_GET_IODEVICE_FAIL;
  }
  // SearchAdapters walks IoDevices up to this count, so a larger count from the library is cut
  // down.
  if (count > KVL_MAX_DEVICES) {
    count = KVL_MAX_DEVICES;
  }
  return 0;
}

// A device identification refused: it is let go at once and never kept. False when its
// handle could not be closed.
bool ReleaseRejected(const IoRequest* context, KvlDeviceEntry& device, uint32_t index) {
  API_DisableKVNDiag(&device);
  return CloseHandle(context, device.Handle, index);
}

// accepted is both the number of adapters kept and the index of the slot the next device is
// written to. stopped ends the loop without an error code, so the adapters accepted before it are
// still numbered.
struct Search {
  IoRequest* context;
  SearchMode mode;
  std::span<Adapter> table;  // the working table
  uint32_t accepted = 0;
  bool stopped = false;
};

// Opens, describes and (in identify mode) identifies listed device `i`. 0, or the code
// that ends the search.
uint32_t TakeDevice(Search& search, uint32_t i) {
  IoRequest* context = search.context;
  Adapter& slot = search.table[search.accepted];
  // A slot left by a refused device must not lend its identity to the next one.
  slot = Adapter{};
  KvlDeviceEntry& entry = context->IoDevices[i];
  if (entry.DeviceKind != KVL_DEVICE_KIND_NIC) {
    return 0;
  }
  // The handle goes into the IoDevices entry because MPGetAdapterInfo finds the device there by
  // its index.
  entry.Handle = API_Open(entry.DevicePath);
  if (entry.Handle == KVL_INVALID_HANDLE) {
    return E_PG_API_OPEN_ERROR;
  }
  if (MPGetAdapterInfo(context, i) == 0) {
    // Not yet accepted, so the ending of the search would not close it.
    CloseHandle(context, entry.Handle, i);
    return E_PG_OBTAIN_NIC_INFO_ERROR;
  }
  // Copied only now, so that the slot gets the opened handle and the information just read.
  slot.Device = entry;
  if (search.mode == SearchMode::kIdentify) {
    Report(context, DBG_TRACE, 0, "UsbNicNum = %d\n", i);
    if (IdentifyChip(context, &slot) != 0) {
      search.stopped = !ReleaseRejected(context, slot.Device, i);
      return 0;
    }
  }
  Report(context, DBG_DEVICE, 0, "PortNo = %x HubNo = %x\n", slot.Device.PortNo, slot.Device.HubNo);
  // The count is raised before the check, so that the adapter over the limit is among those
  // EndSearch closes. With a limit of 16 the seventeenth sits in slot 16 and makes accepted 17, so
  // kAdapterSlots has to be greater than kMaxAdapters.
  if (++search.accepted > kMaxAdapters) {
    Report(context, DBG_ALWAYS, kColorRed, "More than 16 adapters !!!\n");
    return kTooManyAdapters;
  }
  return 0;
}

}  // namespace

uint32_t MPGetAdapterInfo(IoRequest* context, uint32_t deviceIndex) {
  Report(context, DBG_TRACE, 0, "MPGetAdapterInfo ====>\n");
  KvlDeviceEntry& device = context->IoDevices[deviceIndex];
  for (uint32_t failures = 1;; ++failures) {
    if (API_GetAdapterInfo(&device) != 0) {
      Report(context, DBG_TRACE, 0, "<==== MPGetAdapterInfo\n");
      return 1;
    }
    DeviceWait(context, kRetryWaitMs);
    Report(context, DBG_INFO, 0, " Adapter %d Get Info %d time(s)...\n", deviceIndex, failures);
    // Checked after the wait and the report, so the last failure gets both as well.
    if (failures == kAdapterInfoAttempts) {
      return 0;
    }
  }
}

uint32_t SearchAdapters(IoRequest* context, SearchMode mode) {
  std::unique_ptr<Adapter[]> table(new (std::nothrow) Adapter[kAdapterSlots]());
  if (!table) {
    PrintResultIfLogged(context, E_PG_OUT_OF_MEMORY);
    return E_PG_OUT_OF_MEMORY;
  }
  uint32_t count = 0;
  if (const uint32_t code = ListDevices(context, count)) {
    return code;
  }
  Search search{context, mode, std::span<Adapter>(table.get(), kAdapterSlots)};
  for (uint32_t i = 0; i < count && !search.stopped; ++i) {
    if (const uint32_t code = TakeDevice(search, i)) {
      return EndSearch(context, search.table.first(search.accepted), code);
    }
  }
  if (search.accepted == 0) {
    PrintResultIfLogged(context, E_PG_NIC_NOT_EXIST);
    return E_PG_NIC_NOT_EXIST;
  }
  context->AdapterCount = static_cast<int32_t>(search.accepted);
  SortNICNumber(context, search.table, search.accepted);
  if (mode == SearchMode::kIdentify) {
    return ListAdapters(context, search.accepted);
  }
  return 0;
}
