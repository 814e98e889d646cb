// Reads the inside of a start tag, from the byte after "<" to its ">" or "/>": the element name,
// white space and the attributes. Every byte that is no name byte is a token; name bytes collect as
// the pending text.
#pragma once

#include <cstdint>

#include "quibbet/MSR.h"
#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetCharSet.h"
#include "quibbet/QuibbetParser.h"

class TinyXMLContext;

class TinyXMLSubParser : public QuibbetParser {
 public:
  explicit TinyXMLSubParser(const QuibbetCharSet& nameCharSet);

  // A table without entries; names are taken from the document through its Mid.
  MSR Cache;

 protected:
  int64_t pBad(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t pQuote(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t pEndTag(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t pWhiteForName(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);

  void OpenElement(const Quibbet& data, int64_t a, int64_t b, TinyXMLContext& ctx);

  // Where a double-quoted / single-quoted value may stop.
  QuibbetCharSet CSEnd34;
  QuibbetCharSet CSEnd39;
};
