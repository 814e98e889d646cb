// The state of one parse: the open element, the element whose start tag is being read, and the
// document node. Handed to every handler of the two parsers as their context.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetParser.h"
#include "xml/TXText.h"

class TinyXMLContext : public QuibbetParser {
 public:
  TinyXMLContext();
  // The handlers receive their context as the parser base.
  static TinyXMLContext& Of(QuibbetParser& context) { return static_cast<TinyXMLContext&>(context); }

  // The open element: text and child elements are appended to it.
  TXElement* top = nullptr;
  // The element whose start tag is being read; nullptr between tags.
  TXElement* X = nullptr;
  // The document node (empty Data); holds the whole tree.
  TXElement::Ptr root;

  // The document node when the parse succeeded and every element was closed, else nullptr (with
  // "Matching close tag not found." when an element is still open).
  TXElement::Ptr EndParse(const Quibbet& data);

  // Appends the pending text from a up to b to top, unless it is white space only.
  void AddPendingText(const Quibbet& data, int64_t a, int64_t b);
  // Appends the bytes from start up to after as a text node; answers after, where the parse goes on.
  int64_t AddSection(const Quibbet& data, int64_t start, int64_t after);
  // Sets the failure message and answers 0, which stops the parse.
  int64_t Fail(std::string message) {
    Message = std::move(message);
    return 0;
  }
};
