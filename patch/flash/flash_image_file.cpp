/*
 * Finds, opens and measures the ISO file for a flash command and takes the image header from it.
 * OpenImageFile has OpenByName look for the file and, where the caller allows it, have it
 * generated. It then measures the file, checks that a flash was detected and reads two four-byte
 * fields for BuildImageHeader. The image is complete only when the result is 0; after a failure it
 * may already hold an open file.
 */
#include "patch/flash/flash_image_file.h"

#include <array>
#include <filesystem>
#include <string>

#include "patch/base/print.h"
#include "patch/base/result_codes.h"
#include "patch/flash/iso_image_tool.h"

namespace {

// ISO files larger than this cannot fit any flash of the table.
constexpr uintmax_t kLargestImageFile = 0x7FFFFFFF;

// The error_code overload makes a missing or unreadable path answer false instead of throwing, and
// a directory is refused before fopen sees it.
FilePtr OpenExisting(const std::string& name) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) {
    return nullptr;
  }
  return FilePtr(std::fopen(name.c_str(), "rb"));
}

FilePtr OpenByName(IoRequest* context, Adapter* adapter, bool mayBuild, uint32_t& code) {
  const std::string name =
      context->Flash.FlashFileName != nullptr ? context->Flash.FlashFileName : "";
  const uint32_t nic = adapter->NicIndex;
  if (FilePtr file = OpenExisting(name)) {
    return file;
  }
  if (FilePtr file = OpenExisting(name + ".iso")) {
    return file;
  }
  // Set before the build is tried, so a build that leaves no file returns this code too.
  code = E_PG_FILE_NOT_FOUND;
  if (!mayBuild) {
    Report(context, DBG_INFO, kColorRed, "#%d Open file %s.iso Failed !!!\n", nic, name.c_str());
    return nullptr;
  }
  ConsolePrint(context, DBG_INFO, 0, "#%d Open file %s.iso Failed !!!\n", nic, name.c_str());
  ConsolePrint(context, DBG_INFO, 0, "#%d Prepare to generate %s.iso ...\n", nic, name.c_str());
  BuildImageOnce(context, name);
  // The file itself decides whether the build worked; only the name with .iso is tried again.
  FilePtr file = OpenExisting(name + ".iso");
  if (!file) {
    Report(context, DBG_INFO, kColorRed, "#%d Please check driver package is exist !!!\n", nic);
  }
  return file;
}

// A field past the end of a short file reads as zero bytes; only a failing read fails.
bool ReadField(std::FILE* file, std::array<uint8_t, 4>& field) {
  field.fill(0);
  std::fread(field.data(), 1, field.size(), file);
  return std::ferror(file) == 0;
}

}  // namespace

uint32_t OpenImageFile(IoRequest* context, Adapter* adapter, bool mayBuild, ImageFile& image) {
  const uint32_t nic = adapter->NicIndex;
  uint32_t code = 0;
  image.file = OpenByName(context, adapter, mayBuild, code);
  if (!image.file) {
    return code;
  }
  if (std::fseek(image.file.get(), 0, SEEK_END) != 0) {
    Report(context, DBG_INFO, 0, "#%d SetFilePointer Failed\n", nic);
    return E_PG_FILE_OPEN_ERROR;
  }
  const long size = std::ftell(image.file.get());
  // The limit also keeps ImageBytes() within 32 bits: 0x7FFFFFFF plus the 4096 header bytes is
  // 0x80000FFF.
  if (size < 0 || static_cast<uintmax_t>(size) > kLargestImageFile) {
    Report(context, DBG_INFO, 0, "#%d SetFilePointer Failed\n", nic);
    return E_PG_FILE_OPEN_ERROR;
  }
  image.fileBytes = static_cast<uint32_t>(size);
  Report(context, DBG_INFO, 0, "#%d FileSize = %dKBytes\n", nic, image.fileBytes / 1024);
  // Checked after the file, so a missing file is reported ahead of a missing flash.
  if (context->Flash.FlashDetected == 0) {
    Report(context, DBG_INFO, kColorRed, "#%d Flash does not exist !!!\n", nic);
    return E_PG_FLASH_NOT_SUPPORT;
  }
  std::array<uint8_t, 4> volumeSize{};
  std::array<uint8_t, 4> rootLength{};
  // Seeking past the end of a short file normally succeeds, and ReadField then yields zeros.
  if (std::fseek(image.file.get(), kIsoVolumeSizeOffset, SEEK_SET) != 0) {
    Report(context, DBG_INFO, 0, "#%d SetFilePointer Failed\n", nic);
    return E_PG_FILE_OPEN_ERROR;
  }
  if (!ReadField(image.file.get(), volumeSize)) {
    Report(context, DBG_INFO, 0, "#%d Read VolumeSize Failed\n", nic);
    return E_PG_FILE_OPEN_ERROR;
  }
  if (std::fseek(image.file.get(), kIsoRootLengthOffset, SEEK_SET) != 0) {
    Report(context, DBG_INFO, 0, "#%d SetFilePointer Failed\n", nic);
    return E_PG_FILE_OPEN_ERROR;
  }
  if (!ReadField(image.file.get(), rootLength)) {
    Report(context, DBG_INFO, 0, "#%d Read SectorSize Failed\n", nic);
    return E_PG_FILE_OPEN_ERROR;
  }
  image.header = BuildImageHeader(volumeSize, rootLength);
  return 0;
}
