// Faults written as text, as kvsim takes them:
//   transfer[,dir=read|write|any][,space=usb|pla|any][,addr=A[-B]][,at=N][,count=N|ever]
//           [,p=P][,seed=S]
//   unplug[,after=N]
//   efuse-busy[,cmd=read|program|any]
//   efuse-unburnable[,pos=A[-B]][,bits=HH]
//   busy[,space=usb|pla|any][,addr=A[-B]]
//   eeprom-busy[,cmd=read|write|any]
//   eeprom-wrong[,word=A[-B]][,count=N|ever][,bits=HHHH]
//   eeprom-lost[,word=A[-B]][,count=N|ever]
// "transfer" fails matching transfers (by default the first one); "unplug" makes the adapter
// stop answering after N more successful transfers (0, the default: it is gone at once);
// "efuse-busy" keeps the busy bit of eFuse commands set for ever; "efuse-unburnable" keeps
// the `bits` (hex, default FF) of the eFuse bytes at positions A to B (hex) from burning;
// "busy" keeps the chip from finishing the work behind the status registers at A to B (its busy
// bits stay set, its ready bits never come); "eeprom-busy" keeps the busy bit of EEPROM commands
// set for ever; "eeprom-wrong" and "eeprom-lost" spoil the first N writes (default 1) of each
// EEPROM word A to B (hex, default all): the word lands with bits HHHH inverted (default 0001),
// or keeps its old value although the command completed.
#ifndef KVSIM_STATION_FAULT_TEXT_H
#define KVSIM_STATION_FAULT_TEXT_H

#include <string>
#include <string_view>

#include "diaglib/sim/desc/fault_desc.h"

namespace kvsim {

bool ParseFaultSpec(std::string_view spec, FaultDesc* fault, std::string* error);
std::string FaultSpecText(const FaultDesc& fault);
std::string FaultSpecHelp();

}  // namespace kvsim

#endif  // KVSIM_STATION_FAULT_TEXT_H
