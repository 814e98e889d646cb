// The batch core against a minimal loop written here, on the same files in the same run: read the whole
// file, convert it with ICU's ucnv_convertEx, write it to a fresh file with fsync and rename it into a side
// folder. Two conversions: UTF-8 to UTF-16LE with CR LF line endings, and Windows Latin1 to UTF-8; on many
// small files (1 to 8 KiB) and on a few large ones. Collecting a tree of files is measured per file, at two
// sizes a factor of ten apart.
//
// Sizes: TALLOWBY_BENCH_FILES small files (default 10000; the collecting runs at that and ten times that),
// TALLOWBY_BENCH_LARGE large files (default 20) of TALLOWBY_BENCH_MB MiB (default 32 here). Text from
// TALLOWBY_CORPUS when set, generated otherwise.
//
// The counter peak_over_io of the large core runs is the most resident memory the batch added at once,
// divided by the largest input plus its output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/core/BatchFiles.h"
#include "../tests/platform/support/TempFolder.h"
#include "bench_util.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "platform/Reporter.h"
#include "platform/TextEncoding.h"

namespace {

namespace fs = std::filesystem;
namespace BES = BetterEncodingStuff;

size_t EnvCount(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  long n = v ? std::strtol(v, nullptr, 10) : 0;
  return n > 0 ? static_cast<size_t>(n) : fallback;
}

size_t SmallFiles() { return EnvCount("TALLOWBY_BENCH_FILES", 10000); }
size_t LargeFiles() { return EnvCount("TALLOWBY_BENCH_LARGE", 20); }
size_t LargeBytes() { return std::getenv("TALLOWBY_BENCH_MB") ? bench::InputBytes() : size_t{32} << 20; }

// ---- Input folders, made once and removed at exit ----

const TempFolder& TheScratch() {
  static TempFolder s;
  return s;
}

fs::path ScratchRoot() { return TheScratch().Path(); }

void WriteFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

using bench::IcuConvert;


// A slice of the pool of about `want` bytes that starts and ends on whole UTF-8 characters.
std::string Utf8Slice(const std::string& pool, size_t start, size_t want) {
  auto lead = [&](size_t i) { return i >= pool.size() || (static_cast<unsigned char>(pool[i]) & 0xC0) != 0x80; };
  while (!lead(start)) ++start;
  size_t end = std::min(pool.size(), start + want);
  while (!lead(end)) --end;
  return pool.substr(start, end - start);
}

struct FileSet {
  fs::path folder;
  std::vector<fs::path> files;
  size_t largest = 0;
  size_t total = 0;
};

// count files of 1 to 8 KiB in folders of 100, cut from the text; latin1 converts each to Windows Latin1.
FileSet MakeSmall(const char* name, const std::string& pool, bool latin1) {
  FileSet set;
  set.folder = ScratchRoot() / name;
  std::mt19937 rng(7);
  const size_t count = SmallFiles();
  for (size_t i = 0; i < count; ++i) {
    fs::path dir = set.folder / ("d" + std::to_string(i / 100));
    if (i % 100 == 0) fs::create_directories(dir);
    const size_t size = 1024 + rng() % (7 * 1024);
    std::string text = Utf8Slice(pool, rng() % (pool.size() - 9000), size);
    if (latin1) text = IcuConvert(Encodings::WindowsLatin1()->icuName.c_str(), "UTF-8", text);
    fs::path p = dir / ("f" + std::to_string(i) + ".txt");
    WriteFile(p, text);
    set.files.push_back(p);
    set.largest = std::max(set.largest, text.size());
    set.total += text.size();
  }
  return set;
}

FileSet MakeLarge(const char* name, const std::string& text) {
  FileSet set;
  set.folder = ScratchRoot() / name;
  fs::create_directories(set.folder);
  for (size_t i = 0; i < LargeFiles(); ++i) {
    fs::path p = set.folder / ("big" + std::to_string(i) + ".txt");
    WriteFile(p, text);
    set.files.push_back(p);
  }
  set.largest = text.size();
  set.total = text.size() * LargeFiles();
  return set;
}

const std::string& SmallPool() {
  static const std::string pool =
      bench::MixedText({"en", "fr", "de", "ru", "el", "ja", "zh", "ko", "ar", "he", "hi", "th", "emoji"}, 4 << 20);
  return pool;
}
const std::string& LatinPool() {
  static const std::string pool = bench::MixedText({"en", "fr", "de"}, 4 << 20);
  return pool;
}

const FileSet& SmallUtf8() {
  static const FileSet s = MakeSmall("small-utf8", SmallPool(), false);
  return s;
}
const FileSet& SmallLatin1() {
  static const FileSet s = MakeSmall("small-latin1", LatinPool(), true);
  return s;
}
const FileSet& LargeUtf8() {
  static const FileSet s = MakeLarge("large-utf8", bench::MixedText({"en", "fr", "ja", "ru", "emoji"}, LargeBytes()));
  return s;
}
const FileSet& LargeLatin1() {
  static const FileSet s = MakeLarge(
      "large-latin1",
      IcuConvert(Encodings::WindowsLatin1()->icuName.c_str(), "UTF-8", bench::MixedText({"en", "fr", "de"}, LargeBytes())));
  return s;
}

// ---- The two conversions ----

struct Conversion {
  const char* from;  // registry display name and ICU name of the source
  const char* icuFrom;
  const char* to;
  const char* icuTo;
  bool crlf;
};

const Conversion kUtf8ToUtf16Crlf{"UTF-8", "UTF-8", "UTF-16-LE", "UTF-16LE", true};
const Conversion kLatin1ToUtf8{"Windows Latin1", "windows-1252", "UTF-8", "UTF-8", false};

BetterEncodingPtr Entry(const char* name) {
  if (BES::Count() < 0) {
    BES::Add(8, true);
    BES::Add(16, false);
    BES::Add(Encodings::WindowsLatin1(), String("Windows Latin1"));
  }
  for (int32_t i = 0; i <= BES::Count(); ++i) {
    BetterEncodingPtr e = BES::Item(i);
    if (e && (e->Name().ToUTF8() == name || e->Name().ToUTF8().rfind(std::string(name) + " (", 0) == 0)) return e;
  }
  throw std::runtime_error(std::string("no registry entry ") + name);
}

// Counts what a run logs; a benchmark that logged anything did not do the work it claims.
struct CountingReporter : Reporter {
  int64_t problems = 0;
  std::string first;
  void ShowNote(std::string_view, NoteIcon) override {}
  bool AskOKCancel(std::string_view) override { return false; }
  void Beep() override {}
  void LogProblem(std::string_view line) override {
    if (problems++ == 0) first = std::string(line);
  }
};

// ---- Resident memory ----

int64_t StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::strtoll(line.c_str() + key.size(), nullptr, 10);
  }
  return -1;
}

// Starts a fresh high-water mark of resident memory; false where the kernel does not allow it.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

// ---- Runs ----

void RunCore(benchmark::State& state, const FileSet& set, const Conversion& c, bool measurePeak) {
  CountingReporter reporter;
  ScopedReporter installed(reporter);
  BatchFiles files;
  files.MoveOriginals = false;
  files.CollectTypes(String("*"));
  files.GotNewFile(FolderItem(set.folder.string()), 0, false, true);
  if (files.Count() != static_cast<int64_t>(set.files.size())) {
    state.SkipWithError("not every file was collected");
    return;
  }
  BetterConverter converter(Entry(c.from), Entry(c.to));
  converter.LineProcessType = c.crlf ? 3 : 0;
  double peakRatio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Freed memory goes back first, so what the run needs shows as new resident memory.
    malloc_trim(0);
    const int64_t before = StatusKiB("VmRSS");
    const bool peakOk = measurePeak && ResetPeak();
    state.ResumeTiming();
    files.ConvertAll(converter, nullptr);
    state.PauseTiming();
    if (peakOk) {
      const double added = static_cast<double>(StatusKiB("VmHWM") - before) * 1024;
      const double out = static_cast<double>(fs::file_size(set.files[0].parent_path() / files.MakeDirName(*converter.pTo).ToUTF8() /
                                                           set.files[0].filename()));
      peakRatio = std::max(peakRatio, added / (static_cast<double>(set.largest) + out));
    }
    state.ResumeTiming();
  }
  if (reporter.problems > 0) state.SkipWithError(("the run logged: " + reporter.first).c_str());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.files.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(set.total));
  if (measurePeak) state.counters["peak_over_io"] = peakRatio;
}

// Every line ending (CR LF, CR, LF) as CR LF, as the converter's line step does.
std::string ToCrlf(const std::string& in) {
  std::string out;
  out.reserve(in.size() + in.size() / 16 + 16);
  for (size_t i = 0; i < in.size(); ++i) {
    const char ch = in[i];
    if (ch == '\r' || ch == '\n') {
      out += "\r\n";
      if (ch == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else {
      out += ch;
    }
  }
  return out;
}

bool ReadWhole(const fs::path& p, std::string& out) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  if (ok) {
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (ok && got < out.size()) {
      ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n <= 0) ok = false;
      else got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}

bool WriteSynced(const fs::path& target, const std::string& bytes) {
  const fs::path temp = target.parent_path() / (target.filename().string() + ".tmp");
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok && ::rename(temp.c_str(), target.c_str()) == 0;
}

void RunMinimal(benchmark::State& state, const FileSet& set, const Conversion& c) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* from = ucnv_open(c.icuFrom, &err);
  UConverter* to = ucnv_open(c.icuTo, &err);
  if (U_FAILURE(err)) {
    state.SkipWithError("ICU converter missing");
    return;
  }
  const std::string side = std::string("Minimal_") + c.icuTo;
  for (const fs::path& p : set.files) fs::create_directories(p.parent_path() / side);
  std::string in, out;
  UChar pivot[4096];
  for (auto _ : state) {
    for (const fs::path& p : set.files) {
      if (!ReadWhole(p, in)) {
        state.SkipWithError("read failed");
        break;
      }
      const std::string& source = c.crlf ? (in = ToCrlf(in)) : in;
      out.resize(source.size() * 4 + 16);
      char* target = out.data();
      const char* src = source.data();
      UChar* pivotSource = pivot;
      UChar* pivotTarget = pivot;
      err = U_ZERO_ERROR;
      ucnv_convertEx(to, from, &target, out.data() + out.size(), &src, source.data() + source.size(), pivot,
                     &pivotSource, &pivotTarget, pivot + 4096, true, true, &err);
      if (U_FAILURE(err)) {
        state.SkipWithError(u_errorName(err));
        break;
      }
      out.resize(static_cast<size_t>(target - out.data()));
      if (!WriteSynced(p.parent_path() / side / p.filename(), out)) {
        state.SkipWithError("write failed");
        break;
      }
    }
  }
  ucnv_close(from);
  ucnv_close(to);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.files.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(set.total));
}

// A tree of n empty .txt files in folders of 100.
const fs::path& Tree(size_t n) {
  static std::vector<std::pair<size_t, fs::path>> made;
  for (const auto& [size, path] : made) {
    if (size == n) return path;
  }
  fs::path root = ScratchRoot() / ("tree" + std::to_string(n));
  for (size_t i = 0; i < n; ++i) {
    fs::path dir = root / ("d" + std::to_string(i / 100));
    if (i % 100 == 0) fs::create_directories(dir);
    WriteFile(dir / ("f" + std::to_string(i) + ".txt"), "");
  }
  made.emplace_back(n, root);
  return made.back().second;
}

void RunCollect(benchmark::State& state, size_t n) {
  const fs::path& root = Tree(n);
  for (auto _ : state) {
    BatchFiles files;
    files.CollectTypes(String(BatchFiles::kDefaultTypes));
    files.GotNewFile(FolderItem(root.string()), 0, false, true);
    if (files.Count() != static_cast<int64_t>(n)) state.SkipWithError("not every file was collected");
    benchmark::DoNotOptimize(files.Count());
  }
  state.counters["s_per_file"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const bool kRegistered = [] {
  struct Run {
    const char* name;
    const FileSet& (*set)();
    const Conversion* conversion;
  };
  const Run runs[] = {
      {"Small/UTF8_to_UTF16LE_CRLF", SmallUtf8, &kUtf8ToUtf16Crlf},
      {"Small/WinLatin1_to_UTF8", SmallLatin1, &kLatin1ToUtf8},
      {"Large/UTF8_to_UTF16LE_CRLF", LargeUtf8, &kUtf8ToUtf16Crlf},
      {"Large/WinLatin1_to_UTF8", LargeLatin1, &kLatin1ToUtf8},
  };
  for (const Run& r : runs) {
    const bool large = std::string(r.name).rfind("Large", 0) == 0;
    benchmark::RegisterBenchmark((std::string("Batch/") + r.name + "/Tallowby").c_str(),
                                 [r, large](benchmark::State& s) { RunCore(s, r.set(), *r.conversion, large); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Batch/") + r.name + "/MinimalLoop").c_str(),
                                 [r](benchmark::State& s) { RunMinimal(s, r.set(), *r.conversion); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (size_t n : {SmallFiles(), SmallFiles() * 10}) {
    benchmark::RegisterBenchmark(("Collect/" + std::to_string(n)).c_str(),
                                 [n](benchmark::State& s) { RunCollect(s, n); })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
