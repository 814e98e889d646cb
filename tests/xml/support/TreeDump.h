// Compact one-line dumps of element trees for table tests.
//   text:     "bytes" (\n \r \t \\ \" escaped, other bytes below 32 or above 126 as \xNN)
//   element:  <Data name=value ...> or <Data .../> when IsEmpty, then [children] when it has any
// Siblings are separated by one blank; the document node dumps as its children.
#pragma once

#include <string>
#include <string_view>

#include "xml/TXText.h"

namespace xmltest {

std::string Escape(std::string_view bytes);
std::string Dump(const TXText& node);
// The children of the document node.
std::string DumpDocument(const TXElement& doc);

}  // namespace xmltest
