// guarded_memory.h - test memory with an inaccessible page right before or
// right after it, so that a read outside the memory faults at once, with or
// without a sanitizer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

class GuardedMemory {
 public:
  enum class Guard { After, Before };

  GuardedMemory(size_t size, Guard guard) : size_(size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t dataPages = (size + page - 1) / page + 1;
    mappedSize_ = (dataPages + 1) * page;
    void *mapped =
        mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::runtime_error("mmap failed");
    mapped_ = static_cast<uint8_t *>(mapped);
    if (guard == Guard::After) {
      // Data ends exactly where the last page, made inaccessible, begins.
      uint8_t *guardPage = mapped_ + dataPages * page;
      mprotect(guardPage, page, PROT_NONE);
      data_ = guardPage - size;
    } else {
      // Data starts exactly where the first page, made inaccessible, ends.
      mprotect(mapped_, page, PROT_NONE);
      data_ = mapped_ + page;
    }
  }
  ~GuardedMemory() { munmap(mapped_, mappedSize_); }
  GuardedMemory(const GuardedMemory &) = delete;
  GuardedMemory &operator=(const GuardedMemory &) = delete;

  uint8_t *data() const { return data_; }
  size_t size() const { return size_; }

 private:
  size_t size_ = 0;
  size_t mappedSize_ = 0;
  uint8_t *mapped_ = nullptr;
  uint8_t *data_ = nullptr;
};
