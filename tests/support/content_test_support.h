// Test helper: autoload content in memory, laid out record by record, read through a
// reader that remembers how far it read and can fail at chosen positions.
#ifndef TESTS_SUPPORT_CONTENT_TEST_SUPPORT_H
#define TESTS_SUPPORT_CONTENT_TEST_SUPPORT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <vector>

#include "patch/autoload/content_walk.h"
#include "patch/autoload/record_layout.h"

class ContentImage {
 public:
  // `size` bytes of 0xFF; records are laid out from `first` on.
  ContentImage(size_t size, uint32_t first) : bytes_(size, 0xFF), cursor_(first) {}

  // Lays `bytes` out at the cursor; returns where they went.
  uint32_t Put(std::span<const uint8_t> bytes) {
    uint32_t at = cursor_;
    for (uint8_t b : bytes) {
      bytes_.at(cursor_++) = b;
    }
    return at;
  }
  uint32_t Put(std::initializer_list<uint8_t> bytes) {
    return Put(std::span(bytes.begin(), bytes.size()));
  }
  uint32_t Put(const EncodedRecord& record) { return Put(record.View()); }
  uint32_t Put(const std::optional<EncodedRecord>& record) {
    if (!record) {
      throw std::invalid_argument("record refused by its encoder");
    }
    return Put(*record);
  }
  // `count` copies of `value` at the cursor.
  uint32_t Fill(uint8_t value, size_t count) { return Put(std::vector<uint8_t>(count, value)); }

  void MoveTo(uint32_t position) { cursor_ = position; }
  uint32_t Cursor() const { return cursor_; }
  void FailAt(uint32_t position) { failing_.insert(position); }
  std::vector<uint8_t>& Bytes() { return bytes_; }

  // False at a failing position and beyond the image.
  bool Read(uint32_t position, uint8_t& value) {
    furthest_ = std::max<int64_t>(furthest_, position);
    ++reads_;
    if (failing_.count(position) != 0 || position >= bytes_.size()) {
      return false;
    }
    value = bytes_[position];
    return true;
  }
  ContentByteReader Reader() {
    return [this](uint32_t position, uint8_t& value) { return Read(position, value); };
  }
  // The furthest position asked for (-1 before any read) and the number of reads.
  int64_t Furthest() const { return furthest_; }
  size_t Reads() const { return reads_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t cursor_;
  std::set<uint32_t> failing_;
  int64_t furthest_ = -1;
  size_t reads_ = 0;
};

#endif  // TESTS_SUPPORT_CONTENT_TEST_SUPPORT_H
