// BetterConverter::Convert against ICU's ucnv_convertEx and glibc iconv doing the same conversion on the
// same input: Windows Latin1, Shift_JIS and UTF-16LE to UTF-8, and UTF-8 to UTF-16LE with CR LF line
// endings and a byte-order mark (the peers do the line endings and the mark in a pass of their own),
// the last on a mix of texts and on each corpus text alone beside memcpy; and UTF-8 to the same entry,
// where the whole work is the check of the text, beside ICU's UTF-8 to UTF-8 and memcpy.
//
// For Tallowby the counter peak_per_io is the most memory the conversion held at once (the input
// included) divided by input plus output bytes.
//
// Freed buffers stay with the process (no mmap for large blocks, no trimming), so that after the
// first run neither side pays for fresh pages: on a loaded or virtualised machine page faults
// otherwise swamp the work being compared.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench_util.h"
#include "engine/BetterConvResult.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "platform/String.h"
#include "platform/TextEncoding.h"
#include "quibbet/QuibbetKernels.h"

// ---- Heap accounting: bytes held through operator new, and the highest mark since a reset ----

namespace {
const bool kKeepFreedMemory = [] {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gPeak{0};

void Note(int64_t delta) {
  int64_t now = gHeld.fetch_add(delta, std::memory_order_relaxed) + delta;
  int64_t peak = gPeak.load(std::memory_order_relaxed);
  while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void* Allocate(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Note(static_cast<int64_t>(malloc_usable_size(p)));
  return p;
}

void Release(void* p) {
  if (!p) return;
  Note(-static_cast<int64_t>(malloc_usable_size(p)));
  std::free(p);
}
}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace {

namespace BES = BetterEncodingStuff;

// ---- Inputs ----

using bench::IcuConvert;

const std::string& Utf8Text() {
  static const std::string text = bench::MixedText({"en", "fr", "ja", "emoji"});
  return text;
}
const std::string& Latin1Text() {
  static const std::string text =
      IcuConvert(Encodings::WindowsLatin1()->icuName.c_str(), "UTF-8", bench::MixedText({"en", "fr", "de"}));
  return text;
}
const std::string& ShiftJISText() {
  static const std::string text =
      IcuConvert(GetTextEncoding(0xA01)->icuName.c_str(), "UTF-8", bench::MixedText({"ja", "en"}));
  return text;
}
const std::string& Utf16Text() {
  static const std::string text = IcuConvert("UTF-16LE", "UTF-8", Utf8Text());
  return text;
}

void FillRegistry() {
  if (BES::Count() >= 0) return;
  BES::Add(8, true);
  BES::Add(16, false);
  BES::Add(Encodings::WindowsLatin1(), String("Windows Latin1"));
  BES::Add(String("ShiftJIS"), 0xA01);
}

// ---- Tallowby ----

void RunTallowby(benchmark::State& state, const std::string& input, BetterEncodingPtr from, BetterEncodingPtr to,
                 int32_t line, int32_t post) {
  if (!from || !to) {
    state.SkipWithError("encoding missing from the registry");
    return;
  }
  BetterConverter converter(std::move(from), std::move(to));
  converter.LineProcessType = line;
  converter.PostProcessType = post;
  int64_t outBytes = 0;
  int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto result = std::make_unique<BetterConvResult>();
    result->Data = String(input);
    int64_t before = gHeld.load();
    gPeak.store(before);
    state.ResumeTiming();
    converter.Convert(*result);
    benchmark::DoNotOptimize(result->Data.Bytes().data());
    state.PauseTiming();
    peak = std::max(peak, gPeak.load() - before);
    if (result->HasError()) state.SkipWithError(result->ErrMsg.ToUTF8().c_str());
    outBytes = result->Data.LenB();
    result.reset();
    state.ResumeTiming();
  }
  int64_t in = static_cast<int64_t>(input.size());
  state.SetBytesProcessed(state.iterations() * in);
  state.counters["peak_per_io"] = static_cast<double>(in + peak) / static_cast<double>(in + outBytes);
}

// ---- Peers ----

struct IcuPair {
  UConverter* to = nullptr;
  UConverter* from = nullptr;
  IcuPair(const char* toName, const char* fromName) {
    UErrorCode err = U_ZERO_ERROR;
    to = ucnv_open(toName, &err);
    from = ucnv_open(fromName, &err);
    if (U_FAILURE(err)) throw std::runtime_error("ucnv_open failed");
  }
  ~IcuPair() {
    ucnv_close(to);
    ucnv_close(from);
  }
  // Converts into out (room for cap bytes) and answers the bytes written.
  size_t Run(std::string_view in, char* out, size_t cap) {
    UChar pivot[8192];
    UChar* ps = pivot;
    UChar* pt = pivot;
    const char* s = in.data();
    char* t = out;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_convertEx(to, from, &t, out + cap, &s, in.data() + in.size(), pivot, &ps, &pt, pivot + 8192, true, true,
                   &err);
    if (U_FAILURE(err)) throw std::runtime_error("ucnv_convertEx failed");
    return static_cast<size_t>(t - out);
  }
};

struct IconvPair {
  iconv_t cd;
  IconvPair(const char* to, const char* from) : cd(iconv_open(to, from)) {
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~IconvPair() { iconv_close(cd); }
  size_t Run(std::string_view in, char* out, size_t cap) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* s = const_cast<char*>(in.data());
    size_t left = in.size();
    char* t = out;
    size_t room = cap;
    // A sequence it cannot take is skipped and "?" written, as a converting program would.
    while (left > 0 && iconv(cd, &s, &left, &t, &room) == static_cast<size_t>(-1)) {
      if (errno == E2BIG || room == 0) throw std::runtime_error("iconv: output buffer too small");
      ++s;
      --left;
      *t++ = '?';
      --room;
    }
    return static_cast<size_t>(t - out);
  }
};

// One conversion by a peer, with a buffer of the worst-case size taken for each run as Convert does.
// With crlfAndMark the peer first makes every line ending CR LF in a pass of its own (the same
// replacement Tallowby does), and puts the UTF-16LE mark in front.
template <class Peer>
void RunPeer(benchmark::State& state, Peer& peer, const std::string& input, size_t growth, bool crlfAndMark) {
  const String text = crlfAndMark ? String(input) : String();
  for (auto _ : state) {
    size_t cap = input.size() * growth + 64;
    std::unique_ptr<char[]> out(new char[cap]);
    size_t n;
    if (crlfAndMark) {
      String lines = ReplaceLineEndings(text, String("\r\n"));
      out[0] = '\xFF';
      out[1] = '\xFE';
      n = 2 + peer.Run(lines.View(), out.get() + 2, cap - 2);
    } else {
      n = peer.Run(input, out.get(), cap);
    }
    benchmark::DoNotOptimize(out.get());
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

// ---- Cases ----

void BM_Latin1ToUTF8_Tallowby(benchmark::State& state) {
  FillRegistry();
  RunTallowby(state, Latin1Text(), BES::Get(Encodings::WindowsLatin1()), BES::UTF8(), 0, 0);
}
// A pass over memory: a fresh buffer and a copy of the same input.
void RunMemcpy(benchmark::State& state, const std::string& in) {
  for (auto _ : state) {
    std::unique_ptr<char[]> out(new char[in.size()]);
    std::memcpy(out.get(), in.data(), in.size());
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
// The bound for the table road.
void BM_Latin1ToUTF8_memcpy(benchmark::State& state) { RunMemcpy(state, Latin1Text()); }
void BM_Latin1ToUTF8_ICU(benchmark::State& state) {
  IcuPair p("UTF-8", Encodings::WindowsLatin1()->icuName.c_str());
  RunPeer(state, p, Latin1Text(), 3, false);
}
void BM_Latin1ToUTF8_iconv(benchmark::State& state) {
  IconvPair p("UTF-8", "CP1252");
  RunPeer(state, p, Latin1Text(), 3, false);
}

void BM_ShiftJISToUTF8_Tallowby(benchmark::State& state) {
  FillRegistry();
  RunTallowby(state, ShiftJISText(), BES::Item(BES::IndexOfBase(0xA01)), BES::UTF8(), 0, 0);
}
void BM_ShiftJISToUTF8_ICU(benchmark::State& state) {
  IcuPair p("UTF-8", GetTextEncoding(0xA01)->icuName.c_str());
  RunPeer(state, p, ShiftJISText(), 3, false);
}
void BM_ShiftJISToUTF8_iconv(benchmark::State& state) {
  IconvPair p("UTF-8", "CP932");
  RunPeer(state, p, ShiftJISText(), 3, false);
}

void BM_UTF16LEToUTF8_Tallowby(benchmark::State& state) {
  FillRegistry();
  RunTallowby(state, Utf16Text(), BES::Get(16, false), BES::UTF8(), 0, 0);
}
void BM_UTF16LEToUTF8_Tallowby_sse2(benchmark::State& state) {
  QuibbetKernel own = QuibbetKernels::Active();
  QuibbetKernels::Use(QuibbetKernel::SSE2);
  BM_UTF16LEToUTF8_Tallowby(state);
  QuibbetKernels::Use(own);
}
void BM_UTF16LEToUTF8_ICU(benchmark::State& state) {
  IcuPair p("UTF-8", "UTF-16LE");
  RunPeer(state, p, Utf16Text(), 2, false);
}
void BM_UTF16LEToUTF8_iconv(benchmark::State& state) {
  IconvPair p("UTF-8", "UTF-16LE");
  RunPeer(state, p, Utf16Text(), 2, false);
}

void BM_UTF8ToUTF16LE_CRLF_BOM_Tallowby(benchmark::State& state) {
  FillRegistry();
  RunTallowby(state, Utf8Text(), BES::UTF8(), BES::Get(16, false), 3, 1);
}
// The same with the SSE2 baseline kernel forced, to show what the wider kernel gains.
void BM_UTF8ToUTF16LE_CRLF_BOM_Tallowby_sse2(benchmark::State& state) {
  QuibbetKernel own = QuibbetKernels::Active();
  QuibbetKernels::Use(QuibbetKernel::SSE2);
  BM_UTF8ToUTF16LE_CRLF_BOM_Tallowby(state);
  QuibbetKernels::Use(own);
}
void BM_UTF8ToUTF16LE_CRLF_BOM_ICU(benchmark::State& state) {
  IcuPair p("UTF-16LE", "UTF-8");
  RunPeer(state, p, Utf8Text(), 3, true);
}
void BM_UTF8ToUTF16LE_CRLF_BOM_iconv(benchmark::State& state) {
  IconvPair p("UTF-16LE", "UTF-8");
  RunPeer(state, p, Utf8Text(), 3, true);
}

// Nothing to convert: the text is only checked, so the bound is a pass over memory.
void BM_UTF8ToUTF8_Tallowby(benchmark::State& state) {
  FillRegistry();
  RunTallowby(state, Utf8Text(), BES::UTF8(), BES::UTF8(), 0, 0);
}
void BM_UTF8ToUTF8_ICU(benchmark::State& state) {
  IcuPair p("UTF-8", "UTF-8");
  RunPeer(state, p, Utf8Text(), 1, false);
}
void BM_UTF8ToUTF8_memcpy(benchmark::State& state) { RunMemcpy(state, Utf8Text()); }

// The same pipeline on each corpus text alone, beside the peers and a copy of the same input; one
// text is held at a time.
const char* const kPipelineTexts[] = {"en", "fr", "de", "ru", "ja", "zh", "emoji"};

const std::string& PipelineText(benchmark::State& state) {
  static std::string text;
  static int64_t which = -1;
  int64_t k = state.range(0);
  if (k != which) {
    text.clear();
    text.shrink_to_fit();
    text = bench::MixedText({kPipelineTexts[k]});
    which = k;
  }
  state.SetLabel(kPipelineTexts[k]);
  return text;
}

void BM_PipelineByText_Tallowby(benchmark::State& state) {
  FillRegistry();
  RunTallowby(state, PipelineText(state), BES::UTF8(), BES::Get(16, false), 3, 1);
}
void BM_PipelineByText_ICU(benchmark::State& state) {
  IcuPair p("UTF-16LE", "UTF-8");
  RunPeer(state, p, PipelineText(state), 3, true);
}
void BM_PipelineByText_iconv(benchmark::State& state) {
  IconvPair p("UTF-16LE", "UTF-8");
  RunPeer(state, p, PipelineText(state), 3, true);
}
void BM_PipelineByText_memcpy(benchmark::State& state) { RunMemcpy(state, PipelineText(state)); }

}  // namespace

BENCHMARK(BM_Latin1ToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Latin1ToUTF8_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Latin1ToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Latin1ToUTF8_iconv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShiftJISToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShiftJISToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShiftJISToUTF8_iconv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF16LEToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF16LEToUTF8_Tallowby_sse2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF16LEToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF16LEToUTF8_iconv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToUTF16LE_CRLF_BOM_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToUTF16LE_CRLF_BOM_Tallowby_sse2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToUTF16LE_CRLF_BOM_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToUTF16LE_CRLF_BOM_iconv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToUTF8_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PipelineByText_Tallowby)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PipelineByText_ICU)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PipelineByText_iconv)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PipelineByText_memcpy)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
