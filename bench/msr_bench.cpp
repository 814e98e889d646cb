// MSR.ReplaceAll with a table of 2000 keys on mixed text (English, French, Japanese, emoji), beside
// a straightforward peer: a std::unordered_map of the keys probed at each position with every key
// length, longest first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "quibbet/MSR.h"

namespace {

struct Input {
  std::string text;
  std::vector<std::pair<std::string, std::string>> pairs;
};

bool IsLead(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// 2000 distinct keys taken from the text: words (up to a blank or line break, at most 16 bytes) and
// runs of two to five characters, each replaced by a short tag.
const Input& Data() {
  static const Input in = [] {
    Input r;
    r.text = bench::MixedText({"en", "fr", "ja", "emoji"});
    std::mt19937_64 rng(42);
    std::set<std::string> seen;
    const std::string& t = r.text;
    while (r.pairs.size() < 2000) {
      size_t p = rng() % t.size();
      while (p > 0 && !IsLead(t[p])) --p;
      size_t e = p;
      if (r.pairs.size() % 2 == 0) {
        while (e < t.size() && e - p < 16 && t[e] != ' ' && t[e] != '\n') ++e;
        while (e < t.size() && !IsLead(t[e])) --e;
      } else {
        for (int chars = 2 + static_cast<int>(rng() % 4); chars > 0 && e < t.size(); --chars)
          do ++e; while (e < t.size() && !IsLead(t[e]));
      }
      std::string key = t.substr(p, e - p);
      if (key.empty() || !seen.insert(key).second) continue;
      r.pairs.emplace_back(key, "{" + std::to_string(r.pairs.size()) + "}");
    }
    return r;
  }();
  return in;
}

class NaiveReplacer {
 public:
  explicit NaiveReplacer(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::set<size_t> lengths;
    for (const auto& [k, v] : pairs) {
      table_[k] = v;
      lengths.insert(k.size());
    }
    lengths_.assign(lengths.rbegin(), lengths.rend());
  }
  std::string ReplaceAll(std::string_view text) const {
    std::string out;
    ReplaceAll(text, out);
    return out;
  }
  // Into a string the caller reuses.
  void ReplaceAll(std::string_view text, std::string& out) const {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      bool hit = false;
      for (size_t len : lengths_) {
        if (len > text.size() - i) continue;
        auto it = table_.find(text.substr(i, len));
        if (it != table_.end()) {
          out += it->second;
          i += len;
          hit = true;
          break;
        }
      }
      if (!hit) out += text[i++];
    }
  }

 private:
  std::unordered_map<std::string_view, std::string_view> table_;
  std::vector<size_t> lengths_;
};

MSR& Table() {
  static MSR m = [] {
    MSR t;
    for (const auto& [k, v] : Data().pairs) t.AddStr(k, v);
    t.Dictionary()->Compress();
    return t;
  }();
  return m;
}

void Finish(benchmark::State& state, size_t outBytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().text.size()));
  state.counters["out_MiB"] = static_cast<double>(outBytes) / (1 << 20);
}

const NaiveReplacer& Peer() {
  static const NaiveReplacer peer(Data().pairs);
  return peer;
}

// A fresh result each time, as callers get it.
void BM_MSR_ReplaceAll(benchmark::State& state) {
  Quibbet text(Data().text);
  size_t outBytes = 0;
  for (auto _ : state) {
    Quibbet out = Table().ReplaceAll(text);
    outBytes = static_cast<size_t>(out.Length());
    benchmark::DoNotOptimize(out);
  }
  Finish(state, outBytes);
}

void BM_Peer_UnorderedMapProbe(benchmark::State& state) {
  // Same result, or the comparison means nothing.
  if (Peer().ReplaceAll(Data().text) != Table().ReplaceAll(Quibbet(Data().text)).Str()) {
    state.SkipWithError("peer and MSR disagree");
    return;
  }
  size_t outBytes = 0;
  for (auto _ : state) {
    std::string out = Peer().ReplaceAll(Data().text);
    outBytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  Finish(state, outBytes);
}

// Into one reused output string: without the cost of mapping fresh memory for every result, which
// on some machines outweighs the work itself.
void BM_MSR_ReplaceAll_ReusedOutput(benchmark::State& state) {
  std::string out;
  Table().ReplaceAll(Data().text, out);  // maps the output's memory before timing
  for (auto _ : state) {
    out.clear();
    Table().ReplaceAll(Data().text, out);
    benchmark::DoNotOptimize(out);
  }
  Finish(state, out.size());
}

void BM_Peer_UnorderedMapProbe_ReusedOutput(benchmark::State& state) {
  std::string out;
  Peer().ReplaceAll(Data().text, out);
  for (auto _ : state) {
    Peer().ReplaceAll(Data().text, out);
    benchmark::DoNotOptimize(out);
  }
  Finish(state, out.size());
}

}  // namespace

BENCHMARK(BM_MSR_ReplaceAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_UnorderedMapProbe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSR_ReplaceAll_ReusedOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_UnorderedMapProbe_ReusedOutput)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
