#include "platform/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

void ReserveLarge(std::string& s, size_t n) {
  constexpr size_t kLarge = size_t{4} << 20;
  if (n < kLarge || n <= s.capacity()) {
    s.reserve(n);
    return;
  }
  std::string fresh;
  fresh.reserve(n);
  constexpr uintptr_t kPage = 4096;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(fresh.data()) + kPage - 1) & ~(kPage - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(fresh.data()) + n) & ~(kPage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  fresh.assign(s);
  s.swap(fresh);
}

void ResizeLarge(std::string& s, size_t n) {
  ReserveLarge(s, n);
  s.resize(n);
}
