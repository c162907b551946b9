// Restarting an adapter's driver with the device console tool: the device is stopped and started
// again, so a changed driver setting takes effect and the chip reloads its content.
#ifndef PATCH_HOST_ADAPTER_RESTART_H
#define PATCH_HOST_ADAPTER_RESTART_H

#include <cstdint>
#include <string>
#include <vector>

#include "patch/base/io_request.h"

// Code of a restart that could not be done.
inline constexpr uint32_t kResetAdapterFailed = 255;

// The tool for this host: "devcon64" on 64-bit Windows, else "devcon32".
const char* RestartToolName();

// The tool's arguments for the adapter with instance ID `instanceId`: restart "@<instance id>".
// The vector reaches the tool as it is, so the ID needs no quotes.
std::vector<std::string> RestartToolArguments(const std::string& instanceId);

// Closes the adapter (diagnostic mode, handle), then runs the device console tool on its
// instance ID and waits for it without a time limit. 0 when the tool ran (its own exit code is
// not looked at), 255 when it could not be started or waited for, or when the record holds no
// instance ID that names one adapter. The adapter must be opened again before further use.
uint32_t ResetKvnAdapter(IoRequest* context, Adapter* adapter);

#endif  // PATCH_HOST_ADAPTER_RESTART_H
