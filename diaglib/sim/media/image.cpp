/*
 * Manages the bytes of one image, held either in a heap vector or in a shared file mapping. data_
 * and size_ describe them in both cases, and mapped_ decides how Release gives them back. Moving
 * hands over ownership and leaves the source empty, so a mapping is released once.
 */
#include "diaglib/sim/media/image.h"

#include "diaglib/sim/media/host_files.h"

namespace kvsim {

Image::Image(Image&& other) noexcept {
  *this = std::move(other);
}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    // Gives up the current bytes first; overwriting data_ would leak an existing mapping.
    Release();
    mapped_ = other.mapped_;
    size_ = other.size_;
    memory_ = std::move(other.memory_);
    data_ = mapped_ ? other.data_ : (memory_.empty() ? nullptr : memory_.data());
    other.data_ = nullptr;
    other.size_ = 0;
    other.mapped_ = false;
    other.memory_.clear();
  }
  return *this;
}

Image::~Image() {
  Release();
}

void Image::Release() {
  if (mapped_ && data_ != nullptr) {
    UnmapSharedFile(data_, size_);
  }
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
  memory_.clear();
}

Image Image::InMemory(std::vector<uint8_t> content) {
  Image image;
  image.memory_ = std::move(content);
  image.size_ = image.memory_.size();
  // Empty content gets a null data_, so valid() is false for it.
  image.data_ = image.memory_.empty() ? nullptr : image.memory_.data();
  return image;
}

Image Image::MapFile(const std::string& path, size_t size, std::string* error) {
  Image image;
  image.data_ = MapSharedFile(path, size, error);
  // After a failure size_ stays 0 and mapped_ false, so there is nothing to unmap.
  if (image.data_ != nullptr) {
    image.size_ = size;
    image.mapped_ = true;
  }
  return image;
}

bool Image::WriteFile(const std::string& path, std::span<const uint8_t> content,
                      std::string* error) {
  return WriteWholeFile(path, content, error);
}

}  // namespace kvsim
