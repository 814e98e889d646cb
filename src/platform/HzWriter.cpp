#include "platform/HzWriter.h"

std::string HzFromGbk(std::string_view gbk, int64_t& replaced) {
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 4 + 4);
  bool gb = false;
  auto ascii = [&](char c) {
    if (gb) out += "~}";
    gb = false;
    out += c;
    if (c == '~') out += '~';
  };
  const size_t n = gbk.size();
  for (size_t i = 0; i < n;) {
    const auto lead = static_cast<uint8_t>(gbk[i]);
    if (lead < 0x80) {
      ascii(gbk[i]);
      ++i;
      continue;
    }
    // GBK's lead bytes take a second byte; 0x80 (the euro sign) and 0xFF stand alone.
    const bool pair = lead > 0x80 && lead < 0xFF && i + 1 < n;
    const auto trail = pair ? static_cast<uint8_t>(gbk[i + 1]) : 0;
    i += pair ? 2 : 1;
    // The rows of GB 2312 as ICU's HZ reader takes them; a lead of 0xFE would make a "~".
    if (HzHolds(lead, trail)) {
      if (!gb) out += "~{";
      gb = true;
      out += static_cast<char>(lead - 0x80);
      out += static_cast<char>(trail - 0x80);
    } else {
      ++replaced;
      ascii('?');
    }
  }
  if (gb) out += "~}";
  return out;
}
