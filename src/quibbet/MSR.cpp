/*
 * Fills the shared replacement table and performs the replacement itself. ReplaceAll copies the
 * stretches between the matches that EachMatch reports and writes each replacement in place of its
 * match. DecodeEntity supplies those matches when XMLEntity is set.
 */
#include "quibbet/MSR.h"

#include <algorithm>
#include <cstring>
#include <optional>

void MSR::Add(const Quibbet& search, const Quibbet& replacement) {
  // Empty keys are skipped, so the table never holds an empty search value.
  if (search.Length() == 0) return;
  dict_->Set(search.View(), replacement);
}

void MSR::AddStr(std::string_view search, std::string_view replacement) {
  if (search.empty()) return;
  dict_->Set(search, Quibbet(replacement));
}

bool MSR::AddFirst(std::string_view search, std::string_view replacement) {
  if (search.empty()) return false;
  // SetIfAbsent leaves an existing replacement untouched.
  return dict_->SetIfAbsent(search, Quibbet(replacement));
}

size_t MSR::DecodeEntity(std::string_view text, char* utf8, size_t* utf8Length) {
  if (text.size() < 4 || text[0] != '&') return 0;
  if (text[1] != '#') {
    static constexpr struct {
      std::string_view name;
      char ch;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& e : kNamed) {
      // The named forms must match exactly, case and ';' included.
      if (text.substr(0, e.name.size()) == e.name) {
        utf8[0] = e.ch;
        *utf8Length = 1;
        return e.name.size();
      }
    }
    return 0;
  }
  // Only a lowercase 'x' marks hex. In "&#X41;" the 'X' is no decimal digit, so no digits are read
  // and 0 is returned.
  bool hex = text[2] == 'x';
  size_t i = hex ? 3 : 2;
  size_t firstDigit = i;
  uint32_t value = 0;
  bool tooBig = false;
  for (; i < text.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    int d = hex ? HexDigitValue(b) : (b >= '0' && b <= '9' ? b - '0' : -1);
    if (d < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    if (value > 0x10FFFF) {
      tooBig = true;
      // 0x110000 times 16 plus 15 still fits in 32 bits.
      value = 0x110000;  // keeps the product from overflowing while the digits run on
    }
  }
  // At least one digit and a closing ';' inside text are required, so "&#65" at the end of the
  // data decodes to nothing.
  if (i == firstDigit || i >= text.size() || text[i] != ';') return 0;
  if (tooBig || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  // Example: "&#x41;" yields 'A' with length 1 and returns 6.
  const Quibbet ch = Quibbet::Chr(value);
  std::memcpy(utf8, ch.Bytes(), static_cast<size_t>(ch.Length()));
  *utf8Length = static_cast<size_t>(ch.Length());
  return i + 1;
}

bool MSR::ReplaceAll(std::string_view data, std::string& out) const {
  std::optional<quibbet_detail::Sink> sink;
  size_t copied = 0;
  EachMatch(data, [&](size_t at, size_t length, std::string_view replacement, const Quibbet*) {
    // The sink is created only at the first match, so out stays untouched when nothing matches.
    // Its size guess is the data plus an eighth.
    if (!sink) sink.emplace(out, data.size() + data.size() / 8);
    sink->Put(data.data() + copied, at - copied);
    sink->Put(replacement.data(), replacement.size());
    copied = at + length;
  });
  if (!sink) return false;
  // The bytes after the last match are appended before Finish trims the string to what was
  // written.
  sink->Put(data.data() + copied, data.size() - copied);
  sink->Finish();
  return true;
}

Quibbet MSR::ReplaceAll(const Quibbet& data) const {
  std::string out;
  // Without any match the input value itself comes back.
  if (!ReplaceAll(data.View(), out)) return data;
  return Quibbet(std::move(out), data.UTF(), data.BigEndian());
}
