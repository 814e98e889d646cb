// The element tree of a parsed XML document: TXText carries a run of the document's own bytes (text,
// a whole CDATA section, comment or document type declaration with its markers); TXElement is an
// element (or a processing instruction, or the document node, whose Data is empty) with attributes
// and children. Nothing is decoded.
//
// Walks over the tree (Text, Render) and its teardown are iterative, so any depth works.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "quibbet/Quibbet.h"
#include "quibbet/RingTree.h"

class FastString;
class TXElement;

class TXText : public RingTree {
 public:
  using Ptr = std::shared_ptr<TXText>;

  TXText() : Data(Quibbet::Empty()) {}
  explicit TXText(Quibbet data) : Data(std::move(data)) {}

  Quibbet Data;

  // Byte 1 is "<" and byte 3 is "[".
  bool IsCData() const { return Byte(0) == '<' && Byte(2) == '['; }
  // Byte 1 is "<" and byte 2 is "!" (comments, CDATA sections and declarations alike).
  bool IsComment() const { return Byte(0) == '<' && Byte(1) == '!'; }
  bool IsSpecialText() const { return Byte(0) == '<'; }
  // Plain text or a CDATA section.
  virtual bool IsText() const { return Byte(0) != '<' || Byte(2) == '['; }
  virtual bool IsPI() const { return Byte(0) == '<' && Byte(1) == '?'; }
  bool IsElement() const { return isElement_; }

  // The text without markers: plain text as it is, a CDATA section's or a comment's inside; nil for
  // other text that begins with "<".
  virtual Quibbet Text() const;

  // Appends the node as XML to the buffer (depth: TABs of indentation; separator: the byte that
  // starts a new line); true when the node began a line of its own.
  virtual bool FSRender(FastString& buffer, int32_t depth, int32_t separator);
  // Appends the text of the node and of every text below it, markers kept.
  virtual void FSRenderText(FastString& buffer, int32_t unused) const;

  // The first entry of the document: the root when it has a name, else the root's first child
  // element that is neither a processing instruction nor a comment; nil when there is none.
  std::shared_ptr<TXElement> DocRoot() const;
  // The parent as an element; nil for the document node.
  std::shared_ptr<TXElement> XParent() const;

  // The node as a TXText / TXElement, nullptr when it is another kind of tree node.
  static TXText* AsText(RingTree* node);
  static TXElement* AsElement(RingTree* node);

 protected:
  explicit TXText(bool isElement) : Data(Quibbet::Empty()), isElement_(isElement) {}
  // The byte at a 0-based index, -1 past the end.
  int Byte(size_t i) const {
    const std::string_view bytes = Data.View();
    return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : -1;
  }

 private:
  bool isElement_ = false;
};

class TXElement : public TXText {
 public:
  using Ptr = std::shared_ptr<TXElement>;

  TXElement() : TXText(true) {}

  // Name, value, name, value...; each value keeps its quotes.
  std::vector<Quibbet> Attrib;
  // An empty-element tag or a processing instruction.
  bool IsEmpty = false;

  bool IsText() const override { return false; }
  bool IsPI() const override { return Byte(0) == '?'; }
  // Not "?" or "!" first.
  bool IsNormal() const { return Byte(0) != '?' && Byte(0) != '!'; }
  // Data is not empty.
  bool Exists() const { return !Data.Str().empty(); }

  // --- Building ---
  void AddText(Quibbet data);
  // Appends a new element (Data: the name's bytes) and returns it.
  Ptr AddXMLChild(std::string_view name);
  // Appends the value as a text under the element at the path, creating the elements that miss.
  void AddPathText(const Quibbet& path, const Quibbet& value);

  // --- Names and text ---
  // Data, without the leading "?" of a processing instruction.
  Quibbet Name() const;
  // The single text child's text, else every text below joined (markers kept), else empty.
  Quibbet Text() const override;
  // Text of the child element of that name; empty when there is none or the name is empty.
  Quibbet Text(std::string_view name) const;
  // Sets Data of the first child, whatever its kind; without children appends the value as a text.
  void SetText(const Quibbet& value);
  // SetText(value) on the child element of that name, made when it is missing; nil does nothing.
  void SetText(std::string_view name, const Quibbet& value);
  // Text(name) with "&amp;", "&gt;" and "&lt;" decoded.
  Quibbet NiceText(std::string_view name) const;
  Quibbet TextTrim(std::string_view name) const;
  bool Equals(std::string_view name, bool lexical) const;
  // Same Data and the same attributes both ways (order and quotes do not matter).
  bool Equals(const TXElement& other) const;

  // --- Child elements ---
  // The first child element for which IsNormal holds.
  Ptr Element() const;
  // The child element with that 0-based index (negative: the first), text nodes not counted.
  Ptr Element(int32_t index) const;
  // Element(index) when its Name equals the name exactly.
  Ptr Element(int32_t index, std::string_view name) const;
  // The first child element whose Data equals the name exactly.
  Ptr Element(std::string_view name) const;
  // The first later sibling that is an element with that Data (any, for an empty name).
  Ptr NextElement(std::string_view name) const;
  // The element at a "/"-separated path of names; this element for an empty path.
  Ptr Path(const Quibbet& path) const;
  Quibbet PathText(const Quibbet& path) const;

  // --- Attributes ---
  int32_t AttribCount() const { return static_cast<int32_t>(Attrib.size() / 2); }
  // The value, without its quotes, of the last attribute of that name; nil when there is none.
  Quibbet Attribute(const Quibbet& name, bool lexical) const;
  // Sets the last attribute of that name to the value between double quotes (appending it when
  // missing); a nil value removes that attribute.
  void Attribute(const Quibbet& name, bool lexical, const Quibbet& value);
  // By 0-based index; std::out_of_range outside 0 .. AttribCount - 1.
  Quibbet AttributeName(int32_t index) const;
  Quibbet AttributeValue(int32_t index) const;
  // A nil value removes the pair; another value replaces it, between double quotes.
  void AttributeValue(int32_t index, const Quibbet& value);

  // --- Rendering ---
  // The element and everything below it as XML text, one element per line, indented by TABs.
  Quibbet Render();
  void FSRender(FastString& buffer);
  bool FSRender(FastString& buffer, int32_t depth, int32_t separator) override;
  void FSRenderText(FastString& buffer, int32_t unused) const override;
  // Writes the start tag; true when the element has no end tag (empty, or a processing instruction).
  bool FSNameAndAttribRender(FastString& buffer) const;

 private:
  Quibbet AttributeValueSub(size_t item) const;
  bool AttribsFound(const TXElement& other) const;
};
