#include "xml/TinyXMLSubParser.h"

#include "xml/TinyXMLContext.h"

TinyXMLSubParser::TinyXMLSubParser(const QuibbetCharSet& nameCharSet) {
  DefineHandler("pBad", &TinyXMLSubParser::pBad);
  DefineHandler("pQuote", &TinyXMLSubParser::pQuote);
  DefineHandler("pEndTag", &TinyXMLSubParser::pEndTag);
  DefineHandler("pWhiteForName", &TinyXMLSubParser::pWhiteForName);

  for (int v = 255; v >= 0; --v) {
    const auto byte = static_cast<uint8_t>(v);
    if (!nameCharSet.HasChar(byte)) {
      const char token = static_cast<char>(byte);
      TokenHandler(std::string_view(&token, 1), "pBad");
    }
  }
  for (const char* white : {" ", "\n", "\r", "\t"}) TokenHandler(white, "pWhiteForName");
  TokenHandler("='", "pQuote");
  TokenHandler("=\"", "pQuote");
  TokenHandler(">", "pEndTag");
  TokenHandler("/>", "pEndTag");

  CSEnd34 = QuibbetCharSet("<\"");
  CSEnd39 = QuibbetCharSet("<'");
}

// The element name ends at b: the element joins top at once, and its start tag is read on.
void TinyXMLSubParser::OpenElement(const Quibbet& data, int64_t a, int64_t b, TinyXMLContext& ctx) {
  TXElement::Ptr e = ctx.top->AddXMLChild({});
  e->Data = Cache.Mid(data, a, b - a);
  ctx.X = e.get();
}

int64_t TinyXMLSubParser::pBad(const Quibbet&, int64_t, int64_t, int64_t, QuibbetParser& context) {
  return TinyXMLContext::Of(context).Fail("Bad token / character was found.");
}

int64_t TinyXMLSubParser::pWhiteForName(const Quibbet& data, int64_t a, int64_t b, int64_t,
                                        QuibbetParser& context) {
  TinyXMLContext& ctx = TinyXMLContext::Of(context);
  if (ctx.X) return ctx.Fail("White space was found at the wrong place.");
  OpenElement(data, a, b, ctx);
  // 0 (no message) when only white space follows: the caller reports the tag as incomplete.
  return data.OutWhite(b);
}

int64_t TinyXMLSubParser::pQuote(const Quibbet& data, int64_t a, int64_t b, int64_t,
                                 QuibbetParser& context) {
  TinyXMLContext& ctx = TinyXMLContext::Of(context);
  if (!ctx.X) return ctx.Fail("A quote was found before the element name was declared!");
  const int quote = data.ByteValue(b + 1);
  const int64_t v = data.InCharSet(b + 2, quote == '"' ? CSEnd34 : CSEnd39);
  if (v < 1) return ctx.Fail("XML ended unexpectedly.");
  if (data.ByteValue(v) != quote) return ctx.Fail("Attributes may not contain '<' in them.");
  if (ctx.X->Attrib.empty()) ctx.X->Attrib.reserve(2);
  ctx.X->Attrib.push_back(Cache.Mid(data, a, b - a));
  ctx.X->Attrib.push_back(Cache.Mid(data, b + 1, v - b));
  return data.OutWhite(v + 1);
}

int64_t TinyXMLSubParser::pEndTag(const Quibbet& data, int64_t a, int64_t b, int64_t c,
                                  QuibbetParser& context) {
  TinyXMLContext& ctx = TinyXMLContext::Of(context);
  if (ctx.X && a != b) return ctx.Fail("An end tag was found in the middle of an attribute name!");
  if (!ctx.X) OpenElement(data, a, b, ctx);
  if (c - b == 1)
    ctx.top = ctx.X;
  else
    ctx.X->IsEmpty = true;
  ctx.X = nullptr;
  return -c;
}
