/*
 * Supplies the constant rows of the DASH flash items, in the order of FlashItemIndex.
 */
#include "patch/base/flash_items.h"

namespace {

// Each keyword length leaves out the terminating null: NODEID has 6.
constexpr std::array<FlashItemRow, kFlashItemCount> kRows{{
    {"NODEID", 6, 2},
    {"STARTID", 7, 0},
    {"ENDID", 5, 0},
    {"VID", 3, 3},
    {"PID", 3, 4},
    {"PRODUCT", 7, 5},
    {"FIRMWARE_VERSION", 16, 1},
    {"VERSION_INFO", 12, 0},
}};

}  // namespace

const std::array<FlashItemRow, kFlashItemCount>& FlashItemRows() {
  return kRows;
}
