#include "patch/eeprom/post_erase_reload.h"

#include "patch/run/print.h"

// The reload reads the node ID out of the eFuse items, which arrive with the EEPROM flow; until
// then the restart that follows brings the chip's own node ID back.
void Update_MAC_NODEID_EFUSE(IoRequest* context, Adapter* adapter) {
  Report(context, DBG_TRACE, 0, "#%d Update_MAC_NODEID_EFUSE: not built yet\n", adapter->NicIndex);
}
