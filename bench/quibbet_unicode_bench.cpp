// Verify and ConvertTo of Quibbet against ICU, glibc iconv and memcpy, on the same mixed texts.
// Every contestant makes a fresh output buffer per call, as converting a whole file does.
// Tallowby runs with the widest kernel the processor has, with the SSE2 baseline forced, and, where
// the widest is AVX-512, with AVX2 forced too.
// Ratios are printed at the end: CPU time of the peer divided by Tallowby's (above 1: Tallowby is
// faster), and Tallowby's time as a multiple of memcpy of the same input. CPU time, as every
// contestant runs on one thread and a busy machine stretches wall time.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_util.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetKernels.h"

namespace {

struct Kind {
  const char* name;
  std::initializer_list<const char*> langs;
};

const Kind kKinds[] = {
    {"english", {"en"}},
    {"european", {"fr", "de", "pl", "cs"}},
    {"cjk", {"ja", "zh"}},
    {"emoji", {"emoji"}},
};

// The inputs of one kind at a time, so four 64 MiB sets never sit in memory together.
struct Inputs {
  std::string kind;
  std::string utf8;
  std::string utf16le;
  std::string utf16be;
  std::string utf32le;
};

const Inputs& InputsFor(const Kind& k) {
  static Inputs in;
  if (in.kind != k.name) {
    for (std::string* t : {&in.utf16le, &in.utf16be, &in.utf32le}) {
      t->clear();
      t->shrink_to_fit();
    }
    in.kind = k.name;
    in.utf8 = bench::MixedText(k.langs);
    in.utf16le = Quibbet(in.utf8).ConvertTo(16, false).ToString();
    in.utf16be = Quibbet(in.utf8).ConvertTo(16, true).ToString();
    in.utf32le = Quibbet(in.utf8).ConvertTo(32, false).ToString();
    // Touch as much heap as the largest output needs, so no contestant pays for first faults.
    std::unique_ptr<char[]> warm(new char[in.utf8.size() * 8 + 64]);
    std::memset(warm.get(), 1, in.utf8.size() * 8 + 64);
    benchmark::DoNotOptimize(warm.get());
  }
  return in;
}

void Fail(benchmark::State& state, const char* what) { state.SkipWithError(what); }

// The input of a group: the text in one form.
enum class Src { UTF8, UTF16LE, UTF16BE, UTF32LE };

const std::string& Text(const Kind& k, Src src) {
  const Inputs& in = InputsFor(k);
  switch (src) {
    case Src::UTF16LE: return in.utf16le;
    case Src::UTF16BE: return in.utf16be;
    case Src::UTF32LE: return in.utf32le;
    default: return in.utf8;
  }
}

Quibbet Tagged(const Kind& k, Src src) {
  switch (src) {
    case Src::UTF16LE: return Quibbet(Text(k, src), 16, false);
    case Src::UTF16BE: return Quibbet(Text(k, src), 16, true);
    case Src::UTF32LE: return Quibbet(Text(k, src), 32, false);
    default: return Quibbet(Text(k, src));
  }
}

// One operation of Tallowby: Verify (utf 0) or ConvertTo(utf, be).
struct Op {
  Src src;
  int utf;
  bool be;
};

void RunTallowby(benchmark::State& state, const Kind& k, const Op& op) {
  Quibbet q = Tagged(k, op.src);
  for (auto _ : state) {
    int64_t bad = 0;
    if (op.utf == 0) {
      bad = q.Verify();
      benchmark::DoNotOptimize(bad);
    } else {
      Quibbet r = q.ConvertTo(op.utf, op.be, &bad);
      benchmark::DoNotOptimize(r.Bytes());
    }
    if (bad != 0) return Fail(state, "input not valid");
  }
  state.SetBytesProcessed(state.iterations() * q.Length());
}

// The same with a narrower kernel forced, to show what the wider one gains.
template <QuibbetKernel K>
void RunForced(benchmark::State& state, const Kind& k, const Op& op) {
  QuibbetKernel own = QuibbetKernels::Active();
  QuibbetKernels::Use(K);
  RunTallowby(state, k, op);
  QuibbetKernels::Use(own);
}

void RunMemcpy(benchmark::State& state, const Kind& k, const Op& op) {
  const std::string& s = Text(k, op.src);
  for (auto _ : state) {
    std::unique_ptr<char[]> out(new char[s.size()]);
    std::memcpy(out.get(), s.data(), s.size());
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}

void ToUTF16ICU(benchmark::State& state, const Kind& k, const Op&) {
  const std::string& s = InputsFor(k).utf8;
  for (auto _ : state) {
    std::vector<UChar> out(s.size() + 1);
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = 0;
    u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &len, s.data(), static_cast<int32_t>(s.size()), &err);
    out.resize(static_cast<size_t>(len));
    benchmark::DoNotOptimize(out.data());
    if (U_FAILURE(err)) return Fail(state, "ICU failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}

void ToUTF8ICU(benchmark::State& state, const Kind& k, const Op&) {
  const std::string& s = InputsFor(k).utf16le;
  const UChar* units = reinterpret_cast<const UChar*>(s.data());
  int32_t count = static_cast<int32_t>(s.size() / 2);
  for (auto _ : state) {
    std::string out(s.size() / 2 * 3, '\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len, units, count, &err);
    out.resize(static_cast<size_t>(len));
    benchmark::DoNotOptimize(out.data());
    if (U_FAILURE(err)) return Fail(state, "ICU failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}

const char* IconvName(Src src) {
  switch (src) {
    case Src::UTF16LE: return "UTF-16LE";
    case Src::UTF16BE: return "UTF-16BE";
    case Src::UTF32LE: return "UTF-32LE";
    default: return "UTF-8";
  }
}

void RunIconv(benchmark::State& state, const Kind& k, const Op& op) {
  const std::string& s = Text(k, op.src);
  const char* to = op.utf == 8 ? "UTF-8" : op.utf == 16 ? (op.be ? "UTF-16BE" : "UTF-16LE") : (op.be ? "UTF-32BE" : "UTF-32LE");
  size_t outMax = op.src == Src::UTF8 ? s.size() * static_cast<size_t>(op.utf / 4) : s.size() * 2;
  iconv_t cd = iconv_open(to, IconvName(op.src));
  if (cd == reinterpret_cast<iconv_t>(-1)) return Fail(state, "iconv_open failed");
  for (auto _ : state) {
    std::string out(outMax, '\0');
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    char* o = out.data();
    size_t outLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    out.resize(out.size() - outLeft);
    benchmark::DoNotOptimize(out.data());
    if (r == static_cast<size_t>(-1)) {
      iconv_close(cd);
      return Fail(state, "iconv failed");
    }
  }
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}

// Keeps each run's time so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With --benchmark_repetitions the median stands for the run.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Iteration && !medians.count(r.run_name.str()))
        times[r.run_name.str()] = r.GetAdjustedCPUTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[r.run_name.str()] = r.GetAdjustedCPUTime();
        medians.insert(r.run_name.str());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
  // Freed blocks stay in the heap for the next call, for every contestant alike: otherwise each
  // call maps fresh pages and the kernel's page faults, not the conversion, are what is timed.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  using Fn = void (*)(benchmark::State&, const Kind&, const Op&);
  struct Group {
    const char* op;
    Op what;
    std::vector<std::pair<const char*, Fn>> peers;
  };
  const Group groups[] = {
      {"Verify_UTF8", {Src::UTF8, 0, false}, {{"ICU_u_strFromUTF8", ToUTF16ICU}}},
      {"Verify_UTF16LE", {Src::UTF16LE, 0, false}, {}},
      {"Verify_UTF32LE", {Src::UTF32LE, 0, false}, {}},
      {"UTF8_to_UTF16LE", {Src::UTF8, 16, false}, {{"ICU_u_strFromUTF8", ToUTF16ICU}, {"iconv", RunIconv}}},
      {"UTF8_to_UTF16BE", {Src::UTF8, 16, true}, {{"iconv", RunIconv}}},
      {"UTF8_to_UTF32LE", {Src::UTF8, 32, false}, {{"iconv", RunIconv}}},
      {"UTF8_to_UTF32BE", {Src::UTF8, 32, true}, {{"iconv", RunIconv}}},
      {"UTF16LE_to_UTF8", {Src::UTF16LE, 8, true}, {{"ICU_u_strToUTF8", ToUTF8ICU}, {"iconv", RunIconv}}},
      {"UTF16BE_to_UTF8", {Src::UTF16BE, 8, true}, {{"iconv", RunIconv}}},
      {"UTF32LE_to_UTF8", {Src::UTF32LE, 8, true}, {{"iconv", RunIconv}}},
  };
  const bool wide = QuibbetKernels::Active() == QuibbetKernel::AVX512;
  for (const Kind& k : kKinds) {
    for (const Group& g : groups) {
      std::string base = std::string(g.op) + "/" + k.name + "/";
      Op op = g.what;
      benchmark::RegisterBenchmark((base + "Tallowby").c_str(), RunTallowby, k, op)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((base + "Tallowby_sse2").c_str(), RunForced<QuibbetKernel::SSE2>, k, op)
          ->Unit(benchmark::kMillisecond);
      if (wide)
        benchmark::RegisterBenchmark((base + "Tallowby_avx2").c_str(), RunForced<QuibbetKernel::AVX2>, k, op)
            ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark((base + "memcpy").c_str(), RunMemcpy, k, op)->Unit(benchmark::kMillisecond);
      for (const auto& [name, fn] : g.peers)
        benchmark::RegisterBenchmark((base + name).c_str(), fn, k, op)->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nInput: %zu MiB of UTF-8 per text; kernel %s. Ratio = peer CPU time / Tallowby CPU time (above 1:"
              " Tallowby is faster); xmemcpy = CPU time / memcpy's of the same input.\n",
              bench::InputBytes() >> 20, std::string(QuibbetKernels::Name(QuibbetKernels::Active())).c_str());
  for (const Kind& k : kKinds) {
    for (const Group& g : groups) {
      std::string base = std::string(g.op) + "/" + k.name + "/";
      auto own = reporter.times.find(base + "Tallowby");
      if (own == reporter.times.end() || own->second <= 0) continue;
      std::printf("%-28s", (std::string(g.op) + "/" + k.name).c_str());
      auto copy = reporter.times.find(base + "memcpy");
      auto sse2 = reporter.times.find(base + "Tallowby_sse2");
      auto avx2 = reporter.times.find(base + "Tallowby_avx2");
      if (copy != reporter.times.end() && copy->second > 0) {
        std::printf("  xmemcpy: %.2f", own->second / copy->second);
        if (avx2 != reporter.times.end()) std::printf(" (avx2 %.2f)", avx2->second / copy->second);
        if (sse2 != reporter.times.end()) std::printf(" (sse2 %.2f)", sse2->second / copy->second);
      }
      for (const auto& [name, fn] : g.peers) {
        auto peer = reporter.times.find(base + name);
        if (peer != reporter.times.end()) std::printf("  %s: %.2f", name, peer->second / own->second);
      }
      std::printf("\n");
    }
  }
  benchmark::Shutdown();
  return 0;
}
