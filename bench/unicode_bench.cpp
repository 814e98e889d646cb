// NFD and NFC against ICU's Normalizer2 on UTF-8, a 200-line custom script encoding both ways, and a script
// of two-letter custom sequences on English text.
#include <benchmark/benchmark.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "bench_util.h"
#include "engine/TextEncodeByScript.h"
#include "engine/UnicodeStuff.h"
#include "quibbet/Quibbet.h"

namespace {

const std::string& Input(const std::string& kind) {
  static std::map<std::string, std::string> inputs;
  auto it = inputs.find(kind);
  if (it != inputs.end()) return it->second;
  std::string text;
  if (kind == "European")
    text = bench::MixedText({"fr", "de", "cs", "pl"});
  else if (kind == "Hangul")
    text = bench::MixedText({"ko"});
  else if (kind == "ASCII")
    text = bench::MixedText({"en"});
  else if (kind == "Cyrillic")
    text = bench::MixedText({"ru"});
  return inputs.emplace(kind, std::move(text)).first->second;
}

const icu::Normalizer2& IcuNormalizer(bool compose) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n =
      compose ? icu::Normalizer2::getNFCInstance(status) : icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU normalizer unavailable");
  return *n;
}

void Tallowby(benchmark::State& state, const char* kind, bool compose) {
  const Quibbet in(Input(kind));
  UnicodeStuff::NFC(Quibbet("\xC3\xA9"));  // tables are built once per run, not per text
  for (auto _ : state) {
    Quibbet out = compose ? UnicodeStuff::NFC(in) : UnicodeStuff::NFD(in);
    benchmark::DoNotOptimize(out.Bytes());
  }
  state.SetBytesProcessed(state.iterations() * in.Length());
}

void ICU(benchmark::State& state, const char* kind, bool compose) {
  const std::string& in = Input(kind);
  const icu::Normalizer2& normalizer = IcuNormalizer(compose);
  for (auto _ : state) {
    std::string out;
    out.reserve(in.size() + in.size() / 4);
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    normalizer.normalizeUTF8(0, icu::StringPiece(in.data(), static_cast<int32_t>(in.size())), sink, nullptr,
                             status);
    if (U_FAILURE(status)) state.SkipWithError("ICU failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// 200 lines: the bytes 0x80-0xFF for Cyrillic letters, combining marks and punctuation, and 72 two-byte
// sequences for CJK ideographs, with comments as users write them.
const TextEncodeByScript& Script() {
  static TextEncodeByScript* script = [] {
    std::string text = "// Cyrillic test encoding\n";
    char line[96];
    const uint32_t extras[] = {0x0306, 0x0308, 0x00AB, 0x00BB, 0x2013, 0x2014, 0x2116, 0x2026, 0x201C, 0x201D};
    for (uint32_t b = 0x80; b <= 0xFF; ++b) {
      uint32_t cp = b < 0xC0 ? 0x410 + (b - 0x80) : b < 0xE0 ? (b < 0xD0 ? 0x400 + (b - 0xC0) : 0x450 + (b - 0xD0))
                                                 : b - 0xE0 < std::size(extras) ? extras[b - 0xE0] : 0x2460 + b;
      std::snprintf(line, sizeof line, "&#x%X; = &#x%X; // byte %u\n", b, cp, b);
      text += line;
    }
    for (uint32_t k = 0; k < 72; ++k) {
      std::snprintf(line, sizeof line, "&#xFF;&#x%X;=&#x%X;\n", 0x40 + k, 0x4E00 + k);
      text += line;
    }
    return new TextEncodeByScript(Quibbet(text), String("Bench"));
  }();
  return *script;
}

// As the pipeline converts: counting the characters not written as themselves. With letters that no line
// maps, the count is made for every character.
void ScriptFromUTF8(benchmark::State& state, const char* kind) {
  const String in = String::FromUTF8(Input(kind));
  for (auto _ : state) {
    int64_t replaced = 0;
    String out = Script().UTF8ToCustom(in, &replaced);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(replaced);
  }
  state.SetBytesProcessed(state.iterations() * in.LenB());
}

// Custom sequences of two ASCII letters, so that each letter that begins one is read back with what
// follows it: the most reading back the count needs.
void ScriptPairsFromUTF8(benchmark::State& state) {
  static const TextEncodeByScript script(Quibbet("ab=&#xE6;\nth=&#xFE;\nin=&#x1E45;\ner=&#x1E59;\n"), String("Pairs"));
  const String in = String::FromUTF8(Input("ASCII"));
  for (auto _ : state) {
    int64_t replaced = 0;
    String out = script.UTF8ToCustom(in, &replaced);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(replaced);
  }
  state.SetBytesProcessed(state.iterations() * in.LenB());
}

// As the pipeline converts: counting what is read as U+FFFD or as the marker without a line saying so.
void ScriptToUTF8(benchmark::State& state) {
  // Custom bytes of the same size as the other inputs.
  std::string custom;
  while (custom.size() < bench::InputBytes()) custom += Script().UTF8ToCustom(String::FromUTF8(Input("Cyrillic"))).Bytes();
  custom.resize(bench::InputBytes());
  const String in(custom);
  for (auto _ : state) {
    TextEncodeByScript::Unread unread;
    String out = Script().CustomToUTF8(in, &unread);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(unread);
  }
  state.SetBytesProcessed(state.iterations() * in.LenB());
}

void NFDCyrillic(benchmark::State& state) { Tallowby(state, "Cyrillic", false); }

}  // namespace

BENCHMARK_CAPTURE(Tallowby, NFD_European, "European", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ICU, NFD_European, "European", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tallowby, NFC_European, "European", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ICU, NFC_European, "European", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tallowby, NFD_Hangul, "Hangul", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ICU, NFD_Hangul, "Hangul", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tallowby, NFC_Hangul, "Hangul", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ICU, NFC_Hangul, "Hangul", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tallowby, NFD_ASCII, "ASCII", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ICU, NFD_ASCII, "ASCII", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Tallowby, NFC_ASCII, "ASCII", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ICU, NFC_ASCII, "ASCII", true)->Unit(benchmark::kMillisecond);
BENCHMARK(NFDCyrillic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptFromUTF8, Cyrillic, "Cyrillic")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptFromUTF8, European, "European")->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptToUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(ScriptPairsFromUTF8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
