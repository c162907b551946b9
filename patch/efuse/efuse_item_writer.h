// Writing one identity item given on the command line into the eFuse: the node ID, or the USB
// vendor, product or device release number. Only what the eFuse does not hold yet is written.
#ifndef PATCH_EFUSE_EFUSE_ITEM_WRITER_H
#define PATCH_EFUSE_EFUSE_ITEM_WRITER_H

#include <array>
#include <cstdint>

#include "patch/base/io_request.h"

enum class EfuseOtpItem : uint8_t { kNodeId, kVid, kPid, kBcdDevice };

// 0, 255 (refused before anything was written) or a PgResult code. A node ID written is kept
// in EfuseTable::NodeId with NodeIdWritten set.
uint32_t WriteOtpData2EFuse(IoRequest* context, Adapter* adapter, EfuseOtpItem item);

// Checks the value the command line gives for `item` without writing: 0, or 255 with the
// refusal reported. Lets a command that writes two items refuse both before burning one.
uint32_t CheckOtpItemValue(IoRequest* context, Adapter* adapter, EfuseOtpItem item);

// The node ID bytes the main area holds (node-ID PLA records; a later record wins), with
// which of the six are held at all. 0, or the code of a failed read (`id` then means nothing).
struct EfuseNodeId {
  std::array<uint8_t, 6> bytes{};
  std::array<bool, 6> held{};
};
[[nodiscard]] uint32_t ReadEfuseNodeId(IoRequest* context, Adapter* adapter, EfuseNodeId& id);

#endif  // PATCH_EFUSE_EFUSE_ITEM_WRITER_H
