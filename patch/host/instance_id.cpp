/*
 * Decodes the instance ID in the device record from UTF-16 to UTF-8, ending at the first zero unit
 * or the field's end.
 */
#include "patch/host/instance_id.h"

#include <cstdint>

#include "platform/utf16.h"

std::string AdapterInstanceId(const KvlDeviceEntry& device) {
  const uint8_t* field = device.LibraryPrivate + KVL_INSTANCE_ID_OFFSET;
  // Joins the bytes low one first: 0x41 0x00 gives 0x0041.
  const auto unit = [field](size_t i) {
    return static_cast<char16_t>(field[2 * i] | field[2 * i + 1] << 8);
  };
  size_t units = 0;
  while (units < KVL_INSTANCE_ID_CHARS && unit(units) != 0) {
    ++units;
  }
  std::string id;
  platform::AppendUtf16AsUtf8(id, units, unit);
  return id;
}
