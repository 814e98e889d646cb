// QuibbetFields: the fields, put back together with what separated them, give the data again.
// Input: one byte n (separator length n % 4, 0 = lines), then n % 4 separator bytes, then the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "quibbet/QuibbetFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t sepLen = data[0] % 4;
  if (size < 1 + sepLen) return 0;
  std::string sep(reinterpret_cast<const char*>(data + 1), sepLen);
  std::string text(reinterpret_cast<const char*>(data + 1 + sepLen), size - 1 - sepLen);
  QuibbetFields f = sep.empty() ? QuibbetFields(Quibbet(text)) : QuibbetFields(Quibbet(text), Quibbet(sep));
  std::string rebuilt;
  int64_t count = 0, expectStart = 1;
  while (f.MoveNext()) {
    if (f.Count() != ++count || f.Start() != expectStart || f.After() < f.Start()) std::abort();
    std::string field = f.Field().Str();
    if (static_cast<int64_t>(field.size()) != f.Length()) std::abort();
    rebuilt += field;
    if (sep.empty()) {
      if (field.find_first_of("\r\n") != std::string::npos) std::abort();
      size_t at = static_cast<size_t>(f.After() - 1);  // the line break, if any
      size_t brk = at >= text.size() ? 0 : (text.compare(at, 2, "\r\n") == 0 ? 2 : 1);
      rebuilt += text.substr(at < text.size() ? at : text.size(), brk);
      expectStart = f.After() + static_cast<int64_t>(brk);
    } else {
      if (field.find(sep) != std::string::npos) std::abort();
      if (f.After() <= static_cast<int64_t>(text.size())) rebuilt += sep;
      expectStart = f.After() + static_cast<int64_t>(sep.size());
    }
  }
  if (rebuilt != text) std::abort();
  // Non-empty data has one field more than it has separators; empty data none.
  if (text.empty() != (count == 0)) std::abort();
  return 0;
}
