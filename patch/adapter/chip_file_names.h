// The per-chip file names (CFG, backup, map, text and bin files of the chosen medium), the
// node-ID files of the medium and the chip line that names the chip to the operator.
#ifndef PATCH_ADAPTER_CHIP_FILE_NAMES_H
#define PATCH_ADAPTER_CHIP_FILE_NAMES_H

#include <cstdint>
#include <span>

#include "patch/base/code_set.h"
#include "patch/base/io_request.h"

// The part of a chip's file names between the medium prefix and the extension.
enum ChipStem : uint8_t {
  STEM_3310B,
  STEM_3320BPU,
  STEM_3320B,
  STEM_3330vA,
  STEM_3340vA,
  STEM_3330vB,
  STEM_3340vB,
  STEM_3330vC,
  STEM_3330BvA,
  STEM_3380vA,
  STEM_3340BvB,
  STEM_3330BvB,
  STEM_3480EPU,
  STEM_J2500U,
  STEM_3360AG,
  STEM_3360,
  STEM_COUNT,
};

struct ChipNameRow {
  uint32_t families;
  CodeSet icCodes;
  CodeSet products;
  ChipStem stem;
  const char* chipLine;
  bool allFlashNames;  // the flash medium gets all five names, not only the bin file
};

std::span<const ChipNameRow> ChipNameRows();

// The first row that fits the chip in `context`, or null (no file names, no chip line).
const ChipNameRow* FindChipNameRow(const IoRequest& context);

// Text of a stem ("3320BPU").
const char* ChipStemText(ChipStem stem);

// No chip file names and no node-ID file names.
void ClearChipFileNames(IoRequest& context);

// Sets the file names of the chip and medium (none where the chip has no row), the
// node-ID file names of the medium, prints the chip line and, with /cfgname, the CFG
// file name.
void SetChipFileNames(IoRequest* context);

#endif  // PATCH_ADAPTER_CHIP_FILE_NAMES_H
