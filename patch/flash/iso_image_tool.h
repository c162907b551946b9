// Building the installer image: the outside ISO 9660 builder "mkisofs" (Debian package
// genisoimage) makes <name>.iso from the directory <name>, with Joliet and Rock Ridge names.
#ifndef PATCH_FLASH_ISO_IMAGE_TOOL_H
#define PATCH_FLASH_ISO_IMAGE_TOOL_H

#include <string>
#include <vector>

#include "patch/base/io_request.h"

inline constexpr const char* kImageToolProgram = "mkisofs";
inline constexpr const char* kImageToolPackage = "genisoimage";

// The builder's arguments for `name`, one entry each: a name with blanks, quotes or shell
// characters stays one argument, and a name starting with '-' is passed as a path so the
// builder never takes it for an option.
std::vector<std::string> ImageToolArguments(const std::string& name);

// Runs the builder for `name` and waits for it; <name>.iso is replaced only by a whole image.
// A builder that cannot be started is reported with the package to install. True when the new
// image is in place.
bool RunImageTool(const IoRequest* context, const std::string& name);

// /mkiso: builds <name>.iso; true when the image file exists afterwards.
bool MakeIsoFile(IoRequest* context);

// Builds <name>.iso for /wr unless another adapter's job already did: jobs running in parallel
// build one image after the other, never two at once.
void BuildImageOnce(const IoRequest* context, const std::string& name);

#endif  // PATCH_FLASH_ISO_IMAGE_TOOL_H
