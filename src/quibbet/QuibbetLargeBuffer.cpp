/*
 * Reserves room for n bytes in a string. From 4 MiB upward it builds a fresh string and advises
 * its whole pages for huge pages. Only then are the old contents copied in and the strings
 * swapped.
 */
#include "quibbet/QuibbetLargeBuffer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>

void QuibbetReserveLarge(std::string& s, size_t n) {
  constexpr size_t kLarge = size_t{4} << 20;
  if (n < kLarge || n <= s.capacity()) {
    s.reserve(n);
    return;
  }
  std::string fresh;
  fresh.reserve(n);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kPage = 4096;
  // Rounds the start up and the end down to 4096, so only pages lying wholly inside the buffer are
  // advised.
  uintptr_t begin = (reinterpret_cast<uintptr_t>(fresh.data()) + kPage - 1) & ~(kPage - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(fresh.data()) + n) & ~(kPage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
  fresh.assign(s);
  s.swap(fresh);
}
