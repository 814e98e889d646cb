/*
 * Builds, queries and renders the XML tree declared in TXText.h. Lookups follow the RingTree child
 * and sibling links and hand out shared pointers made with shared_from_this, so each node reached
 * must be owned by a std::shared_ptr. Text is gathered by a flat walk over the subtree. Rendering
 * uses an explicit loop that tracks the TAB depth and whether the last node began its own line,
 * which decides where end tags go. Attributes are kept in Attrib as alternating names and quoted
 * values, and every read strips the quotes through one private helper.
 */
#include "xml/TXText.h"

#include <stdexcept>
#include <string>

#include "quibbet/FastString.h"
#include "quibbet/QuibbetFields.h"
#include "xml/TinyXML.h"

namespace {

// A negative depth appends nothing, so the render at depth -1 keeps its first level flush left.
void AppendTabs(FastString& buffer, int32_t depth) {
  for (int32_t i = 0; i < depth; ++i) buffer.AppendByte(9);
}

// Starts a new line unless the buffer is still empty.
void NewLine(FastString& buffer, int32_t depth, int32_t separator) {
  // Writing no separator at the very start keeps a rendered document from opening with an empty
  // line.
  if (buffer.Length() > 0) buffer.AppendByte(static_cast<uint8_t>(separator));
  AppendTabs(buffer, depth);
}

// Appends the text of every text node below `top`, in document order; elements add nothing.
void AppendTextsBelow(const RingTree* top, FastString& buffer) {
  const RingTree* n = top->FirstChildNode();
  while (n) {
    const TXText* t = TXText::AsText(const_cast<RingTree*>(n));
    if (t && !t->IsElement()) {
      // Data is appended raw, so CDATA and comment markers and any entity references stay in the
      // result.
      buffer.AppendData(t->Data);
      n = n->FlatAfter(top);
    } else {
      n = n->FlatNext(top);
    }
  }
}

}  // namespace

// --- TXText ---------------------------------------------------------------------------------------

TXText* TXText::AsText(RingTree* node) { return dynamic_cast<TXText*>(node); }

TXElement* TXText::AsElement(RingTree* node) {
  TXText* t = AsText(node);
  return t && t->isElement_ ? static_cast<TXElement*>(t) : nullptr;
}

Quibbet TXText::Text() const {
  // Byte returns -1 on empty Data, so an empty node also takes this branch and returns its empty
  // Data.
  if (Byte(0) != '<') return Data;
  // The CDATA test must come before the comment test: a CDATA section also starts with "<!" and
  // would otherwise be cut with the comment offsets.
  if (IsCData()) return Data.Range(10, Data.Length() - 2);
  if (IsComment()) return Data.Range(5, Data.Length() - 2);
  // A declaration or other text beginning with "<" yields a nil Quibbet, not an empty one.
  return Quibbet();
}

bool TXText::FSRender(FastString& buffer, int32_t depth, int32_t separator) {
  // Comments, CDATA and declarations get their own line unless they open the buffer. Plain text
  // stays inline, so the parent's end tag can follow it on the same line.
  if (buffer.Length() > 0 && Byte(0) == '<') {
    NewLine(buffer, depth, separator);
    buffer.AppendData(Data);
    return true;
  }
  buffer.AppendData(Data);
  return false;
}

void TXText::FSRenderText(FastString& buffer, int32_t) const { buffer.AppendData(Data); }

std::shared_ptr<TXElement> TXText::DocRoot() const {
  const RingTree* r = this;
  while (r->ParentNode()) r = r->ParentNode();
  // A top node that is not an element gives nil; a named top is itself the root, and an unnamed
  // one is the document node.
  TXElement* root = AsElement(const_cast<RingTree*>(r));
  if (!root) return nullptr;
  // shared_from_this needs the node to be owned by a std::shared_ptr, as each node made by AddText
  // and AddXMLChild is through make_shared.
  if (!root->Name().Str().empty()) return std::static_pointer_cast<TXElement>(root->shared_from_this());
  // Element() yields the first IsNormal child; the loop then tries later element siblings of any
  // kind and skips processing instructions and comments.
  for (TXElement::Ptr e = root->Element(); e; e = e->NextElement({})) {
    if (!e->IsPI() && !e->IsComment()) return e;
  }
  return nullptr;
}

std::shared_ptr<TXElement> TXText::XParent() const {
  TXElement* p = AsElement(ParentNode());
  return p ? std::static_pointer_cast<TXElement>(p->shared_from_this()) : nullptr;
}

// --- TXElement: building ----------------------------------------------------------------------------

void TXElement::AddText(Quibbet data) { LastChild(std::make_shared<TXText>(std::move(data))); }

TXElement::Ptr TXElement::AddXMLChild(std::string_view name) {
  auto e = std::make_shared<TXElement>();
  // With an empty name Data stays empty, so the child does not Exist: it renders no tags of its
  // own, only its children.
  if (!name.empty()) e->Data = Quibbet(name);
  LastChild(e);
  return e;
}

void TXElement::AddPathText(const Quibbet& path, const Quibbet& value) {
  Ptr cur = std::static_pointer_cast<TXElement>(shared_from_this());
  QuibbetFields fields(path, Quibbet("/"));
  while (fields.MoveNext()) {
    Quibbet field = fields.Field();
    // Example: for path "a/b" under an element with two a children and no b, the first a is
    // entered, a new b is appended to it, and the value goes under that b.
    Ptr next = cur->Element(field.View());
    cur = next ? next : cur->AddXMLChild(field.View());
  }
  cur->AddText(value);
}

// --- TXElement: names and text ------------------------------------------------------------------------

Quibbet TXElement::Name() const { return Byte(0) == '?' ? Data.Mid(2) : Data; }

Quibbet TXElement::Text() const {
  const RingTree* first = FirstChildNode();
  if (!first) return Quibbet::Empty();
  // A lone text or CDATA child returns its Text without markers. Any other shape, such as several
  // children or a lone comment, goes through the flat walk with markers kept; <a>x<b>y</b></a>
  // gives "xy".
  if (!first->NextSiblingNode()) {
    const TXText* t = AsText(const_cast<RingTree*>(first));
    if (t && t->IsText()) return t->Text();
  }
  FastString buffer;
  AppendTextsBelow(this, buffer);
  return buffer.TakeQuibbet();
}

Quibbet TXElement::Text(std::string_view name) const {
  if (name.empty()) return Quibbet::Empty();
  Ptr e = Element(name);
  return e ? e->Text() : Quibbet::Empty();
}

void TXElement::SetText(const Quibbet& value) {
  TXText* first = AsText(FirstChildNode());
  if (first)
    first->Data = value;
  else
    AddText(value);
}

void TXElement::SetText(std::string_view name, const Quibbet& value) {
  if (value == nullptr) return;
  Ptr e = Element(name);
  if (!e) e = AddXMLChild(name);
  e->SetText(value);
}

Quibbet TXElement::NiceText(std::string_view name) const { return TinyXML::XMLUnEscapeForText(Text(name)); }

Quibbet TXElement::TextTrim(std::string_view name) const { return Text(name).Trim(); }

bool TXElement::Equals(std::string_view name, bool lexical) const { return Name().Equals(Quibbet(name), lexical); }

bool TXElement::Equals(const TXElement& other) const {
  // Data is compared byte for byte, and the attribute check runs both ways, so neither element may
  // carry a name the other lacks.
  return Data.Str() == other.Data.Str() && AttribsFound(other) && other.AttribsFound(*this);
}

// --- TXElement: child elements ---------------------------------------------------------------------

TXElement::Ptr TXElement::Element() const {
  for (RingTree* c = FirstChildNode(); c; c = c->NextSiblingNode()) {
    TXElement* e = AsElement(c);
    if (e && e->IsNormal()) return std::static_pointer_cast<TXElement>(e->shared_from_this());
  }
  return nullptr;
}

TXElement::Ptr TXElement::Element(int32_t index) const {
  if (index < 0) index = 0;
  for (RingTree* c = FirstChildNode(); c; c = c->NextSiblingNode()) {
    TXElement* e = AsElement(c);
    // Every element child counts, processing instructions and declarations included, unlike
    // Element().
    if (e && index-- == 0) return std::static_pointer_cast<TXElement>(e->shared_from_this());
  }
  return nullptr;
}

TXElement::Ptr TXElement::Element(int32_t index, std::string_view name) const {
  Ptr e = Element(index);
  // Compares Name, which drops a processing instruction's "?", while Element(name) and NextElement
  // compare the raw Data.
  return e && e->Name().Str() == name ? e : nullptr;
}

TXElement::Ptr TXElement::Element(std::string_view name) const {
  for (RingTree* c = FirstChildNode(); c; c = c->NextSiblingNode()) {
    TXElement* e = AsElement(c);
    if (e && e->Data.Str() == name) return std::static_pointer_cast<TXElement>(e->shared_from_this());
  }
  return nullptr;
}

TXElement::Ptr TXElement::NextElement(std::string_view name) const {
  // The scan starts at this node's own next sibling, so repeated calls step through a run of
  // same-named siblings.
  for (RingTree* c = NextSiblingNode(); c; c = c->NextSiblingNode()) {
    TXElement* e = AsElement(c);
    if (e && (name.empty() || e->Data.Str() == name))
      return std::static_pointer_cast<TXElement>(e->shared_from_this());
  }
  return nullptr;
}

TXElement::Ptr TXElement::Path(const Quibbet& path) const {
  Ptr cur = std::static_pointer_cast<TXElement>(const_cast<TXElement*>(this)->shared_from_this());
  if (path == nullptr) return cur;
  QuibbetFields fields(path, Quibbet("/"));
  while (cur && fields.MoveNext()) cur = cur->Element(fields.Field().View());
  return cur;
}

Quibbet TXElement::PathText(const Quibbet& path) const {
  Ptr e = Path(path);
  return e ? e->Text() : Quibbet::Empty();
}

// --- TXElement: attributes ---------------------------------------------------------------------------

Quibbet TXElement::AttributeValueSub(size_t item) const {
  const Quibbet& v = Attrib.at(item);
  return v.Range(2, v.Length());
}

Quibbet TXElement::Attribute(const Quibbet& name, bool lexical) const {
  // Scanning pairs from the end lets the last of several equal names win; an unpaired trailing
  // name is never reached because size / 2 rounds down.
  for (size_t i = Attrib.size() / 2; i-- > 0;) {
    if (Attrib[2 * i].Equals(name, lexical)) return AttributeValueSub(2 * i + 1);
  }
  return Quibbet();
}

void TXElement::Attribute(const Quibbet& name, bool lexical, const Quibbet& value) {
  const bool remove = value == nullptr;
  Quibbet stored = remove ? Quibbet() : Quibbet("\"") + value + Quibbet("\"");
  for (size_t i = Attrib.size() / 2; i-- > 0;) {
    if (Attrib[2 * i].Equals(name, lexical)) {
      if (remove)
        Attrib.erase(Attrib.begin() + static_cast<std::ptrdiff_t>(2 * i), Attrib.begin() + static_cast<std::ptrdiff_t>(2 * i + 2));
      else
        Attrib[2 * i + 1] = std::move(stored);
      return;
    }
  }
  // Removing a name that is not present changes nothing.
  if (!remove) {
    Attrib.push_back(name);
    Attrib.push_back(std::move(stored));
  }
}

Quibbet TXElement::AttributeName(int32_t index) const {
  // A negative index is rejected here because the size_t cast would wrap it; an index that is too
  // large throws from Attrib.at.
  if (index < 0) throw std::out_of_range("TXElement: attribute index out of range");
  return Attrib.at(2 * static_cast<size_t>(index));
}

Quibbet TXElement::AttributeValue(int32_t index) const {
  if (index < 0) throw std::out_of_range("TXElement: attribute index out of range");
  return AttributeValueSub(2 * static_cast<size_t>(index) + 1);
}

void TXElement::AttributeValue(int32_t index, const Quibbet& value) {
  // The explicit check is needed because the iterator arithmetic below checks nothing. With 2
  // attributes (size 4), index 1 gives 3 < 4 and passes, while index 2 gives 5 and throws.
  if (index < 0 || 2 * static_cast<size_t>(index) + 1 >= Attrib.size())
    throw std::out_of_range("TXElement: attribute index out of range");
  auto at = Attrib.begin() + 2 * static_cast<std::ptrdiff_t>(index);
  if (value == nullptr)
    Attrib.erase(at, at + 2);
  else
    at[1] = Quibbet("\"") + value + Quibbet("\"");
}

bool TXElement::AttribsFound(const TXElement& other) const {
  for (size_t i = 0; i + 1 < Attrib.size(); i += 2) {
    Quibbet theirs = other.Attribute(Attrib[i], false);
    // A missing attribute comes back nil and fails the match. Since both values lose their quotes
    // before comparison, "x" and 'x' count as equal.
    if (theirs == nullptr && theirs.IsNil()) return false;
    if (theirs.Str() != AttributeValueSub(i + 1).Str()) return false;
  }
  return true;
}

// --- TXElement: rendering ------------------------------------------------------------------------------

bool TXElement::FSNameAndAttribRender(FastString& buffer) const {
  buffer.AppendByte('<');
  buffer.AppendData(Data);
  // The Data of a processing instruction holds the rest of its tag, so only ">" is added and no
  // attributes are written.
  if (IsPI()) {
    buffer.AppendByte('>');
    return true;
  }
  for (size_t i = 0; i + 1 < Attrib.size(); i += 2) {
    buffer.AppendByte(' ');
    buffer.AppendData(Attrib[i]);
    buffer.AppendByte('=');
    buffer.AppendData(Attrib[i + 1]);
  }
  if (IsEmpty) {
    buffer.AppendData("/>");
    return true;
  }
  buffer.AppendByte('>');
  return false;
}

// Renders the subtree without recursion: `last` carries the answer of the node just finished, which
// for an element being closed is the answer of its last child.
bool TXElement::FSRender(FastString& buffer, int32_t depth, int32_t separator) {
  RingTree* node = this;
  int32_t d = depth;
  // last records whether the node just finished began or closed a line; it decides whether an end
  // tag needs a fresh line.
  bool last = false;
  for (;;) {
    // Enter node.
    bool descended = false;
    TXText* t = AsText(node);
    if (!t) {
      last = false;
    } else if (!t->IsElement()) {
      last = t->TXText::FSRender(buffer, d, separator);
    } else {
      TXElement* e = static_cast<TXElement*>(t);
      bool leaf = false;
      if (e->Exists()) {
        NewLine(buffer, d, separator);
        leaf = e->FSNameAndAttribRender(buffer);
      }
      if (leaf) {
        last = true;
      } else if (e->FirstChildNode()) {
        node = e->FirstChildNode();
        ++d;
        last = false;
        descended = true;
      } else {
        // A childless element that is not empty gets its end tag right after the start tag, as in
        // "<a></a>".
        last = false;
        if (e->Exists()) {
          buffer.AppendData("</");
          buffer.AppendData(e->Data);
          buffer.AppendByte('>');
        }
        last = true;
      }
    }
    if (descended) continue;
    // Leave node: move to its next sibling, or close the parents whose last child it was.
    for (;;) {
      // Coming back to this node means the whole subtree is done; its own end tag, if any, was
      // written when its last child was left.
      if (node == this) return last;
      if (node->NextSiblingNode()) {
        node = node->NextSiblingNode();
        break;
      }
      node = node->ParentNode();
      --d;
      // The parent is cast without a check, so every node with children in this tree must be a
      // TXElement.
      TXElement* e = static_cast<TXElement*>(node);
      if (e->Exists()) {
        // An end tag starts a new line only after a child that began one, so "<a>text</a>" stays
        // on one line.
        if (last) NewLine(buffer, d, separator);
        buffer.AppendData("</");
        buffer.AppendData(e->Data);
        buffer.AppendByte('>');
      }
      last = true;
    }
  }
}

// Depth -1 suits the unnamed document node, which writes no tag, so its children land at depth 0.
// Example: document, a, then an empty b gives "<a>", LF, TAB, "<b/>", LF, "</a>".
void TXElement::FSRender(FastString& buffer) { FSRender(buffer, -1, 10); }

Quibbet TXElement::Render() {
  FastString buffer;
  FSRender(buffer);
  return buffer.TakeQuibbet();
}

// The depth argument is ignored, and the text is taken with its markers, as in AppendTextsBelow.
void TXElement::FSRenderText(FastString& buffer, int32_t) const { AppendTextsBelow(this, buffer); }
