// The document-level tokenizer of the XML reader and its handlers. One parser serves every parse;
// everything that belongs to a parse lives in its TinyXMLContext.
#pragma once

#include <cstdint>
#include <memory>

#include "quibbet/Quibbet.h"
#include "quibbet/QuibbetCharSet.h"
#include "quibbet/QuibbetParser.h"
#include "xml/TinyXMLSubParser.h"

class TinyXMLParser : public QuibbetParser {
 public:
  TinyXMLParser();

  // The bytes of names: "_", ":", "-", ".", ASCII letters and digits, and every byte from 128 up.
  const QuibbetCharSet& Names() const { return NameCharSet; }

 protected:
  int64_t fCloseTag(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t fOpenTag(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t fEntity(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t fPI(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t fCData(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t fDocType(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t fComment(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t fDTD(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t fIgnore(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);
  int64_t fBad(const Quibbet& data, int64_t a, int64_t b, int64_t c, QuibbetParser& context);

  QuibbetCharSet EntityCharSet;
  Quibbet sCommentEnd;

 private:
  QuibbetCharSet NameCharSet;
  std::unique_ptr<TinyXMLSubParser> SubParser;
  Quibbet sCDataEnd;
  Quibbet sPIEnd;
  QuibbetCharSet DocTypeStops;
};
