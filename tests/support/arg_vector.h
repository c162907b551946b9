// Test helper: a writable argument vector, as the option parser gets it.
#ifndef TESTS_SUPPORT_ARG_VECTOR_H
#define TESTS_SUPPORT_ARG_VECTOR_H

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class ArgVector {
 public:
  // `entries` after the program name "kvunicpg".
  ArgVector(std::initializer_list<std::string> entries) : ArgVector(std::vector(entries)) {}
  explicit ArgVector(std::vector<std::string> entries, std::string program = "kvunicpg") {
    storage_.push_back(std::move(program));
    storage_.insert(storage_.end(), entries.begin(), entries.end());
    for (std::string& entry : storage_) {
      pointers_.push_back(entry.data());
    }
  }
  ArgVector(const ArgVector&) = delete;
  ArgVector& operator=(const ArgVector&) = delete;

  std::span<char* const> Span() const { return pointers_; }
  const std::string& Entry(size_t i) const { return storage_[i]; }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

#endif  // TESTS_SUPPORT_ARG_VECTOR_H
