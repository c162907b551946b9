// The ISO file a flash command works with: opened by its name or with ".iso" added, its size,
// and the image header taken from it.
#ifndef PATCH_FLASH_FLASH_IMAGE_FILE_H
#define PATCH_FLASH_FLASH_IMAGE_FILE_H

#include <cstdint>
#include <cstdio>
#include <memory>

#include "patch/base/io_request.h"
#include "patch/flash/flash_image.h"

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct ImageFile {
  FilePtr file;
  uint32_t fileBytes = 0;
  ImageHeader header{};

  uint32_t ImageBytes() const { return fileBytes + kImageHeaderBytes; }
};

// Opens the image of the command (FlashFileName), building it first for /wr when neither the
// name nor "<name>.iso" exists (`mayBuild`), checks that a flash was identified and reads the
// header fields. 0 or the failure code, reported.
uint32_t OpenImageFile(IoRequest* context, Adapter* adapter, bool mayBuild, ImageFile& image);

#endif  // PATCH_FLASH_FLASH_IMAGE_FILE_H
