// Verify and ConvertTo of Quibbet against ICU, glibc iconv and memcpy, on the same mixed texts.
// Every contestant makes a fresh output buffer per call, as converting a whole file does.
// Ratios are printed at the end: CPU time of the peer divided by Tallowby's (above 1: Tallowby is
// faster). CPU time, as every contestant runs on one thread and a busy machine stretches wall time.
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
};

const Inputs& InputsFor(const Kind& k) {
  static Inputs in;
  if (in.kind != k.name) {
    in.utf16le.clear();
    in.utf16le.shrink_to_fit();
    in.kind = k.name;
    in.utf8 = bench::MixedText(k.langs);
    in.utf16le = Quibbet(in.utf8).ConvertTo(16, false).ToString();
    // Touch as much heap as the largest output needs, so no contestant pays for first faults.
    std::unique_ptr<char[]> warm(new char[in.utf8.size() * 4 + 64]);
    std::memset(warm.get(), 1, in.utf8.size() * 4 + 64);
    benchmark::DoNotOptimize(warm.get());
  }
  return in;
}

void Fail(benchmark::State& state, const char* what) { state.SkipWithError(what); }

// --- Verify of UTF-8 ---------------------------------------------------------------------------

void VerifyTallowby(benchmark::State& state, const Kind& k) {
  Quibbet q(InputsFor(k).utf8);
  for (auto _ : state) {
    int64_t bad = q.Verify();
    benchmark::DoNotOptimize(bad);
    if (bad != 0) return Fail(state, "input not valid");
  }
  state.SetBytesProcessed(state.iterations() * q.Length());
}

void VerifyMemcpy(benchmark::State& state, const Kind& k) {
  const std::string& s = InputsFor(k).utf8;
  for (auto _ : state) {
    std::unique_ptr<char[]> out(new char[s.size()]);
    std::memcpy(out.get(), s.data(), s.size());
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.size()));
}

// --- UTF-8 to UTF-16LE -------------------------------------------------------------------------

void ToUTF16Tallowby(benchmark::State& state, const Kind& k) {
  Quibbet q(InputsFor(k).utf8);
  for (auto _ : state) {
    int64_t bad = 0;
    Quibbet r = q.ConvertTo(16, false, &bad);
    benchmark::DoNotOptimize(r.Bytes());
    if (bad != 0) return Fail(state, "input not valid");
  }
  state.SetBytesProcessed(state.iterations() * q.Length());
}

void ToUTF16ICU(benchmark::State& state, const Kind& k) {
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

void RunIconv(benchmark::State& state, const char* to, const char* from, const std::string& s, size_t outMax) {
  iconv_t cd = iconv_open(to, from);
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

void ToUTF16Iconv(benchmark::State& state, const Kind& k) {
  const std::string& s = InputsFor(k).utf8;
  RunIconv(state, "UTF-16LE", "UTF-8", s, s.size() * 2);
}

// --- UTF-16LE to UTF-8 -------------------------------------------------------------------------

void ToUTF8Tallowby(benchmark::State& state, const Kind& k) {
  Quibbet q(InputsFor(k).utf16le, 16, false);
  for (auto _ : state) {
    int64_t bad = 0;
    Quibbet r = q.ConvertTo(8, true, &bad);
    benchmark::DoNotOptimize(r.Bytes());
    if (bad != 0) return Fail(state, "input not valid");
  }
  state.SetBytesProcessed(state.iterations() * q.Length());
}

void ToUTF8ICU(benchmark::State& state, const Kind& k) {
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

void ToUTF8Iconv(benchmark::State& state, const Kind& k) {
  const std::string& s = InputsFor(k).utf16le;
  RunIconv(state, "UTF-8", "UTF-16LE", s, s.size() / 2 * 3);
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
  struct Group {
    const char* op;
    void (*tallowby)(benchmark::State&, const Kind&);
    std::vector<std::pair<const char*, void (*)(benchmark::State&, const Kind&)>> peers;
  };
  const Group groups[] = {
      {"Verify_UTF8", VerifyTallowby, {{"ICU_u_strFromUTF8", ToUTF16ICU}, {"memcpy", VerifyMemcpy}}},
      {"UTF8_to_UTF16LE", ToUTF16Tallowby, {{"ICU_u_strFromUTF8", ToUTF16ICU}, {"iconv", ToUTF16Iconv}}},
      {"UTF16LE_to_UTF8", ToUTF8Tallowby, {{"ICU_u_strToUTF8", ToUTF8ICU}, {"iconv", ToUTF8Iconv}}},
  };
  for (const Kind& k : kKinds) {
    for (const Group& g : groups) {
      std::string base = std::string(g.op) + "/" + k.name + "/";
      benchmark::RegisterBenchmark((base + "Tallowby").c_str(), g.tallowby, k)->Unit(benchmark::kMillisecond);
      for (const auto& [name, fn] : g.peers)
        benchmark::RegisterBenchmark((base + name).c_str(), fn, k)->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nInput: %zu MiB per text. Ratio = peer CPU time / Tallowby CPU time (above 1: Tallowby is faster).\n",
              bench::InputBytes() >> 20);
  for (const Kind& k : kKinds) {
    for (const Group& g : groups) {
      std::string base = std::string(g.op) + "/" + k.name + "/";
      auto own = reporter.times.find(base + "Tallowby");
      if (own == reporter.times.end() || own->second <= 0) continue;
      std::printf("%-28s", (std::string(g.op) + "/" + k.name).c_str());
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
