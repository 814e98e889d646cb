// Base64 and Quoted-Printable decoding (RFC 2045), lenient on bad input as mail readers are.
#include <array>

#include "platform/String.h"
#include "quibbet/Quibbet.h"

namespace {

constexpr int8_t kSkip = -1;
constexpr int8_t kPad = -2;

constexpr std::array<int8_t, 256> MakeBase64Table() {
  std::array<int8_t, 256> t{};
  for (auto& v : t) v = kSkip;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
  t['='] = kPad;
  return t;
}
constexpr std::array<int8_t, 256> kBase64 = MakeBase64Table();

}  // namespace

// Characters outside the alphabet are ignored. "=" ends a group, so pieces encoded one after the
// other decode as one; a cut group gives the bytes it holds in full.
String DecodeBase64(const String& text) {
  std::string_view in = text.View();
  std::string out;
  out.reserve(in.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    int8_t v = kBase64[c];
    if (v >= 0) {
      acc = (acc << 6) | static_cast<uint32_t>(v);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out.push_back(static_cast<char>((acc >> bits) & 0xFF));
      }
    } else if (v == kPad) {
      acc = 0;
      bits = 0;
    }
  }
  return String(std::move(out));
}

// "=XX" (either letter case) gives the byte, "=" at the end of a line joins the lines, and white
// space at the end of a line is transport padding and goes. Any other "=" stays as it is.
String DecodeQuotedPrintable(const String& text) {
  std::string_view in = text.View();
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  const size_t n = in.size();
  while (i < n) {
    uint8_t c = static_cast<uint8_t>(in[i]);
    if (c == ' ' || c == '\t') {
      size_t j = i;
      while (j < n && (in[j] == ' ' || in[j] == '\t')) ++j;
      if (j == n || in[j] == '\r' || in[j] == '\n') {
        i = j;  // padding before a line end
      } else {
        out.append(in.data() + i, j - i);
        i = j;
      }
      continue;
    }
    if (c != '=') {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (i + 2 < n && HexDigitValue(in[i + 1]) >= 0 && HexDigitValue(in[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigitValue(in[i + 1]) * 16 + HexDigitValue(in[i + 2])));
      i += 3;
      continue;
    }
    // A soft line break: "=", optional padding, then CR LF, LF or CR (or the end of the text).
    size_t j = i + 1;
    while (j < n && (in[j] == ' ' || in[j] == '\t')) ++j;
    if (j == n) {
      i = j;
    } else if (in[j] == '\r') {
      i = j + 1 + (j + 1 < n && in[j + 1] == '\n');
    } else if (in[j] == '\n') {
      i = j + 1;
    } else {
      out.push_back('=');
      ++i;
    }
  }
  return String(std::move(out));
}
