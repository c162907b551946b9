/*
 * Supplies the fixed definitions of the eFuse patch entries as one compile-time array, reached by
 * a single lookup or as a whole view. A row pairs a kind of write with an address and, where
 * length is above zero, with that many leading bytes of value; the rest of the eight bytes are
 * zero. A length of zero leaves the data to come from elsewhere, so it does not mark an idle
 * entry: kNever does. Rows of kind kRaw pick their bytes through sequence, and in the other rows
 * that field is a filler. Nothing here changes at run time, so readers need no set-up call or
 * locking.
 */
#include "patch/efuse/efuse_patch_entries.h"

namespace {

// One row per entry, in index order; the index is the entry's identity and its write order.
// GPHY and UPHY 3.0 values are stored low byte first.
// clang-format off
constexpr std::array<PatchEntryDef, kEfusePatchEntries> kPatchEntries = {{
    {0, PatchWrite::kPla, 0xDC26, 1, {0x01}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {1, PatchWrite::kUsb, 0xD41A, 1, {0x36}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {2, PatchWrite::kUsb, 0xC8FA, 2, {0x02, 0x00}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {3, PatchWrite::kUsb, 0xCC24, 1, {0x20}, PatchSequence::kCdRom, PatchVariant::kTypeCAddress},
    {4, PatchWrite::kUphy30, 0x0030, 2, {0x34, 0x49}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {5, PatchWrite::kUsb, 0xB466, 1, {0x01}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {6, PatchWrite::kUsb, 0xCFC0, 2, {0x00, 0x00}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {7, PatchWrite::kUsb, 0xCFF4, 4, {0xA0, 0x00, 0x10, 0x01}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {8, PatchWrite::kGphy, 0xBC06, 2, {0xD0, 0x01}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {9, PatchWrite::kUsb, 0xD41A, 1, {0x32}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {10, PatchWrite::kUsb, 0xC0BC, 1, {0x06}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {11, PatchWrite::kPla, 0xDD92, 1, {0x02}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {12, PatchWrite::kPla, 0xCD00, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {13, PatchWrite::kRaw, 0x0000, 0, {}, PatchSequence::kForceSuperSpeed, PatchVariant::kSuperSpeedByChip},
    {14, PatchWrite::kUsb, 0xD81A, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {15, PatchWrite::kUsb, 0xB464, 1, {0x01}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {16, PatchWrite::kGphy, 0xA400, 2, {0x00, 0x18}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {17, PatchWrite::kNever, 0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {18, PatchWrite::kNever, 0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {19, PatchWrite::kNever, 0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {20, PatchWrite::kNever, 0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {21, PatchWrite::kUsb, 0xF800, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {22, PatchWrite::kUsb, 0xF820, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {23, PatchWrite::kUsb, 0xF840, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {24, PatchWrite::kNever, 0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {25, PatchWrite::kPla, 0xEA08, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {26, PatchWrite::kUsb, 0xFC26, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {27, PatchWrite::kUsb, 0xFC38, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {28, PatchWrite::kUsb, 0xB460, 1, {0x00}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {29, PatchWrite::kRaw, 0x0000, 0, {}, PatchSequence::kSelfPowerEnable, PatchVariant::kPlain},
    {30, PatchWrite::kNever, 0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {31, PatchWrite::kRaw, 0x0000, 0, {}, PatchSequence::kSelfPowerDisable, PatchVariant::kPlain},
    {32, PatchWrite::kUsb, 0xC0C3, 1, {0x00}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {33, PatchWrite::kUsb, 0xB46C, 1, {0x00}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {34, PatchWrite::kNever, 0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {35, PatchWrite::kUphy30, 0x0022, 2, {0x37, 0x08}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {36, PatchWrite::kUsb, 0xD823, 1, {0x99}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {37, PatchWrite::kUsb, 0xCFCC, 2, {0xA9, 0x45}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {38, PatchWrite::kUsb, 0xD26C, 2, {0x10, 0x03}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {39, PatchWrite::kUsb, 0xC0C9, 1, {0x00}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {40, PatchWrite::kUsb, 0xB800, 1, {0x00}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {41, PatchWrite::kUsb, 0xC0B6, 3, {0x0C, 0x00, 0x01}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {42, PatchWrite::kUsb, 0xC0BC, 1, {0x06}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {43, PatchWrite::kNever, 0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {44, PatchWrite::kUsb, 0xD827, 1, {0x00}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {45, PatchWrite::kRaw, 0x0000, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {46, PatchWrite::kNever, 0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {47, PatchWrite::kNever, 0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {48, PatchWrite::kUphy30, 0x0007, 2, {0x60, 0x16}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {49, PatchWrite::kUsb, 0xB41E, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {50, PatchWrite::kUsb, 0xFC27, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {51, PatchWrite::kUsb, 0xF800, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {52, PatchWrite::kPla, 0xEA08, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {53, PatchWrite::kUsb, 0xFC38, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {54, PatchWrite::kPla, 0xF800, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {55, PatchWrite::kPla, 0xF820, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {56, PatchWrite::kPla, 0xFC27, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {57, PatchWrite::kPla, 0xE424, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {58, PatchWrite::kUsb, 0xC4E0, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {59, PatchWrite::kPla, 0xEA08, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {60, PatchWrite::kPla, 0xEA08, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {61, PatchWrite::kUsb, 0xCFCD, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {62, PatchWrite::kUsb, 0xCFEF, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
    {63, PatchWrite::kUsb, 0xC09E, 0, {}, PatchSequence::kCdRom, PatchVariant::kPlain},
}};
// clang-format on

}  // namespace

// Finds the row by position and does not look at its index field, so a row must stay at the
// position its number gives; inserting or removing one in the middle would shift the entries after
// it. at() throws std::out_of_range for an index past the end instead of reading outside the
// array. A kNever row is returned like the others, so the caller has to check write. PatchEntry(4)
// gives the UPHY 3.0 row for 0x0030 with bytes 0x34, 0x49, which PatchEntryWord joins to 0x4934.
// The reference points into static storage and stays valid for the whole run.
const PatchEntryDef& PatchEntry(uint32_t index) {
  return kPatchEntries.at(index);
}

// Gives a view of the array, not a copy, in index order and with the kNever rows included, so a
// loop over it has to skip those itself. Indexing the span does not promise the range check
// PatchEntry makes. An address does not identify an entry: 1 and 9 both write USB 0xD41A, with
// 0x36 and 0x32, and 25, 52, 59 and 60 all name PLA 0xEA08. A search by address can therefore meet
// several rows, and their order can decide which value stands last.
std::span<const PatchEntryDef> PatchEntryTable() {
  return kPatchEntries;
}
