/*
 * Turns parsed trees into one-line strings that table tests compare against literals. Escape makes
 * any byte run printable. Dump writes one node and, for an element with children, goes through
 * DumpChildren, which calls Dump again for each child, so the whole subtree ends up on one line.
 * DumpDocument hands the document node straight to DumpChildren, so the root itself leaves no mark
 * and only its children appear.
 */
#include "TreeDump.h"

#include <cstdio>

namespace xmltest {

// The named escapes are matched before the range test, so a newline gives \n and not \x0A; every
// other byte below 32 or above 126 becomes \x plus two uppercase hex digits, for example byte 1
// gives \x01 and byte 0x80 gives \x80.
std::string Escape(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    switch (b) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (b < 32 || b > 126) {
          // Eight bytes hold the four characters of \xNN plus the terminating zero.
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", b);
          out += hex;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

namespace {
// A child that TXText::AsText does not accept is written as "?", and siblings are joined with one
// blank.
std::string DumpChildren(const RingTree& parent) {
  std::string out;
  for (RingTree* c = parent.FirstChildNode(); c; c = c->NextSiblingNode()) {
    if (!out.empty()) out += ' ';
    const TXText* t = TXText::AsText(c);
    out += t ? Dump(*t) : std::string("?");
  }
  return out;
}
}  // namespace

std::string Dump(const TXText& node) {
  // Only text nodes are escaped and quoted; element names and attribute names and values below are
  // copied raw.
  if (!node.IsElement()) return "\"" + Escape(node.Data.View()) + "\"";
  const auto& e = static_cast<const TXElement&>(node);
  std::string out = "<" + std::string(e.Data.View());
  // Attrib holds name and value in alternating slots; the i + 1 < size test stops at the last full
  // pair, so an odd trailing entry is skipped.
  for (size_t i = 0; i + 1 < e.Attrib.size(); i += 2)
    out += " " + std::string(e.Attrib[i].View()) + "=" + std::string(e.Attrib[i + 1].View());
  out += e.IsEmpty ? "/>" : ">";
  // The bracketed child list appears only when a first child exists, so an element with no
  // children shows just its tag.
  if (e.FirstChildNode()) out += "[" + DumpChildren(e) + "]";
  return out;
}

std::string DumpDocument(const TXElement& doc) { return DumpChildren(doc); }

}  // namespace xmltest
