// The emulator's C++ interface for tests and benchmarks, in one include.
//
// Build a station in memory and put it behind the C interface:
//   kvsim::StationDesc desc;                      // adapters from SPECs: ParseAdapterSpec
//   auto station = kvsim::Station::InMemory(desc, &error);
//   kvsim::UseStation(station);                   // API_* now work on it; nullptr to undo
// or open one on disk with kvsim::Station::Open(dir, &error).
//
// Look inside an adapter (station->adapter(i)):
//   WithChip([](kvsim::Chip& chip) { ... chip.Peek(kvsim::Space::kPla, 0xE612, bytes) ... })
//   WithChip([](kvsim::Chip& chip) { ... chip.Find<kvsim::PatchRam>()->writes() ... })
//     (PatchRam, BreakpointRegisters, PowerManagement, LedRegister, ResetControl, Phy,
//      FlashController: protocol_errors(), part(); the DASH items: dash_items.h)
//   WithMedia([](kvsim::AdapterMedia& m) { ... m[kvsim::Medium::kEfuse].bytes() ... })
//   stats()          transfers, bytes, largest transfer, modelled device time
//   AddFault(fault)  transfer faults and unplugging, eFuse, busy and flash faults
//                    (ParseFaultSpec), Unplug(), Replug()
//   SetCablePlugged, diagnostic_mode(), programming_mode(), phy_access()
#ifndef KVSIM_EMULATOR_H
#define KVSIM_EMULATOR_H

#include "diaglib/sim/api/library.h"
#include "diaglib/sim/blocks/breakpoint_registers.h"
#include "diaglib/sim/blocks/dash_items.h"
#include "diaglib/sim/blocks/flash_controller.h"
#include "diaglib/sim/blocks/led_register.h"
#include "diaglib/sim/blocks/patch_ram.h"
#include "diaglib/sim/blocks/power_management.h"
#include "diaglib/sim/blocks/reset_control.h"
#include "diaglib/sim/catalog/chip_catalog.h"
#include "diaglib/sim/catalog/media_catalog.h"
#include "diaglib/sim/chip/chip.h"
#include "diaglib/sim/chip/phy.h"
#include "diaglib/sim/device/emulated_adapter.h"
#include "diaglib/sim/station/adapter_text.h"
#include "diaglib/sim/station/fault_text.h"
#include "diaglib/sim/station/station.h"
#include "diaglib/sim/station/station_files.h"

#endif  // KVSIM_EMULATOR_H
