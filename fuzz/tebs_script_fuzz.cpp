// Custom script encodings read from any script and run on any text: no crash, no report left hanging,
// the same answers twice, UTF-8 handed out already decomposed, and each character counted once at most.
// Input: two bytes giving the script's length (little-endian), the script, then the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/TEBS.h"
#include "engine/TextEncodeByScript.h"
#include "engine/UnicodeStuff.h"
#include "platform/Reporter.h"
#include "platform/String.h"
#include "quibbet/Quibbet.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A damaged script is reported; here the reports only need to go somewhere quiet.
class QuietReporter final : public Reporter {
 public:
  void ShowNote(std::string_view, NoteIcon) override {}
  bool AskOKCancel(std::string_view) override { return false; }
  void Beep() override {}
  void LogProblem(std::string_view) override {}
};

bool ValidUTF8(std::string_view s) { return Quibbet(s, 8, true).Verify() == 0; }

// Characters of UTF-8 text, a byte that begins no valid sequence counted as one.
int64_t Characters(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto* end = p + s.size();
  int64_t n = 0;
  for (; p < end; ++n) p += std::max<size_t>(1, UnicodeStuff::UTF8Char(p, end));
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 8192) return 0;
  static QuietReporter quiet;
  SetReporter(&quiet);
  const size_t scriptLen = std::min<size_t>(data[0] | size_t{data[1]} << 8, size - 2);
  const std::string_view script(reinterpret_cast<const char*>(data + 2), scriptLen);
  const std::string_view text(reinterpret_cast<const char*>(data + 2 + scriptLen), size - 2 - scriptLen);

  // The pieces the reader is made of.
  const Quibbet line(script, 8, true);
  const Quibbet stripped = TEBS::StripComment(line);
  Check(stripped.Length() <= line.Length());
  Check(line.View().substr(0, static_cast<size_t>(stripped.Length())) == stripped.View());
  Check(stripped.View().find("//") == std::string_view::npos);
  TEBS::DecodeEntities(line);

  TextEncodeByScript enc(Quibbet(script, 0, true), String("Fuzz"));
  const String custom{std::string(text)};
  const String toUTF8 = enc.CustomToUTF8(custom);
  Check(toUTF8.Encoding() == Encodings::UTF8());
  Check(enc.CustomToUTF8(custom) == toUTF8);
  // What comes out as UTF-8 is decomposed already.
  if (ValidUTF8(toUTF8.View())) Check(UnicodeStuff::NFDBytes(toUTF8.View()) == toUTF8.View());
  const String fromUTF8 = enc.UTF8ToCustom(custom);
  Check(enc.UTF8ToCustom(custom) == fromUTF8);
  // Counting leaves the bytes as they are, and no character of the text counts more than once.
  int64_t replaced = 0;
  Check(enc.UTF8ToCustom(custom, &replaced) == fromUTF8);
  Check(replaced >= 0 && replaced <= Characters(text));
  if (enc.Valid()) enc.CustomToUTF8(fromUTF8);
  SetReporter(nullptr);
  return 0;
}
