/*
 * Returns a closure over the context and adapter pointers, which must outlive it; the shadow is
 * consulted afresh at each call.
 */
#include "patch/efuse/efuse_device_reader.h"

#include "patch/efuse/efuse_access.h"

EfuseByteReader EfuseDeviceReader(IoRequest* context, Adapter* adapter) {
  return [context, adapter](uint16_t position, uint8_t& value) {
    const EfuseContentShadow& shadow = context->Efuse.ContentShadow;
    if (shadow.Holds(adapter, position)) {
      value = shadow.value[position];
      return 0u;
    }
    return EFuseRead(context, adapter, position, value);
  };
}
