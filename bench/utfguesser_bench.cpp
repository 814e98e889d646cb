// Guess and Verify of the Unicode guesser on a mixed text in each Unicode form, without and with a
// byte-order mark, beside memcpy of the same bytes; Tallowby_sse2 runs with the SSE2 baseline
// kernel forced, to show what the wider kernel gains.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "engine/UTFGuesser.h"
#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetKernels.h"

namespace {

struct Form {
  const char* name;
  int utf;
  bool bigEndian;
  bool mark;
};

const Form kForms[] = {
    {"UTF-8", 8, true, false},       {"UTF-8+BOM", 8, true, true},       {"UTF-16LE", 16, false, false},
    {"UTF-16BE", 16, true, false},   {"UTF-16LE+BOM", 16, false, true},  {"UTF-32LE", 32, false, false},
    {"UTF-32BE", 32, true, false},   {"UTF-32BE+BOM", 32, true, true},
};

// The mixed text of the size asked for, in the form.
const std::string& Input(const Form& f) {
  static std::map<std::string, std::string> inputs;
  auto it = inputs.find(f.name);
  if (it != inputs.end()) return it->second;
  Quibbet text(bench::MixedText({"en", "fr", "ja", "emoji"}), 8, true);
  Quibbet converted = text.ConvertTo(f.utf, f.bigEndian);
  if (f.mark) converted = converted.BOM();
  return inputs.emplace(f.name, std::move(converted).TakeString()).first->second;
}

// Messages of Verify go nowhere, so the terminal does not count.
class Silent : public Reporter {
 public:
  void ShowNote(std::string_view, NoteIcon) override {}
  bool AskOKCancel(std::string_view) override { return false; }
  void Beep() override {}
  void LogProblem(std::string_view) override {}
};

void Memcpy(benchmark::State& state, const Form* f) {
  const std::string& in = Input(*f);
  std::vector<char> out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// As the automatic entry does it: the text is lent to the guesser and taken back.
void Guess(benchmark::State& state, const Form* f) {
  std::string bytes = Input(*f);
  UTFGuesser g(Quibbet(), false, true);
  for (auto _ : state) {
    g.Reset(Quibbet(std::move(bytes), 0, true));
    benchmark::DoNotOptimize(g.Guess());
    bytes = g.TakeBytes();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// As the batch tool does it: a whole file handed over; Verify lets it go at the end.
void Verify(benchmark::State& state, const Form* f) {
  Silent silent;
  ScopedReporter scoped(silent);
  const std::string& in = Input(*f);
  UTFGuesser g(Quibbet(), false, true);
  for (auto _ : state) {
    state.PauseTiming();
    std::string copy = in;
    g.Reset(Quibbet(std::move(copy), 0, true));
    state.ResumeTiming();
    g.Verify(String("f.txt"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

template <void (*Run)(benchmark::State&, const Form*)>
void Baseline(benchmark::State& state, const Form* f) {
  QuibbetKernel own = QuibbetKernels::Active();
  QuibbetKernels::Use(QuibbetKernel::SSE2);
  Run(state, f);
  QuibbetKernels::Use(own);
}

struct Register {
  Register() {
    for (const Form& f : kForms) {
      std::string n = f.name;
      benchmark::RegisterBenchmark(("Guess/memcpy/" + n).c_str(), Memcpy, &f)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Guess/Tallowby/" + n).c_str(), Guess, &f)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Verify/Tallowby/" + n).c_str(), Verify, &f)->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Guess/Tallowby_sse2/" + n).c_str(), Baseline<Guess>, &f)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("Verify/Tallowby_sse2/" + n).c_str(), Baseline<Verify>, &f)
          ->Unit(benchmark::kMillisecond);
    }
  }
} registerAll;

}  // namespace

BENCHMARK_MAIN();
