// A table made from glibc's iconv by asking it once for every byte, byte pair and Unicode scalar value,
// for the encodings only iconv converts. Anything that shows a state (bytes that only shift, a shift back
// at the end) or characters longer than two bytes leaves the encoding to iconv's own road.
#include <iconv.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/LegacyTables.h"
#include "quibbet/AppendUTF8.h"

namespace LegacyTables {

namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// What iconv makes of one short input on its own.
struct Probe {
  bool whole = false;  // it took all of the input
  int error = 0;       // else why not: EILSEQ, or EINVAL for an input cut short
  bool shifted = false;  // ending the text wrote bytes: the encoding has states
  std::string out;
};

class Descriptor {
 public:
  Descriptor(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Descriptor() {
    if (cd_ != kNoDescriptor) iconv_close(cd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  bool Opened() const { return cd_ != kNoDescriptor; }

  Probe Run(std::string_view in) {
    Probe p;
    char buf[64];
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* s = const_cast<char*>(in.data());
    size_t left = in.size();
    char* t = buf;
    size_t room = sizeof buf;
    p.whole = iconv(cd_, &s, &left, &t, &room) != static_cast<size_t>(-1) && left == 0;
    if (!p.whole) p.error = errno;
    char* const written = t;
    if (p.whole) iconv(cd_, nullptr, nullptr, &t, &room);
    p.shifted = t != written;
    p.out.assign(buf, static_cast<size_t>(t - buf));
    return p;
  }

  // For a descriptor opened with //IGNORE: whether iconv writes nothing at all for the UTF-8 text, every
  // character of which it leaves out or drops.
  bool WritesNothing(std::string_view utf8) {
    char buf[256];
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* s = const_cast<char*>(utf8.data());
    size_t left = utf8.size();
    while (left) {
      char* t = buf;
      size_t room = sizeof buf;
      char* const from = s;
      const size_t r = iconv(cd_, &s, &left, &t, &room);
      if (t != buf) return false;
      if (r != static_cast<size_t>(-1)) break;
      if (errno != EILSEQ) return false;
      // glibc answers EILSEQ for what it left out, having gone on or not.
      if (s == from) {
        const auto lead = static_cast<uint8_t>(*s);
        const size_t n = std::min<size_t>(left, lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
        s += n;
        left -= n;
      }
    }
    char* t = buf;
    size_t room = sizeof buf;
    iconv(cd_, nullptr, nullptr, &t, &room);
    return t == buf;
  }

 private:
  iconv_t cd_;
};

// The one scalar value that the UTF-8 holds, -1 when it holds none or several.
int32_t OneCharacter(const std::string& utf8) {
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t n = static_cast<int32_t>(utf8.size());
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(p, i, n, c);
  return i == n && c >= 0 ? c : -1;
}

}  // namespace

std::unique_ptr<Table> MakeFromIconv(const std::string& iconvName, bool jisVariants) {
  if (iconvName.empty()) return nullptr;
  Descriptor reader("UTF-8", iconvName), writer(iconvName, "UTF-8");
  if (!reader.Opened() || !writer.Opened()) return nullptr;

  // Reading: every byte, and every pair of a byte that is no character alone.
  std::vector<Table::Entry> entries;
  std::unordered_map<uint32_t, char32_t> charOf;
  auto add = [&](uint32_t code, const Probe& p) {
    const int32_t c = OneCharacter(p.out);
    if (p.shifted || c < 0) return false;
    entries.push_back({code, std::u32string(1, static_cast<char32_t>(c)), false});
    charOf.emplace(code, static_cast<char32_t>(c));
    return true;
  };
  for (int a = 0; a < 256; ++a) {
    const char one[2] = {static_cast<char>(a), 0};
    const Probe alone = reader.Run(std::string_view(one, 1));
    if (alone.whole) {
      if (!add(static_cast<uint32_t>(a), alone)) return nullptr;
      continue;
    }
    for (int b = 0; b < 256; ++b) {
      const char two[2] = {static_cast<char>(a), static_cast<char>(b)};
      const Probe pair = reader.Run(std::string_view(two, 2));
      if (pair.whole) {
        if (!add(static_cast<uint32_t>(a << 8 | b), pair)) return nullptr;
      } else if (pair.error != EILSEQ || !pair.out.empty()) {
        return nullptr;  // a longer character, or one byte taken of two
      }
    }
  }

  // Writing: every scalar value. What iconv writes without a word but writes nothing for, the table lacks.
  // A block of characters for which iconv, leaving out what it cannot take, writes nothing at all (most of
  // the planes beyond the first) is passed over in one call.
  Descriptor skipping(iconvName + "//IGNORE", "UTF-8");
  std::vector<Table::OneWay> oneWay;
  std::unordered_map<char32_t, uint32_t> codeOf;
  std::string utf8;
  constexpr char32_t kBlock = 0x1000;
  std::vector<char> block(kBlock * 4);
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    if (c % kBlock == 0 && skipping.Opened()) {
      size_t n = 0;
      for (char32_t d = c; d < c + kBlock; ++d)
        if (d < 0xD800 || d >= 0xE000) U8_APPEND_UNSAFE(block.data(), n, d);
      if (n && skipping.WritesNothing(std::string_view(block.data(), n))) {
        c += kBlock - 1;
        continue;
      }
    }
    utf8.clear();
    AppendUTF8(utf8, c);
    const Probe p = writer.Run(utf8);
    if (!p.whole) {
      if (p.error != EILSEQ) return nullptr;
      continue;
    }
    if (p.shifted || p.out.size() > 2) return nullptr;
    if (p.out.empty()) continue;
    const auto* b = reinterpret_cast<const uint8_t*>(p.out.data());
    const uint32_t code = p.out.size() == 1 ? b[0] : static_cast<uint32_t>(b[0] << 8 | b[1]);
    const auto read = charOf.find(code);
    // Bytes iconv writes but does not read as one character of its own: not a table's kind of mapping.
    if (read == charOf.end()) return nullptr;
    codeOf.emplace(c, code);
    if (read->second != c) oneWay.push_back({c, code});
  }
  for (Table::Entry& e : entries) {
    const auto written = codeOf.find(e.chars[0]);
    e.decodeOnly = written == codeOf.end() || written->second != e.code;
  }
  return std::make_unique<Table>(std::move(entries), oneWay, jisVariants, false);
}

}  // namespace LegacyTables
