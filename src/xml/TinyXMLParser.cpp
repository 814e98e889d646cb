#include "xml/TinyXMLParser.h"

#include "quibbet/FastString.h"
#include "xml/TinyXMLContext.h"

TinyXMLParser::TinyXMLParser() {
  DefineHandler("fCloseTag", &TinyXMLParser::fCloseTag);
  DefineHandler("fOpenTag", &TinyXMLParser::fOpenTag);
  DefineHandler("fEntity", &TinyXMLParser::fEntity);
  DefineHandler("fPI", &TinyXMLParser::fPI);
  DefineHandler("fCData", &TinyXMLParser::fCData);
  DefineHandler("fDocType", &TinyXMLParser::fDocType);
  DefineHandler("fComment", &TinyXMLParser::fComment);
  DefineHandler("fDTD", &TinyXMLParser::fDTD);
  DefineHandler("fIgnore", &TinyXMLParser::fIgnore);
  DefineHandler("fBad", &TinyXMLParser::fBad);

  // The longest token wins, so "<!" reaches fDTD only when nothing longer begins there.
  TokenHandler("<!--", "fComment");
  TokenHandler("<", "fOpenTag");
  TokenHandler("</", "fCloseTag");
  TokenHandler("&", "fEntity");
  TokenHandler("<?", "fPI");
  TokenHandler("<![CDATA[", "fCData");
  TokenHandler("<!", "fDTD");
  TokenHandler(">", "fBad");
  TokenHandler("<!DOCTYPE ", "fDocType");
  TokenHandler("<!DOCTYPE\t", "fDocType");
  TokenHandler("<!DOCTYPE\n", "fDocType");
  TokenHandler("<!DOCTYPE\r", "fDocType");

  FastString names;
  names.AppendData("_:-.");
  for (uint8_t ch = 'a'; ch <= 'z'; ++ch) {
    names.AppendByte(ch);
    names.AppendByte(static_cast<uint8_t>(ch - 'a' + 'A'));
  }
  for (uint8_t ch = '0'; ch <= '9'; ++ch) names.AppendByte(ch);
  for (int v = 128; v <= 255; ++v) names.AppendByte(static_cast<uint8_t>(v));
  NameCharSet = QuibbetCharSet(names.View());
  EntityCharSet = QuibbetCharSet(NameCharSet.ToString() + "#");

  sCDataEnd = Quibbet("]]>");
  sCommentEnd = Quibbet("-->");
  sPIEnd = Quibbet("?>");
  DocTypeStops = QuibbetCharSet("[>");

  SubParser = std::make_unique<TinyXMLSubParser>(NameCharSet);
}

int64_t TinyXMLParser::fOpenTag(const Quibbet& data, int64_t a, int64_t b, int64_t, QuibbetParser& context) {
  TinyXMLContext& ctx = TinyXMLContext::Of(context);
  ctx.AddPendingText(data, a, b);
  const int64_t e = SubParser->Parse(data, b + 1, Quibbet::kToEnd, ctx);
  // X still set: the data ended after the name and its white space, before ">" or "/>".
  if (e > b + 1 && !ctx.X) return e;
  if (ctx.Message.empty()) ctx.Message = "Tag is incomplete!";
  return 0;
}

int64_t TinyXMLParser::fCloseTag(const Quibbet& data, int64_t a, int64_t b, int64_t, QuibbetParser& context) {
  TinyXMLContext& ctx = TinyXMLContext::Of(context);
  if (ctx.top == ctx.root.get()) return ctx.Fail("Close tag found at root level!");
  ctx.AddPendingText(data, a, b);
  const int64_t p = b + 2;
  const int64_t h = data.InByte(p, '>');
  const Quibbet& name = ctx.top->Data;
  if (h > 0 && h - p == name.Length() && data.MidEquals(p, name)) {
    ctx.top = static_cast<TXElement*>(ctx.top->ParentNode());
    return h + 1;
  }
  return ctx.Fail("tag '" + name.Str() + "' doesn't close");
}

int64_t TinyXMLParser::fEntity(const Quibbet& data, int64_t a, int64_t b, int64_t, QuibbetParser& context) {
  const int64_t e = data.OutCharSet(b + 1, EntityCharSet);
  if (e > b + 1 && data.ByteValue(e) == ';') return a;
  return TinyXMLContext::Of(context).Fail("Entity is malformed");
}

int64_t TinyXMLParser::fPI(const Quibbet& data, int64_t a, int64_t b, int64_t, QuibbetParser& context) {
  TinyXMLContext& ctx = TinyXMLContext::Of(context);
  ctx.AddPendingText(data, a, b);
  const int64_t m = data.InStr(b + 3, sPIEnd);
  if (m < 1) return ctx.Fail("Processing instruction doesn't close.");
  TXElement::Ptr pi = ctx.top->AddXMLChild({});
  pi->IsEmpty = true;
  pi->Data = data.Range(b + 1, m + 1);
  return m + 2;
}

int64_t TinyXMLParser::fCData(const Quibbet& data, int64_t a, int64_t b, int64_t, QuibbetParser& context) {
  TinyXMLContext& ctx = TinyXMLContext::Of(context);
  ctx.AddPendingText(data, a, b);
  const int64_t e = data.InStr(b, sCDataEnd);
  if (e < 1) return ctx.Fail("CData doesn't close");
  return ctx.AddSection(data, b, e + 3);
}

int64_t TinyXMLParser::fDocType(const Quibbet& data, int64_t a, int64_t b, int64_t, QuibbetParser& context) {
  TinyXMLContext& ctx = TinyXMLContext::Of(context);
  ctx.AddPendingText(data, a, b);
  int64_t m = data.InCharSet(b, DocTypeStops);
  if (m > 0 && data.ByteValue(m) == '[') {
    const int64_t close = data.InByte(m, ']');
    m = close > 0 ? data.InByte(close, '>') : 0;
  }
  if (m < 1) return ctx.Fail("DocType doesn't close");
  return ctx.AddSection(data, b, m + 1);
}

int64_t TinyXMLParser::fComment(const Quibbet& data, int64_t a, int64_t b, int64_t, QuibbetParser& context) {
  TinyXMLContext& ctx = TinyXMLContext::Of(context);
  ctx.AddPendingText(data, a, b);
  const int64_t g = data.InStr(b + 3, sCommentEnd);
  if (g < 1) return ctx.Fail("Comment doesn't close");
  if (data.ByteValue(g - 1) == '-') return ctx.Fail("Comments may not end with --->");
  return ctx.AddSection(data, b, g + 3);
}

int64_t TinyXMLParser::fDTD(const Quibbet&, int64_t, int64_t, int64_t, QuibbetParser& context) {
  return TinyXMLContext::Of(context).Fail("DTD rules aren't allowed in XML");
}

int64_t TinyXMLParser::fIgnore(const Quibbet&, int64_t a, int64_t, int64_t, QuibbetParser&) { return a; }

int64_t TinyXMLParser::fBad(const Quibbet&, int64_t, int64_t, int64_t, QuibbetParser& context) {
  return TinyXMLContext::Of(context).Fail("Bad token / character was found.");
}
