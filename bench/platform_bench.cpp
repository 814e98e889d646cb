// TextConverter against the library it stands on, on the same input: ICU's ucnv_convertEx for
// Windows Latin1 and Shift_JIS both ways and for DOS Latin US to UTF-8 (the control-byte mend's
// path), glibc iconv for JOHAB to UTF-8, both beside the double-byte decoders. The BM_Iconv_ group runs
// the encodings only iconv converts (Johab, EBCDIC US) both ways beside `iconv -c`, on text with and
// without characters they lack. The encodings of built-in
// tables have no converter elsewhere: Mac Japanese and Mac Chinese Traditional run against ICU's Shift_JIS
// and Big5 on the same bytes. The BM_Table_ group runs single-byte tables of several scripts both ways
// against ICU and iconv. memcpy of the same input beside them gives the bound; the double-byte decoders run
// once more on the SSE2 baseline kernel.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>
#include <unicode/ucnv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "platform/TextEncoding.h"
#include "quibbet/QuibbetKernels.h"

namespace {

// Freed blocks stay in the heap for the next run, for every contestant alike: otherwise each run maps
// fresh pages and the kernel's page faults, not the conversion, are what is timed.
const bool kKeepFreedMemory = [] {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

std::string Convert(const TextEncoding* from, const TextEncoding* to, const std::string& in) {
  auto c = GetTextConverter(from, to);
  if (!c) throw std::runtime_error("no converter");
  return c->ConvertBytes(in);
}

const std::string& Utf8Latin() {
  static const std::string s = bench::MixedText({"en", "fr", "de"});
  return s;
}
const std::string& Utf8Japanese() {
  static const std::string s = bench::MixedText({"ja", "en"});
  return s;
}
const std::string& Utf8Korean() {
  static const std::string s = bench::MixedText({"ko", "en"});
  return s;
}
const std::string& Cp1252() {
  static const std::string s = Convert(Encodings::UTF8(), Encodings::WindowsLatin1(), Utf8Latin());
  return s;
}
const std::string& Cp437() {
  static const std::string s = Convert(Encodings::UTF8(), Encodings::DOSLatinUS(), Utf8Latin());
  return s;
}
const std::string& ShiftJIS() {
  static const std::string s = Convert(Encodings::UTF8(), GetTextEncoding(0xA01), Utf8Japanese());
  return s;
}
const std::string& Utf8Chinese() {
  static const std::string s = bench::MixedText({"zh", "en"});
  return s;
}
const std::string& MacJapanese() {
  static const std::string s = Convert(Encodings::UTF8(), Encodings::MacJapanese(), Utf8Japanese());
  return s;
}
const std::string& MacChineseTrad() {
  static const std::string s = Convert(Encodings::UTF8(), Encodings::MacChineseTrad(), Utf8Chinese());
  return s;
}
const std::string& Johab() {
  static const std::string s = Convert(Encodings::UTF8(), GetTextEncoding(0x641), Utf8Korean());
  return s;
}

const std::string& EucJP() {
  static const std::string s = Convert(Encodings::UTF8(), GetTextEncoding(0x920), Utf8Japanese());
  return s;
}
const std::string& EucKR() {
  static const std::string s = Convert(Encodings::UTF8(), GetTextEncoding(0x940), Utf8Korean());
  return s;
}
const std::string& Big5() {
  static const std::string s = Convert(Encodings::UTF8(), GetTextEncoding(0x423), Utf8Chinese());
  return s;
}
const std::string& Gbk() {
  static const std::string s = Convert(Encodings::UTF8(), GetTextEncoding(0x631), Utf8Chinese());
  return s;
}

// A pass over memory: a fresh buffer and a copy of the same input, the bound of the table road.
void Memcpy(benchmark::State& state, const std::string& in) {
  for (auto _ : state) {
    std::unique_ptr<char[]> out(new char[in.size()]);
    std::memcpy(out.get(), in.data(), in.size());
    benchmark::DoNotOptimize(out.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void Tallowby(benchmark::State& state, const TextEncoding* from, const TextEncoding* to, const std::string& in) {
  auto c = GetTextConverter(from, to);
  size_t out = 0;
  for (auto _ : state) {
    std::string r = c->ConvertBytes(in);
    out = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["out_bytes"] = static_cast<double>(out);
}

// The same on the SSE2 baseline kernel, to show the gain of the wider one.
void TallowbyBaseline(benchmark::State& state, const TextEncoding* from, const TextEncoding* to, const std::string& in) {
  QuibbetKernel own = QuibbetKernels::Active();
  QuibbetKernels::Use(QuibbetKernel::SSE2);
  Tallowby(state, from, to, in);
  QuibbetKernels::Use(own);
}

// The peers take a buffer of the worst-case size for each run, as a converting program would.
void Icu(benchmark::State& state, const char* fromName, const char* toName, const std::string& in) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* from = ucnv_open(fromName, &err);
  UConverter* to = ucnv_open(toName, &err);
  if (U_FAILURE(err)) throw std::runtime_error("ucnv_open failed");
  const size_t cap = in.size() * 3 + 16;
  const int kPivot = 8192;
  UChar pivot[kPivot];
  for (auto _ : state) {
    std::unique_ptr<char[]> out(new char[cap]);
    char* t = out.get();
    const char* s = in.data();
    UChar* ps = pivot;
    UChar* pt = pivot;
    err = U_ZERO_ERROR;
    ucnv_convertEx(to, from, &t, out.get() + cap, &s, in.data() + in.size(), pivot, &ps, &pt, pivot + kPivot, true,
                   true, &err);
    benchmark::DoNotOptimize(t);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  ucnv_close(from);
  ucnv_close(to);
}

// glibc's iconv over the whole input. With skipping, what it cannot take is left out and the conversion goes
// on, as `iconv -c` does.
void Iconv(benchmark::State& state, const char* fromName, const char* toName, const std::string& in,
           bool skipping = false) {
  iconv_t cd = iconv_open(skipping ? (std::string(toName) + "//IGNORE").c_str() : toName, fromName);
  const size_t cap = in.size() * 3 + 16;
  for (auto _ : state) {
    std::unique_ptr<char[]> out(new char[cap]);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* s = const_cast<char*>(in.data());
    size_t left = in.size();
    char* t = out.get();
    size_t room = cap;
    // With //IGNORE glibc still answers EILSEQ after the characters it left out; go on as iconv -c does.
    while (left && iconv(cd, &s, &left, &t, &room) == static_cast<size_t>(-1) && skipping && errno == EILSEQ) {
    }
    benchmark::DoNotOptimize(t);
    if (left) {
      state.SkipWithError("iconv stopped before the end of the input");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  iconv_close(cd);
}

void BM_Cp1252ToUTF8_Tallowby(benchmark::State& s) { Tallowby(s, Encodings::WindowsLatin1(), Encodings::UTF8(), Cp1252()); }
void BM_Cp1252ToUTF8_ICU(benchmark::State& s) { Icu(s, "ibm-5348_P100-1997", "UTF-8", Cp1252()); }
void BM_UTF8ToCp1252_Tallowby(benchmark::State& s) { Tallowby(s, Encodings::UTF8(), Encodings::WindowsLatin1(), Utf8Latin()); }
void BM_UTF8ToCp1252_ICU(benchmark::State& s) { Icu(s, "UTF-8", "ibm-5348_P100-1997", Utf8Latin()); }
void BM_Cp437ToUTF8_Tallowby(benchmark::State& s) { Tallowby(s, Encodings::DOSLatinUS(), Encodings::UTF8(), Cp437()); }
void BM_Cp437ToUTF8_ICU(benchmark::State& s) { Icu(s, "ibm-437_P100-1995", "UTF-8", Cp437()); }
void BM_ShiftJISToUTF8_Tallowby(benchmark::State& s) { Tallowby(s, GetTextEncoding(0xA01), Encodings::UTF8(), ShiftJIS()); }
void BM_ShiftJISToUTF8_ICU(benchmark::State& s) { Icu(s, "ibm-943_P15A-2003", "UTF-8", ShiftJIS()); }
void BM_UTF8ToShiftJIS_Tallowby(benchmark::State& s) { Tallowby(s, Encodings::UTF8(), GetTextEncoding(0xA01), Utf8Japanese()); }
void BM_UTF8ToShiftJIS_ICU(benchmark::State& s) { Icu(s, "UTF-8", "ibm-943_P15A-2003", Utf8Japanese()); }
void BM_MacJapaneseToUTF8_Tallowby(benchmark::State& s) { Tallowby(s, Encodings::MacJapanese(), Encodings::UTF8(), MacJapanese()); }
void BM_MacJapaneseToUTF8_ICUShiftJIS(benchmark::State& s) { Icu(s, "ibm-943_P15A-2003", "UTF-8", MacJapanese()); }
void BM_UTF8ToMacJapanese_Tallowby(benchmark::State& s) { Tallowby(s, Encodings::UTF8(), Encodings::MacJapanese(), Utf8Japanese()); }
void BM_UTF8ToMacJapanese_ICUShiftJIS(benchmark::State& s) { Icu(s, "UTF-8", "ibm-943_P15A-2003", Utf8Japanese()); }
void BM_MacChineseTradToUTF8_Tallowby(benchmark::State& s) { Tallowby(s, Encodings::MacChineseTrad(), Encodings::UTF8(), MacChineseTrad()); }
void BM_MacChineseTradToUTF8_ICUBig5(benchmark::State& s) { Icu(s, "windows-950-2000", "UTF-8", MacChineseTrad()); }
void BM_UTF8ToMacChineseTrad_Tallowby(benchmark::State& s) { Tallowby(s, Encodings::UTF8(), Encodings::MacChineseTrad(), Utf8Chinese()); }
void BM_UTF8ToMacChineseTrad_ICUBig5(benchmark::State& s) { Icu(s, "UTF-8", "windows-950-2000", Utf8Chinese()); }
void BM_Cp1252ToUTF8_memcpy(benchmark::State& s) { Memcpy(s, Cp1252()); }
void BM_UTF8ToCp1252_memcpy(benchmark::State& s) { Memcpy(s, Utf8Latin()); }
void BM_ShiftJISToUTF8_memcpy(benchmark::State& s) { Memcpy(s, ShiftJIS()); }
void BM_EucJPToUTF8_Tallowby(benchmark::State& s) { Tallowby(s, GetTextEncoding(0x920), Encodings::UTF8(), EucJP()); }
void BM_EucJPToUTF8_ICU(benchmark::State& s) { Icu(s, "euc-jp-2007", "UTF-8", EucJP()); }
void BM_EucJPToUTF8_memcpy(benchmark::State& s) { Memcpy(s, EucJP()); }
void BM_Big5ToUTF8_Tallowby(benchmark::State& s) { Tallowby(s, GetTextEncoding(0x423), Encodings::UTF8(), Big5()); }
void BM_Big5ToUTF8_ICU(benchmark::State& s) { Icu(s, "windows-950-2000", "UTF-8", Big5()); }
void BM_Big5ToUTF8_memcpy(benchmark::State& s) { Memcpy(s, Big5()); }
void BM_GBKToUTF8_Tallowby(benchmark::State& s) { Tallowby(s, GetTextEncoding(0x631), Encodings::UTF8(), Gbk()); }
void BM_GBKToUTF8_ICU(benchmark::State& s) { Icu(s, "windows-936-2000", "UTF-8", Gbk()); }
void BM_GBKToUTF8_memcpy(benchmark::State& s) { Memcpy(s, Gbk()); }
void BM_EucKRToUTF8_Tallowby(benchmark::State& s) { Tallowby(s, GetTextEncoding(0x940), Encodings::UTF8(), EucKR()); }
void BM_EucKRToUTF8_ICU(benchmark::State& s) { Icu(s, "ibm-970_P110_P110-2006_U2", "UTF-8", EucKR()); }
void BM_EucKRToUTF8_memcpy(benchmark::State& s) { Memcpy(s, EucKR()); }
void BM_ShiftJISToUTF8_iconv(benchmark::State& s) { Iconv(s, "CP932", "UTF-8", ShiftJIS()); }
void BM_EucJPToUTF8_iconv(benchmark::State& s) { Iconv(s, "EUC-JP", "UTF-8", EucJP()); }
void BM_Big5ToUTF8_iconv(benchmark::State& s) { Iconv(s, "CP950", "UTF-8", Big5()); }
void BM_GBKToUTF8_iconv(benchmark::State& s) { Iconv(s, "GBK", "UTF-8", Gbk()); }
void BM_EucKRToUTF8_iconv(benchmark::State& s) { Iconv(s, "EUC-KR", "UTF-8", EucKR()); }
void BM_ShiftJISToUTF8_Tallowby_sse2(benchmark::State& s) { TallowbyBaseline(s, GetTextEncoding(0xA01), Encodings::UTF8(), ShiftJIS()); }
void BM_EucJPToUTF8_Tallowby_sse2(benchmark::State& s) { TallowbyBaseline(s, GetTextEncoding(0x920), Encodings::UTF8(), EucJP()); }
void BM_Big5ToUTF8_Tallowby_sse2(benchmark::State& s) { TallowbyBaseline(s, GetTextEncoding(0x423), Encodings::UTF8(), Big5()); }
void BM_GBKToUTF8_Tallowby_sse2(benchmark::State& s) { TallowbyBaseline(s, GetTextEncoding(0x631), Encodings::UTF8(), Gbk()); }
void BM_EucKRToUTF8_Tallowby_sse2(benchmark::State& s) { TallowbyBaseline(s, GetTextEncoding(0x940), Encodings::UTF8(), EucKR()); }
void BM_JohabToUTF8_Tallowby(benchmark::State& s) { Tallowby(s, GetTextEncoding(0x641), Encodings::UTF8(), Johab()); }
void BM_JohabToUTF8_iconv(benchmark::State& s) { Iconv(s, "JOHAB", "UTF-8", Johab()); }

void Timed(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }

// The encodings only iconv converts, both ways, beside iconv -c on the same text. Written: Latin text
// with the characters Johab and EBCDIC US lack (é ï ü ß among them), and text without any (Korean and
// English for Johab; for EBCDIC US the Latin text with what it lacks left out by iconv). Read: that text
// without any in the encoding, and Windows Latin1 bytes, many of which the encoding does not define.
struct IconvRoad {
  const char* name;
  const TextEncoding* (*enc)();
  const char* iconv;
};

const std::vector<IconvRoad>& IconvRoads() {
  static const std::vector<IconvRoad> roads{
      {"WindowsKoreanJohab", [] { return Encodings::WindowsKoreanJohab(); }, "JOHAB"},
      {"KSC92Johab", [] { return GetTextEncoding(0x641); }, "JOHAB"},
      {"EbcdicUS", [] { return GetTextEncoding(0xC01); }, "EBCDIC-US"},
  };
  return roads;
}

// The UTF-8 text without the characters the iconv encoding lacks.
std::string HeldBy(const char* iconvName, const std::string& utf8) {
  iconv_t to = iconv_open((std::string(iconvName) + "//IGNORE").c_str(), "UTF-8");
  iconv_t back = iconv_open("UTF-8", iconvName);
  std::string bytes(utf8.size() * 2 + 16, '\0'), out(utf8.size() * 3 + 16, '\0');
  char* s = const_cast<char*>(utf8.data());
  size_t left = utf8.size();
  char* t = bytes.data();
  size_t room = bytes.size();
  while (left && iconv(to, &s, &left, &t, &room) == static_cast<size_t>(-1) && errno == EILSEQ) {
  }
  bytes.resize(static_cast<size_t>(t - bytes.data()));
  s = bytes.data();
  left = bytes.size();
  t = out.data();
  room = out.size();
  iconv(back, &s, &left, &t, &room);
  out.resize(static_cast<size_t>(t - out.data()));
  iconv_close(to);
  iconv_close(back);
  return out;
}

void RegisterIconvRoads() {
  for (const IconvRoad& r : IconvRoads()) {
    const IconvRoad* rp = &r;
    // The texts, made on first use: the Latin text with unmappable characters, and one without.
    auto text = [rp](bool held) -> const std::string& {
      static std::vector<std::string> texts(2 * IconvRoads().size());
      std::string& t = texts[static_cast<size_t>(rp - IconvRoads().data()) * 2 + (held ? 1 : 0)];
      if (t.empty()) {
        const bool johab = std::string(rp->iconv) == "JOHAB";
        t = held ? (johab ? HeldBy(rp->iconv, Utf8Korean()) : HeldBy(rp->iconv, Utf8Latin())) : Utf8Latin();
      }
      return t;
    };
    // What is read: the text held, in the encoding; and the Windows Latin1 bytes of the Latin text, many
    // of which the encoding does not define.
    auto encoded = [rp, text](bool held) -> const std::string& {
      static std::vector<std::string> texts(IconvRoads().size());
      std::string& t = texts[static_cast<size_t>(rp - IconvRoads().data())];
      if (!held) return Cp1252();
      if (t.empty()) t = Convert(Encodings::UTF8(), rp->enc(), text(true));
      return t;
    };
    for (bool held : {false, true}) {
      const std::string kind = held ? "Held" : "Unmappable";
      const std::string enc = "UTF8To" + std::string(r.name) + "_" + kind;
      Timed(benchmark::RegisterBenchmark(("BM_Iconv_" + enc + "_Tallowby").c_str(), [=](benchmark::State& s) {
        Tallowby(s, Encodings::UTF8(), rp->enc(), text(held));
      }));
      Timed(benchmark::RegisterBenchmark(("BM_Iconv_" + enc + "_iconv_c").c_str(), [=](benchmark::State& s) {
        Iconv(s, "UTF-8", rp->iconv, text(held), true);
      }));
      const std::string dec = std::string(r.name) + "ToUTF8_" + (held ? "Held" : "Undefined");
      Timed(benchmark::RegisterBenchmark(("BM_Iconv_" + dec + "_Tallowby").c_str(), [=](benchmark::State& s) {
        Tallowby(s, rp->enc(), Encodings::UTF8(), encoded(held));
      }));
      Timed(benchmark::RegisterBenchmark(("BM_Iconv_" + dec + "_iconv_c").c_str(), [=](benchmark::State& s) {
        Iconv(s, rp->iconv, "UTF-8", encoded(held), true);
      }));
    }
  }
}

// The single-byte table road both ways, on the corpus texts each table is made for: Tallowby (widest
// kernel, and AVX2 and the SSE2 baseline forced), ICU, iconv (decoding) and memcpy of the input, in one run.
struct SingleByte {
  const char* name;
  const TextEncoding* (*enc)();
  const char* icu;
  const char* iconv;
  std::string (*text)();  // the UTF-8 text
};

const std::vector<SingleByte>& SingleByteCases() {
  static const std::vector<SingleByte> cases{
      {"Cp1252", [] { return Encodings::WindowsLatin1(); }, "ibm-5348_P100-1997", "CP1252", [] { return bench::MixedText({"en", "fr", "de"}); }},
      {"Cp1250", [] { return Encodings::WindowsLatin2(); }, "ibm-5346_P100-1998", "CP1250", [] { return bench::MixedText({"pl", "cs"}); }},
      {"Cp1251", [] { return Encodings::WindowsCyrillic(); }, "ibm-5347_P100-1998", "CP1251", [] { return bench::MixedText({"ru"}); }},
      {"Cp1253", [] { return Encodings::WindowsGreek(); }, "ibm-5349_P100-1998", "CP1253", [] { return bench::MixedText({"el"}); }},
      {"Koi8R", [] { return Encodings::KOI8_R(); }, "ibm-878_P100-1996", "KOI8-R", [] { return bench::MixedText({"ru"}); }},
      {"Cp866", [] { return Encodings::DOSRussian(); }, "ibm-866_P100-1995", "CP866", [] { return bench::MixedText({"ru"}); }},
      {"Cp437", [] { return Encodings::DOSLatinUS(); }, "ibm-437_P100-1995", "CP437", [] { return bench::MixedText({"en", "fr", "de"}); }},
      {"MacRoman", [] { return Encodings::MacRoman(); }, "macos-0_2-10.2", "MACINTOSH", [] { return bench::MixedText({"en", "fr", "de"}); }},
      {"MacCyrillic", [] { return Encodings::MacCyrillic(); }, "macos-7_3-10.2", "MAC-CYRILLIC", [] { return bench::MixedText({"ru"}); }},
  };
  return cases;
}

// The UTF-8 text of a case and the same in its encoding, made once.
const std::string& SingleByteText(const SingleByte& c, bool utf8) {
  static std::vector<std::pair<std::string, std::string>> texts(SingleByteCases().size());
  auto& t = texts[static_cast<size_t>(&c - SingleByteCases().data())];
  if (t.first.empty()) {
    t.first = c.text();
    t.second = Convert(Encodings::UTF8(), c.enc(), t.first);
  }
  return utf8 ? t.first : t.second;
}

void RegisterSingleByte() {
  for (const SingleByte& c : SingleByteCases()) {
    for (bool decode : {true, false}) {
      std::string base = std::string("BM_Table_") + (decode ? c.name + std::string("ToUTF8") : "UTF8To" + std::string(c.name));
      const SingleByte* cp = &c;
      auto from = [cp, decode] { return decode ? cp->enc() : Encodings::UTF8(); };
      auto to = [cp, decode] { return decode ? Encodings::UTF8() : cp->enc(); };
      Timed(benchmark::RegisterBenchmark((base + "_Tallowby").c_str(), [=](benchmark::State& s) {
        Tallowby(s, from(), to(), SingleByteText(*cp, !decode));
      }));
      // Narrower kernels forced, to show what the wider ones gain.
      for (QuibbetKernel k : {QuibbetKernel::SSE2, QuibbetKernel::AVX2}) {
        if (!QuibbetKernels::Runs(k)) continue;
        Timed(benchmark::RegisterBenchmark((base + "_Tallowby_" + std::string(QuibbetKernels::Name(k))).c_str(),
                                           [=](benchmark::State& s) {
                                             QuibbetKernel own = QuibbetKernels::Active();
                                             QuibbetKernels::Use(k);
                                             Tallowby(s, from(), to(), SingleByteText(*cp, !decode));
                                             QuibbetKernels::Use(own);
                                           }));
      }
      Timed(benchmark::RegisterBenchmark((base + "_ICU").c_str(), [=](benchmark::State& s) {
        Icu(s, decode ? cp->icu : "UTF-8", decode ? "UTF-8" : cp->icu, SingleByteText(*cp, !decode));
      }));
      // iconv stops at the first character its target lacks, so it runs the decoding way alone.
      if (decode)
        Timed(benchmark::RegisterBenchmark((base + "_iconv").c_str(), [=](benchmark::State& s) {
          Iconv(s, cp->iconv, "UTF-8", SingleByteText(*cp, false));
        }));
      Timed(benchmark::RegisterBenchmark((base + "_memcpy").c_str(),
                                   [=](benchmark::State& s) { Memcpy(s, SingleByteText(*cp, !decode)); }));
    }
  }
}

const bool kSingleByteRegistered = [] {
  RegisterSingleByte();
  RegisterIconvRoads();
  return true;
}();

}  // namespace

BENCHMARK(BM_Cp1252ToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cp1252ToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cp1252ToUTF8_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToCp1252_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToCp1252_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToCp1252_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cp437ToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cp437ToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShiftJISToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShiftJISToUTF8_Tallowby_sse2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShiftJISToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShiftJISToUTF8_iconv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShiftJISToUTF8_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EucJPToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EucJPToUTF8_Tallowby_sse2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EucJPToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EucJPToUTF8_iconv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EucJPToUTF8_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Big5ToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Big5ToUTF8_Tallowby_sse2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Big5ToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Big5ToUTF8_iconv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Big5ToUTF8_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GBKToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GBKToUTF8_Tallowby_sse2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GBKToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GBKToUTF8_iconv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GBKToUTF8_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EucKRToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EucKRToUTF8_Tallowby_sse2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EucKRToUTF8_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EucKRToUTF8_iconv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EucKRToUTF8_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToShiftJIS_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToShiftJIS_ICU)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MacJapaneseToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MacJapaneseToUTF8_ICUShiftJIS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToMacJapanese_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToMacJapanese_ICUShiftJIS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MacChineseTradToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MacChineseTradToUTF8_ICUBig5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToMacChineseTrad_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UTF8ToMacChineseTrad_ICUBig5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JohabToUTF8_Tallowby)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JohabToUTF8_iconv)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
