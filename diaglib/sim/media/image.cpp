#include "diaglib/sim/media/image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kvsim {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

Image::Image(Image&& other) noexcept {
  *this = std::move(other);
}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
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
    ::munmap(data_, size_);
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
  image.data_ = image.memory_.empty() ? nullptr : image.memory_.data();
  return image;
}

Image Image::MapFile(const std::string& path, size_t size, std::string* error) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) {
    *error = SystemError("cannot open the image");
    return {};
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    *error = SystemError("cannot read the image's size");
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    return {};
  }
  if (static_cast<size_t>(st.st_size) != size) {
    *error = "the image holds " + std::to_string(st.st_size) + " bytes, the chip needs " +
             std::to_string(size);
    return {};
  }
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (data == MAP_FAILED) {
    *error = SystemError("cannot map the image");
    return {};
  }
  Image image;
  image.data_ = static_cast<uint8_t*>(data);
  image.size_ = size;
  image.mapped_ = true;
  return image;
}

bool Image::WriteFile(const std::string& path, std::span<const uint8_t> content,
                      std::string* error) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    *error = SystemError("cannot create the image");
    return false;
  }
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      *error = SystemError("cannot write the image");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd.get()) != 0) {
    *error = SystemError("cannot sync the image");
    return false;
  }
  return true;
}

}  // namespace kvsim
