/*
 * Reads the installed driver's version and hands it to ApplyDriverVersion; a failed read returns
 * before the context is changed.
 */
#include "patch/adapter/driver_version.h"

#include "kvldiag.h"
#include "patch/adapter/driver_version_rule.h"
#include "patch/base/result_codes.h"

uint32_t CheckDriverVersion(IoRequest* context, Adapter* adapter, uint32_t os) {
  uint32_t version = 0;
  if (API_ReadDriverVer(&adapter->Device, &version, os) == 0) {
    return E_PG_API_DRIVERVER;
  }
  return ApplyDriverVersion(context, adapter, os, version);
}
