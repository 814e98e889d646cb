// A million levels of nesting: the reader, the walks and the teardown must not use the stack per level.
#include <gtest/gtest.h>

#include <string>

#include "quibbet/FastString.h"
#include "xml/TXText.h"
#include "xml/TinyXML.h"

namespace {

constexpr int kLevels = 1000000;

std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int levels) {
  std::string s;
  s.reserve((open.size() + close.size()) * static_cast<size_t>(levels) + inner.size());
  for (int i = 0; i < levels; ++i) s += open;
  s += inner;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

TEST(DeepNesting, ParsesWalksAndReleasesAMillionLevels) {
  std::string text;
  int64_t pos = 0;
  TXElement::Ptr doc = TinyXML::Parse(Quibbet(Nested("<a>", "x", "</a>", kLevels)), text, pos);
  ASSERT_TRUE(doc) << text;
  int depth = 0;
  const RingTree* n = doc.get();
  while (n->FirstChildNode()) {
    n = n->FirstChildNode();
    ++depth;
  }
  EXPECT_EQ(depth, kLevels + 1);  // the elements and the text at the bottom
  EXPECT_EQ(doc->Text(), "x");
  EXPECT_EQ(doc->Element()->Text(), "x");
  EXPECT_EQ(TXText::AsText(const_cast<RingTree*>(n))->DocRoot(), doc->Element());
  doc.reset();  // teardown
}

TEST(DeepNesting, RendersAMillionLevels) {
  // Unnamed elements write no tags and no indentation of their own, so the output stays small.
  TXElement::Ptr doc = TinyXML::Parse(Quibbet(Nested("<>", "x<![CDATA[y]]>", "</>", kLevels)));
  ASSERT_TRUE(doc);
  Quibbet r = doc->Render();
  EXPECT_EQ(r.Length(), 1 + 1 + kLevels + 13);
  EXPECT_EQ(r.Left(2), "x\n");
  EXPECT_EQ(r.Right(13), "<![CDATA[y]]>");
}

TEST(DeepNesting, RenderIndentsEveryLevel) {
  constexpr int levels = 300;
  TXElement::Ptr doc = TinyXML::Parse(Quibbet(Nested("<a>", "<b/>", "</a>", levels)));
  ASSERT_TRUE(doc);
  std::string expected;
  for (int i = 0; i < levels; ++i) expected += (i ? "\n" : "") + std::string(static_cast<size_t>(i), '\t') + "<a>";
  expected += "\n" + std::string(levels, '\t') + "<b/>";
  for (int i = levels - 1; i >= 0; --i) expected += "\n" + std::string(static_cast<size_t>(i), '\t') + "</a>";
  EXPECT_EQ(doc->Render(), expected);
}

TEST(DeepNesting, UnclosedMillionLevelsFailAndRelease) {
  std::string text;
  int64_t pos = 0;
  std::string doc(3 * static_cast<size_t>(kLevels), ' ');
  for (size_t i = 0; i < doc.size(); i += 3) doc.replace(i, 3, "<a>");
  EXPECT_FALSE(TinyXML::Parse(Quibbet(doc), text, pos));
  EXPECT_EQ(text, "Matching close tag not found.");
  EXPECT_EQ(pos, 3 * kLevels);
  // A failure deep down releases the partial tree as well.
  EXPECT_FALSE(TinyXML::Parse(Quibbet(Nested("<a>", "<b x=1>", "</a>", kLevels))));
}

}  // namespace
