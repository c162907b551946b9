/* A C program that links libkvldiag.so at load time, as patch64 does, and uses the default
 * station the library creates in an empty directory: list, open, identify, close. */
#define _XOPEN_SOURCE 700
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kvldiag.h"

/* Callback for nftw. remove deletes files and empty directories alike, and a non-zero result ends
   the walk. */
static int Remove(const char* path, const struct stat* st, int flag, struct FTW* ftw) {
  (void)st;
  (void)flag;
  (void)ftw;
  return remove(path);
}

/* Hands the result back so that calls can be chained with && and ||: the chain stops at the first
   failure, and only that one is printed. */
static int Check(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "c_client_check: %s\n", what);
  }
  return ok;
}

static int Run(void) {
  /* Static because the table takes 128 * 1024 = 131072 bytes, a lot for a stack. */
  static KvlDeviceEntry table[KVL_MAX_DEVICES];
  static KvlRegRequest request;
  uint32_t count = 0;
  struct stat st;
  uint16_t tcr;
  if (!Check(API_GetIODeviceObject(table, &count) && count == 1, "one adapter listed")) {
    return 0;
  }
  table[0].Handle = API_Open(table[0].DevicePath);
  if (!Check(table[0].Handle != KVL_INVALID_HANDLE, "open") ||
      !Check(API_GetAdapterInfo(&table[0]) != 0, "adapter info") ||
      !Check(API_EnableKVNDiag(&table[0]) != 0, "diagnostic mode")) {
    return 0;
  }
  /* Also leaves ByteEnable at 0, as reads require. */
  memset(&request, 0, sizeof request);
  request.Address = 0xE610;
  request.Length = 4;
  request.Space = KVL_SPACE_PLA;
  if (!Check(API_DirectReadRegister(&table[0], &request) != 0, "TCR read")) {
    return 0;
  }
  /* Takes the upper half of the dword, bytes 2 and 3 with the low byte first: 10 5C gives 0x5C10. */
  tcr = (uint16_t)(request.Data[2] | request.Data[3] << 8);
  return Check(tcr == 0x5C10, "the default adapter is a KVL3330vA of IC code 7") &&
         Check(API_DisableKVNDiag(&table[0]) != 0, "leave diagnostic mode") &&
         Check(API_Close(table[0].Handle) != 0, "close") &&
         Check(stat("sim/station.json", &st) == 0, "default station in ./sim");
}

int main(void) {
  char dir[] = "/tmp/kvldiag-c-XXXXXX";
  int ok;
  if (mkdtemp(dir) == NULL || chdir(dir) != 0) {
    perror("c_client_check");
    return 1;
  }
  /* Must come before the first library call, because the station is chosen on first use and a
     named one would be taken instead of ./sim. */
  unsetenv("KVL_SIM");
  ok = Run();
  /* Leaves the directory before deleting it. */
  if (chdir("/") == 0) {
    /* FTW_DEPTH visits the contents before their directory, so each directory is empty when Remove
       gets to it; FTW_PHYS keeps the walk from following symbolic links. */
    nftw(dir, Remove, 16, FTW_DEPTH | FTW_PHYS);
  }
  return ok ? 0 : 1;
}
