#include "patch/host/selective_suspend.h"

#include <string>

#include "patch/base/print.h"
#include "patch/host/supported_adapters.h"
#include "platform/console.h"
#include "platform/registry.h"

namespace {

// The registry calls' buffers. Values are UTF-16 there: 256 and 4 bytes hold 128 and 2
// characters, the terminating NUL included.
constexpr size_t kSubKeyNameChars = 256;
constexpr size_t kComponentIdChars = 256 / 2;
constexpr size_t kSelectiveSuspendChars = 4 / 2;

constexpr const char* kComponentId = "ComponentId";
constexpr const char* kSelectiveSuspend = "*SelectiveSuspend";

// Switches the instance's setting off when it is on; true when it was on.
bool SwitchOff(IoRequest* context, platform::RegistryStore& store, const platform::RegKey& key) {
  std::string value;
  if (!store.ReadString(key, kSelectiveSuspend, kSelectiveSuspendChars, value).ok() ||
      !value.starts_with('1')) {
    return false;
  }
  Report(context, DBG_TRACE, 0, "Disable SelectiveSuspend...\n");
  const platform::RegStatus written = store.WriteString(key, kSelectiveSuspend, "0");
  if (!written.ok()) {
    Report(context, DBG_INFO, kColorRed, "Error RegSetValue SelectiveSuspend!!! retCode = %x \n",
           written.value());
  }
  // A failed write counts as a change too: the run must not go on with the setting on.
  return true;
}

// One driver instance; true when its setting was switched off.
bool HandleInstance(IoRequest* context, platform::RegistryStore& store,
                    const platform::RegKey& classKey, uint32_t index) {
  const uint32_t ordinal = index + 1;
  std::string name;
  const platform::RegStatus named = store.EnumSubKey(classKey, index, kSubKeyNameChars, name);
  if (!named.ok()) {
    Report(context, DBG_TRACE, 0, "(%u) Can not Enum. retCode = %x\n", ordinal, named.value());
    return false;
  }
  Report(context, DBG_TRACE, 0, "(%u) %s\n", ordinal, name.c_str());
  platform::RegKey instance;
  const platform::RegStatus opened = store.OpenSubKey(classKey, name, instance);
  if (!opened.ok()) {
    Report(context, DBG_TRACE, 0, "Can not Open %s. retCode = %x\n", name.c_str(), opened.value());
    return false;
  }
  std::string componentId;
  const platform::RegStatus read =
      store.ReadString(instance, kComponentId, kComponentIdChars, componentId);
  if (!read.ok()) {
    Report(context, DBG_TRACE, 0, "Can not find ComponentId. retCode = %x\n", read.value());
    return false;
  }
  return !FindSupportedAdapter(componentId).empty() && SwitchOff(context, store, instance);
}

}  // namespace

bool DisableSelectiveSuspend(IoRequest* context, const platform::HostEnvironment& env) {
  Report(context, DBG_TRACE, 0, "DisableSelectiveSuspend ====>\n");
  platform::RegistryStore store;
  const platform::RegStatus loaded = platform::RegistryStore::Open(env, store);
  if (loaded.code == platform::RegResult::kNotFound) {
    // No registry store on this host: no driver instance has the setting to switch off.
    Report(context, DBG_TRACE, 0, "%s\n", loaded.detail.c_str());
    Report(context, DBG_TRACE, 0, "<==== DisableSelectiveSuspend\n");
    return true;
  }
  platform::RegKey classKey;
  platform::RegStatus opened = loaded;
  if (opened.ok()) {
    platform::RegKey machine;
    opened = store.OpenKey(platform::kLocalMachine, machine);
    if (opened.ok()) {
      opened = store.OpenSubKey(machine, kNetAdapterClassKey, classKey);
    }
  }
  if (!opened.ok()) {
    Report(context, DBG_INFO, 0, "Error RegOpenKey DRIVER_KEY!!! retCode = %x\n", opened.value());
    Report(context, DBG_TRACE, 0, "%s\n", opened.detail.c_str());
    return false;
  }
  uint32_t subKeys = 0;
  const platform::RegStatus counted = store.CountSubKeys(classKey, subKeys);
  if (!counted.ok()) {
    Report(context, DBG_INFO, kColorRed, "Error RegQueryInfoKey DRIVER_KEY!!! retCode = %x\n",
           counted.value());
    return false;
  }
  Report(context, DBG_TRACE, 0, "cSubKeys = %u\n", subKeys);
  bool changed = false;
  for (uint32_t i = 0; i < subKeys; ++i) {
    changed |= HandleInstance(context, store, classKey, i);
  }
  Report(context, DBG_TRACE, 0, "<==== DisableSelectiveSuspend\n");
  return !changed;
}
