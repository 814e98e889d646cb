// The settings window's preview recomputation (UpdateSelection: the conversion, the round trip into UTF-8,
// the byte map, the line-ending analysis, the count and setting the pane's text) beside the bare engine
// conversion of the same text, on a 10,000-byte preview as the batch window passes it and on a 5 MiB
// text as the clipboard action may. The text is French in Windows Latin1 (the corpus's when
// TALLOWBY_CORPUS is set), converted to UTF-8 and previewed in UTF-8, or converted to UTF-16 and
// previewed in the target's own bytes ("Preview in UTF-8" unchecked), or converted to Windows KoreanJohab,
// which lacks its accented letters, and previewed in UTF-8.
//
// The ratio that counts: Window/Preview_<target>/<size> over Engine/<target>/<size>, CPU time. A long text
// enters the pane in pieces from the event loop after UpdateSelection returns; Window/WholePane_<target>
// adds those pieces too.
//
// History/Load/<rows> reads a history file of that many distinct rows, and Window/InitHistory/<rows> fills
// the window's history from such a file, as the window's creation at start-up does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

#include "bench_util.h"
#include "engine/BetterConvResult.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncodingStuff.h"
#include "helpers/BlarghField.h"
#include "helpers/WenlosHandyStuff.h"
#include "helpers/XButton.h"
#include "platform/FolderItem.h"
#include "platform/String.h"
#include "platform/TextEncoding.h"
#include "settings/ConversionHistory.h"
#include "settings/WinSettings.h"

namespace {

// The window with the two steps of a use that GetConverter runs around its modal run, made reachable.
class BenchSettings : public WinSettings {
 public:
  BenchSettings() = default;
  using WinSettings::SetPreview;
  using WinSettings::UpdateSelection;
  using WinSettings::FlushPane;
  using WinSettings::HistoryFile;
  using WinSettings::InitHistory;
};

BenchSettings* window = nullptr;

const String& Text(int64_t bytes) {
  static String small, large;
  String& s = bytes <= 10000 ? small : large;
  if (s.IsEmpty()) {
    const std::string utf8 = bench::MixedText({"fr"}, static_cast<size_t>(bytes) * 11 / 10);
    std::string latin1 = String::FromUTF8(utf8).ConvertEncoding(Encodings::WindowsLatin1()).Bytes();
    latin1.resize(static_cast<size_t>(bytes));
    s = String(latin1, nullptr);
  }
  return s;
}

BetterEncodingPtr From() { return BetterEncodingStuff::Get(Encodings::WindowsLatin1()); }

// The target, and whether the preview is converted back into UTF-8 for the pane.
struct Target {
  BetterEncodingPtr (*encoding)();
  bool roundTrip;
};
const Target kUTF8{&BetterEncodingStuff::UTF8, true};
// The entry "UTF-16-LE" of the pop-up.
const Target kUTF16Raw{[] { return BetterEncodingStuff::Get(16, false); }, false};
// Windows KoreanJohab, which glibc's iconv converts and which lacks the accented letters of the text,
// previewed in UTF-8.
const Target kJohab{[] { return BetterEncodingStuff::Get(Encodings::WindowsKoreanJohab()); }, true};

// wholePane: the rest of a long text enters the pane at once too, instead of from the event loop.
void Window(benchmark::State& state, Target target, bool wholePane) {
  const String& text = Text(state.range(0));
  window->Init();
  window->Result->pFrom = From();
  window->Result->pTo = target.encoding();
  window->ckRoundTrip->setChecked(target.roundTrip);
  window->SetPreview(text, false);
  // The first recomputation of a use also analyses the line endings, once for the use: a change does not.
  window->UpdateSelection();
  for (auto _ : state) {
    window->UpdateSelection();
    if (wholePane) window->FlushPane();
    benchmark::DoNotOptimize(window->data->Data.LenB());
  }
  if (window->data->HasError() || !window->pbOK->isEnabled()) state.SkipWithError("the preview failed");
  state.SetBytesProcessed(state.iterations() * text.LenB());
}

void Engine(benchmark::State& state, Target target) {
  const String& text = Text(state.range(0));
  BetterConverter c(From(), target.encoding());
  // One record for every conversion, as the window keeps one for a use: neither pays for fresh memory.
  BetterConvResult r;
  for (auto _ : state) {
    r.Data = text;
    r.ErrMsg = String();
    c.Convert(r);
    benchmark::DoNotOptimize(r.Data.LenB());
  }
  state.SetBytesProcessed(state.iterations() * text.LenB());
}

BENCHMARK_CAPTURE(Engine, UTF8, kUTF8)->Arg(10000)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Window, Preview_UTF8, kUTF8, false)->Arg(10000)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Window, WholePane_UTF8, kUTF8, true)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Engine, UTF16, kUTF16Raw)->Arg(10000)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Window, Preview_UTF16Raw, kUTF16Raw, false)->Arg(10000)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Window, WholePane_UTF16Raw, kUTF16Raw, true)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Engine, Johab, kJohab)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Window, Preview_Johab, kJohab, false)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Window, WholePane_Johab, kJohab, true)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);

// A history file of that many distinct conversion names, each followed by a CR, about 25 bytes a row;
// every fourth names a custom encoding with a letter beyond ASCII.
std::string HistoryFileText(int64_t rows) {
  static const char* const kTargets[] = {"UTF-8", "UTF-16-LE", "UTF-32", "UTF-8, LF (Unix)"};
  std::string text;
  for (int64_t i = 0; i < rows; ++i)
    text += (i % 4 == 3 ? "Dr\xC3\xBC" "cke " : "MacRoman ") + std::to_string(i) + " to " + kTargets[i % 4] + "\r";
  return text;
}

void HistoryLoad(benchmark::State& state) {
  const std::string file = HistoryFileText(state.range(0));
  ConversionHistory h;
  for (auto _ : state) {
    h.Load(file);
    benchmark::DoNotOptimize(h.Rows().data());
  }
  if (h.Rows().size() != static_cast<size_t>(state.range(0))) state.SkipWithError("rows were lost");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void WindowInitHistory(benchmark::State& state) {
  const String file(HistoryFileText(state.range(0)), Encodings::UTF8());
  if (!WenlosHandyStuff::Data(window->HistoryFile(), "text/plain", file)) {
    state.SkipWithError("the history file could not be written");
    return;
  }
  // As at the window's creation: no preview to recompute when the newest row is applied.
  window->SetPreview(String(), false);
  for (auto _ : state) {
    window->InitHistory();
    benchmark::DoNotOptimize(window->pmHistory->count());
  }
  if (window->pmHistory->count() != state.range(0)) state.SkipWithError("rows were lost");
  window->HistoryFile().Delete();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(HistoryLoad)->Name("History/Load")->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowInitHistory)->Name("Window/InitHistory")->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir config, appFolder;
  setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  SpecialFolder::OverrideApplicationFolder(appFolder.path().toStdString());
  QApplication app(argc, argv);
  window = SpecialWindow::Make<BenchSettings>();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete window;
  return 0;
}
