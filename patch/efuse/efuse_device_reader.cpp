#include "patch/efuse/efuse_device_reader.h"

#include "patch/run/result_codes.h"

EfuseByteReader EfuseDeviceReader(IoRequest* context, Adapter* adapter) {
  // The byte read of the device layer is not linked in yet; it plugs in here as
  //   return [=](uint16_t p, uint8_t& v) { return EFuseRead(context, adapter, p, v); };
  // Until then every read fails: a seek ends at once and answers EfuseTotalSize, which
  // every caller treats as full, so nothing is written on its word.
  static_cast<void>(context);
  static_cast<void>(adapter);
  return [](uint16_t, uint8_t&) -> uint32_t { return E_PG_EFUSE_READ_FAIL; };
}
