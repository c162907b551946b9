/* The diagnostic library's C interface: the 16 operations patch64 uses to reach the
 * adapters, the 1024-byte device entry and the 4102-byte register request.
 * Every operation returns non-zero for success unless its comment says otherwise. */
#ifndef KVLDIAG_H
#define KVLDIAG_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Calling convention of the operations. The 64-bit Windows and Linux ABIs have one each; the
 * 32-bit Windows library uses the C convention (__cdecl: the caller removes the arguments) and
 * exports undecorated names. */
#if defined(_WIN32) && !defined(_WIN64)
#define KVLDIAG_CALL __cdecl
#else
#define KVLDIAG_CALL
#endif

#define KVL_MAX_DEVICES 128
#define KVL_DEVICE_ENTRY_SIZE 1024
#define KVL_DEVICE_PATH_CHARS 200
#define KVL_DESCRIPTION_CHARS 200
#define KVL_REG_DATA_SIZE 4096
#define KVL_INVALID_HANDLE UINT64_MAX
#define KVL_DEVICE_KIND_NIC 2 /* a USB network device this tool can use */
#define KVL_SPACE_USB 0
#define KVL_SPACE_PLA 1
#define KVL_DASH_DIRECT_TAG 0x3320 /* first word of a 3480-family direct request */
#define KVL_EXT_DBG_HARD_RESET 4   /* API_UsbExtDbgFlag: request a USB hard reset */
/* The library's part of a listed device entry holds, from this offset within LibraryPrivate,
 * the adapter's PnP device instance ID: NUL-terminated UTF-16 text of at most
 * KVL_INSTANCE_ID_CHARS - 1 characters. The device console tool names the adapter by it. */
#define KVL_INSTANCE_ID_OFFSET 8
#define KVL_INSTANCE_ID_CHARS 196

/* One adapter as the library describes it. Wide texts are UTF-16, as the library's
 * Windows peers write them. Little-endian. */
typedef struct KvlDeviceEntry {
  uint64_t Handle;                            /*   0: written by the caller after API_Open */
  uint16_t DevicePath[KVL_DEVICE_PATH_CHARS]; /*   8 */
  uint16_t DeviceKind;                        /* 408 */
  char Description[KVL_DESCRIPTION_CHARS];    /* 410 */
  uint8_t MacAddress[6];                      /* 610 */
  uint16_t UsbVendorId;                       /* 616 */
  uint16_t Reserved;                          /* 618 */
  uint16_t PortNo;                            /* 620 */
  uint16_t HubNo;                             /* 622 */
  uint8_t LibraryPrivate[400];                /* 624: the library's own */
} KvlDeviceEntry;

/* One register transfer. For the 3480 family's direct requests Address holds
 * KVL_DASH_DIRECT_TAG and bytes 4-5 (ByteEnable, Space) the 16-bit register index. */
typedef struct KvlRegRequest {
  uint16_t Address;                /* 0 */
  uint16_t Length;                 /* 2 */
  uint8_t ByteEnable;              /* 4: first dword in bits 0-3, last in bits 4-7; 0 on reads */
  uint8_t Space;                   /* 5: KVL_SPACE_PLA or KVL_SPACE_USB */
  uint8_t Data[KVL_REG_DATA_SIZE]; /* 6 */
} KvlRegRequest;

#if defined(__cplusplus)
static_assert(sizeof(KvlDeviceEntry) == KVL_DEVICE_ENTRY_SIZE, "device entry is 1024 bytes");
static_assert(offsetof(KvlDeviceEntry, DeviceKind) == 408, "device entry layout");
static_assert(offsetof(KvlDeviceEntry, Description) == 410, "device entry layout");
static_assert(offsetof(KvlDeviceEntry, MacAddress) == 610, "device entry layout");
static_assert(offsetof(KvlDeviceEntry, UsbVendorId) == 616, "device entry layout");
static_assert(offsetof(KvlDeviceEntry, PortNo) == 620, "device entry layout");
static_assert(offsetof(KvlDeviceEntry, HubNo) == 622, "device entry layout");
static_assert(sizeof(KvlRegRequest) == 4102, "register request is 4102 bytes");
static_assert(KVL_INSTANCE_ID_OFFSET + 2 * KVL_INSTANCE_ID_CHARS <= 400,
              "instance ID fits the library's part");
#else
_Static_assert(sizeof(KvlDeviceEntry) == KVL_DEVICE_ENTRY_SIZE, "device entry is 1024 bytes");
_Static_assert(sizeof(KvlRegRequest) == 4102, "register request is 4102 bytes");
#endif

/* Fills up to KVL_MAX_DEVICES entries and *count. */
uint32_t KVLDIAG_CALL API_GetIODeviceObject(KvlDeviceEntry* table, uint32_t* count);
/* Returns the handle, or KVL_INVALID_HANDLE on failure. */
uint64_t KVLDIAG_CALL API_Open(const uint16_t* devicePath);
uint32_t KVLDIAG_CALL API_GetAdapterInfo(KvlDeviceEntry* device);
uint32_t KVLDIAG_CALL API_EnableKVNDiag(KvlDeviceEntry* device);
uint32_t KVLDIAG_CALL API_DisableKVNDiag(KvlDeviceEntry* device);
uint32_t KVLDIAG_CALL API_Close(uint64_t handle);
uint32_t KVLDIAG_CALL API_ReadbcdDevice(KvlDeviceEntry* device, uint32_t* value);
uint32_t KVLDIAG_CALL API_ReadDriverVer(KvlDeviceEntry* device, uint32_t* value,
                                        uint32_t osVersion);
/* Return value is the transfer status; read data lands in request->Data. */
uint32_t KVLDIAG_CALL API_DirectReadRegister(KvlDeviceEntry* device, KvlRegRequest* request);
uint32_t KVLDIAG_CALL API_DirectWriteRegister(KvlDeviceEntry* device, KvlRegRequest* request);
uint32_t KVLDIAG_CALL API_IsLink(KvlDeviceEntry* device);
uint32_t KVLDIAG_CALL API_Usb_EnterPGMode(KvlDeviceEntry* device);
uint32_t KVLDIAG_CALL API_Usb_LeavePGMode(KvlDeviceEntry* device);
uint32_t KVLDIAG_CALL API_PHYAccessStart(KvlDeviceEntry* device);
uint32_t KVLDIAG_CALL API_PHYAccessEnd(KvlDeviceEntry* device);
uint32_t KVLDIAG_CALL API_UsbExtDbgFlag(KvlDeviceEntry* device, uint32_t flag);

#ifdef __cplusplus
}
#endif

#endif /* KVLDIAG_H */
