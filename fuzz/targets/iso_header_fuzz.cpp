// The ISO file a flash write takes: its header fields and the image cut into the units that
// are written, read back byte for byte in block and in sector mode. The input is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/targets/chip_context.h"
#include "fuzz/targets/fuzz_support.h"
#include "patch/flash/flash_image.h"
#include "patch/flash/flash_image_file.h"

namespace {

// The image as it must read: the header, then the file.
std::vector<uint8_t> ExpectedImage(const ImageHeader& header, const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(header.begin(), header.end());
  image.insert(image.end(), data, data + size);
  return image;
}

void ReadUnits(const ImageFile& image, const std::vector<uint8_t>& expected, bool blockMode) {
  uint32_t next = 0;
  std::vector<uint8_t> bytes;
  for (const ImageUnit& unit : ImageUnits(image.ImageBytes(), blockMode)) {
    fuzz::Require(unit.offset == next && unit.length <= expected.size() - unit.offset,
                  "the units follow each other without a gap, inside the image");
    bytes.assign(unit.length, 0);
    fuzz::Require(ReadImageBytes(image.file.get(), image.header, unit.offset, bytes),
                  "every unit of the image reads");
    fuzz::Require(std::equal(bytes.begin(), bytes.end(), expected.begin() + unit.offset),
                  "a unit holds the header and the file as they are");
    next += unit.length;
  }
  fuzz::Require(next == image.ImageBytes(), "the units cover the image");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::ScratchFile file("image.iso");
  IoRequest& context = fuzz::RunContext();
  InitIoRequest(context, nullptr);
  const std::string path = file.Write(data, size).string();
  context.Flash.FlashFileName = path.c_str();
  context.Flash.FlashDetected = 1;
  ImageFile image;
  fuzz::Require(OpenImageFile(&context, &context.Adapters[0], false, image) == 0,
                "an ISO file of any content opens");
  fuzz::Require(image.fileBytes == size, "the file's size is its size");
  for (size_t i = 8; i < kImageHeaderBytes; ++i) {
    fuzz::Require(image.header[i] == 0xFF, "the header is 0xFF after its two fields");
  }
  const std::vector<uint8_t> expected = ExpectedImage(image.header, data, size);
  ReadUnits(image, expected, true);
  ReadUnits(image, expected, false);
  return 0;
}
