// TinyXML: the program's small XML reader. It works on bytes: no character encoding is decoded, no
// entity expanded, and every name, value and text in the tree is a run of the document's own bytes.
#pragma once

#include <cstdint>
#include <string>

#include "quibbet/Quibbet.h"
#include "xml/TXText.h"

class TinyXMLParser;

namespace TinyXML {

// Parses the whole document into a tree and returns its document node. On failure returns nullptr,
// with the message in errorText ("internal error" when there is none) and a position other than 0
// in errorPos. An exception while parsing beeps and shows a box through the reporting interface,
// returns nullptr and leaves errorText and errorPos as they were. A nil value reads as empty.
TXElement::Ptr Parse(const Quibbet& data, std::string& errorText, int64_t& errorPos);
// The same, without the message and the position.
TXElement::Ptr Parse(const Quibbet& data);

// The data with "&amp;", "&gt;" and "&lt;" decoded (the table works in its XML-entity mode).
Quibbet XMLUnEscapeForText(const Quibbet& data);

// The document parser shared by every parse, made on first use.
TinyXMLParser& Parser();

}  // namespace TinyXML
