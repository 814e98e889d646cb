// HZ text (RFC 1843) made from GBK: ASCII as it is with "~" doubled, GB 2312 between "~{" and "~}".
//
// ICU's own HZ encoder misplaces its shifts: it opens a text that starts in ASCII with "~}" (strict
// readers reject it at byte 0), writes a tilde after Chinese without shifting back first, and leaves
// a text that ends in Chinese without its closing "~}". Written from GBK, with the same table ICU's
// HZ reader uses, the shifts stand exactly where the mode changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Whether HZ holds the GBK pair: a pair of GB 2312 as ICU's HZ reader takes it.
inline bool HzHolds(uint8_t lead, uint8_t trail) { return lead >= 0xA1 && lead <= 0xFD && trail >= 0xA1 && trail <= 0xFE; }

// gbk: a whole text as ICU's GBK encoder wrote it. A character of GBK outside GB 2312 becomes "?" and
// adds one to replaced.
std::string HzFromGbk(std::string_view gbk, int64_t& replaced);
