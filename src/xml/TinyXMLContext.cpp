#include "xml/TinyXMLContext.h"

TinyXMLContext::TinyXMLContext() : root(std::make_shared<TXElement>()) { top = root.get(); }

TXElement::Ptr TinyXMLContext::EndParse(const Quibbet& data) {
  if (top != root.get() && Error == 0) {
    Error = data.Length();
    Message = "Matching close tag not found.";
    return nullptr;
  }
  return Error == 0 ? root : nullptr;
}

void TinyXMLContext::AddPendingText(const Quibbet& data, int64_t a, int64_t b) {
  if (a < b && data.OutWhite(a, b - 1) > 0) top->AddText(data.Range(a, b));
}

int64_t TinyXMLContext::AddSection(const Quibbet& data, int64_t start, int64_t after) {
  top->AddText(data.Range(start, after));
  return after;
}
