// A raw storage image: an EEPROM, eFuse array, flash or DASH item store. On disk it is a file
// mapped shared, so every change reaches the file the moment the emulated chip makes it; a
// station built in memory keeps its images on the heap.
#ifndef KVSIM_MEDIA_IMAGE_H
#define KVSIM_MEDIA_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kvsim {

class Image {
 public:
  Image() = default;
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  static Image InMemory(std::vector<uint8_t> content);

  // Maps `path`, which must hold exactly `size` bytes. On failure the image is empty and
  // `error` tells what is wrong with the file.
  static Image MapFile(const std::string& path, size_t size, std::string* error);

  // Creates or replaces `path` with `content`, synced to disk.
  static bool WriteFile(const std::string& path, std::span<const uint8_t> content,
                        std::string* error);

  bool valid() const { return data_ != nullptr; }
  size_t size() const { return size_; }
  std::span<uint8_t> bytes() { return {data_, size_}; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

 private:
  void Release();

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
  std::vector<uint8_t> memory_;
};

}  // namespace kvsim

#endif  // KVSIM_MEDIA_IMAGE_H
