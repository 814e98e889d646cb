// Inputs shared by the benchmarks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

#include "quibbet/AppendUTF8.h"

namespace bench {

// Bytes per input: TALLOWBY_BENCH_MB mebibytes, 64 when unset.
inline size_t InputBytes() {
  const char* mb = std::getenv("TALLOWBY_BENCH_MB");
  long n = mb ? std::strtol(mb, nullptr, 10) : 64;
  if (n <= 0) n = 64;
  return static_cast<size_t>(n) << 20;
}

// Stand-in text when no corpus is given: words drawn from the script's letters, so the mix of byte
// lengths resembles real text of that script.
inline std::string SyntheticText(const std::string& lang, size_t approx) {
  struct Range { uint32_t lo, hi; };
  std::vector<Range> letters{{'a', 'z'}};
  int accentPercent = 0;
  if (lang == "fr" || lang == "de" || lang == "pl" || lang == "cs" || lang == "vi") {
    accentPercent = 12;
    letters.push_back({0xC0, 0x17F});
  } else if (lang == "ru") {
    letters = {{0x430, 0x44F}};
  } else if (lang == "el") {
    letters = {{0x3B1, 0x3C9}};
  } else if (lang == "ja" || lang == "zh") {
    letters = {{0x4E00, 0x9FA5}, {0x3041, 0x3093}};
  } else if (lang == "ko") {
    letters = {{0xAC00, 0xD7A3}};
  } else if (lang == "emoji") {
    letters = {{0x1F600, 0x1F64F}, {0x1F300, 0x1F5FF}};
  } else if (lang == "th") {
    letters = {{0xE01, 0xE2E}};
  } else if (lang == "ar") {
    letters = {{0x627, 0x64A}};
  } else if (lang == "he") {
    letters = {{0x5D0, 0x5EA}};
  } else if (lang == "hi") {
    letters = {{0x905, 0x939}};
  }
  std::mt19937 rng(12345);
  std::string out;
  out.reserve(approx + 16);
  while (out.size() < approx) {
    int len = 2 + static_cast<int>(rng() % 8);
    for (int i = 0; i < len; ++i) {
      const Range& r = (accentPercent && static_cast<int>(rng() % 100) >= accentPercent) ? letters[0]
                                                                                     : letters[rng() % letters.size()];
      AppendUTF8(out, r.lo + rng() % (r.hi - r.lo + 1));
    }
    out += (rng() % 12 == 0) ? '\n' : ' ';
  }
  return out;
}

// The corpus file <lang>.txt from the folder named by TALLOWBY_CORPUS, or synthetic text when unset.
inline std::string Sample(const std::string& lang) {
  const char* dir = std::getenv("TALLOWBY_CORPUS");
  if (!dir || !*dir) return SyntheticText(lang, 512 * 1024);
  std::ifstream in(std::string(dir) + "/" + lang + ".txt", std::ios::binary);
  if (!in) throw std::runtime_error("corpus file missing: " + std::string(dir) + "/" + lang + ".txt");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The samples of the given languages, taken in turn until `bytes` is reached, cut back to a whole
// UTF-8 character.
inline std::string MixedText(std::initializer_list<const char*> langs, size_t bytes = InputBytes()) {
  std::vector<std::string> samples;
  for (const char* l : langs) samples.push_back(Sample(l));
  std::string out;
  out.reserve(bytes + 4);
  for (size_t i = 0; out.size() < bytes; i = (i + 1) % samples.size()) out += samples[i];
  out.resize(bytes);
  while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
  if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
  return out;
}

// The text converted with ICU's one-call converter (names as ICU knows them).
inline std::string IcuConvert(const char* to, const char* from, const std::string& in) {
  UErrorCode err = U_ZERO_ERROR;
  std::string out(in.size() * 4 + 16, '\0');
  int32_t n = ucnv_convert(to, from, out.data(), static_cast<int32_t>(out.size()), in.data(),
                           static_cast<int32_t>(in.size()), &err);
  if (U_FAILURE(err)) throw std::runtime_error(std::string("ucnv_convert failed: ") + u_errorName(err));
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace bench
