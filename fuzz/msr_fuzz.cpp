// MSR.ReplaceAll against a slow, obviously correct reference.
// Input: one flag byte (bit 0: entity mode), then search/replacement pairs as lines "key\tvalue\n"
// up to a line holding only "--", then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../tests/quibbet/support/MsrReference.h"
#include "quibbet/MSR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 8192) return 0;
  const bool entities = data[0] & 1;
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t pos = 0;
  std::string text;
  for (;;) {
    size_t nl = rest.find('\n', pos);
    if (nl == std::string::npos) {
      text = rest.substr(pos);
      break;
    }
    std::string line = rest.substr(pos, nl - pos);
    pos = nl + 1;
    if (line == "--") {
      text = rest.substr(pos);
      break;
    }
    size_t tab = line.find('\t');
    pairs.emplace_back(line.substr(0, tab), tab == std::string::npos ? std::string() : line.substr(tab + 1));
    if (pairs.size() > 64) return 0;
  }
  MSR m(entities);
  for (const auto& [k, v] : pairs) m.AddStr(k, v);
  std::string got = m.ReplaceAll(Quibbet(text)).Str();
  if (got != msr_reference::ReplaceAll(pairs, text, entities)) std::abort();
  // Every search runs forward: searching from each hit + 1 visits increasing positions.
  int64_t last = 0;
  Quibbet q(text);
  for (int64_t hit; (hit = m.Dictionary()->Search(q, last + 1)) != 0; last = hit)
    if (hit <= last) std::abort();
  return 0;
}
