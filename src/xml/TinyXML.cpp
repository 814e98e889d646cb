#include "xml/TinyXML.h"

#include <memory>

#include "platform/Reporter.h"
#include "quibbet/MSR.h"
#include "xml/TinyXMLContext.h"
#include "xml/TinyXMLParser.h"

namespace TinyXML {

namespace {

std::unique_ptr<TinyXMLParser>& SharedParser() {
  static std::unique_ptr<TinyXMLParser> parser;
  return parser;
}

}  // namespace

TinyXMLParser& Parser() {
  auto& p = SharedParser();
  if (!p) p = std::make_unique<TinyXMLParser>();
  return *p;
}

TXElement::Ptr Parse(const Quibbet& data, std::string& errorText, int64_t& errorPos) {
  try {
    const Quibbet& doc = data;
    TinyXMLParser& parser = Parser();
    TinyXMLContext ctx;
    const int64_t g = parser.Parse(doc, 1, Quibbet::kToEnd, ctx);
    if (ctx.Error == 0 && g > 0 && doc.OutWhite(g) > 0) ctx.top->AddText(doc.Mid(g));
    TXElement::Ptr r = ctx.EndParse(doc);
    errorText = ctx.Message;
    if (!r && errorText.empty()) errorText = "internal error";
    errorPos = ctx.Error;
    return r;
  } catch (...) {
    Reporter& reporter = CurrentReporter();
    reporter.Beep();
    reporter.ShowNote("Exception caught in TinyXML.Parse. Please get Wenlo to fix the bug!");
    return nullptr;
  }
}

TXElement::Ptr Parse(const Quibbet& data) {
  std::string errorText;
  int64_t errorPos = 0;
  return Parse(data, errorText, errorPos);
}

Quibbet XMLUnEscapeForText(const Quibbet& data) {
  static const MSR table = [] {
    MSR m;
    m.AddStr("&amp;", "&");
    m.AddStr("&gt;", ">");
    m.AddStr("&lt;", "<");
    m.XMLEntity = true;
    return m;
  }();
  return table.ReplaceAll(data);
}

}  // namespace TinyXML
