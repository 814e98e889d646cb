// The element tree on trees that the reader built.
#include "xml/TXText.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "quibbet/FastString.h"
#include "support/TreeDump.h"
#include "xml/TinyXML.h"

namespace {

// Parses with TinyXML::Parse and, on failure, records a non-fatal failure with the reader's
// message and byte position, then returns the nil pointer so each caller's ASSERT_TRUE ends that
// test.
TXElement::Ptr Doc(const std::string& xml) {
  std::string text;
  int64_t pos = 0;
  TXElement::Ptr doc = TinyXML::Parse(Quibbet(xml), text, pos);
  if (!doc) ADD_FAILURE() << xml << ": " << text << " at " << pos;
  return doc;
}

struct TextCase {
  const char* xml;
  const char* text;  // Text of the element a
};

// Text joins the text of descendant elements in document order ("xy", "xyz") and unwraps a lone
// CDATA section, but keeps a comment, a CDATA section that follows text, and entities such as
// &amp; exactly as written.
TEST(TXElement, TextOfElement) {
  const TextCase cases[] = {
      {"<a>t</a>", "t"},
      {"<a><![CDATA[v]]></a>", "v"},
      {"<a><![CDATA[]]></a>", ""},
      {"<a/>", ""},
      {"<a><!-- c --></a>", "<!-- c -->"},
      {"<a><b>x</b><b>y</b></a>", "xy"},
      {"<a>x<![CDATA[y]]></a>", "x<![CDATA[y]]>"},
      {"<a><b>x<c>y</c></b>z<?p?></a>", "xyz"},
      {"<a> x &amp; y </a>", " x &amp; y "},
  };
  for (const TextCase& c : cases) {
    TXElement::Ptr doc = Doc(c.xml);
    ASSERT_TRUE(doc);
    TXElement::Ptr a = doc->Element("a");
    ASSERT_TRUE(a) << c.xml;
    Quibbet t = a->Text();
    EXPECT_EQ(t, c.text) << c.xml;
    // Even the empty results, as for "<a/>", must be an empty string rather than nil.
    EXPECT_FALSE(t.IsNil()) << c.xml;
  }
}

// A node's own Text strips its CDATA or comment wrapper; an opening "<" that matches no known form
// gives nil.
TEST(TXText, TextAndKindOfNodes) {
  auto node = [](const char* data) { return std::make_shared<TXText>(Quibbet(data)); };
  EXPECT_EQ(node("plain")->Text(), "plain");
  EXPECT_EQ(node("<![CDATA[a]]>")->Text(), "a");
  EXPECT_EQ(node("<!-- c -->")->Text(), " c ");
  EXPECT_TRUE(node("<x")->Text().IsNil());
  // Bytes past the end match nothing.
  auto empty = std::make_shared<TXText>();
  EXPECT_TRUE(empty->IsText());
  EXPECT_FALSE(empty->IsComment());
  // A CDATA node reports itself as CDATA, comment and text at once, while a comment is special
  // text but not text.
  auto cdata = node("<![CDATA[x]]>");
  EXPECT_TRUE(cdata->IsCData());
  EXPECT_TRUE(cdata->IsComment());
  EXPECT_TRUE(cdata->IsText());
  auto comment = node("<!-- x -->");
  EXPECT_FALSE(comment->IsText());
  EXPECT_TRUE(comment->IsSpecialText());
  EXPECT_TRUE(node("<?x?>")->IsPI());
}

// DocRoot returns the first normal element, passing over the declaration and the comment.
TEST(TXElement, DocRootSkipsInstructionsAndComments) {
  TXElement::Ptr doc = Doc("<?xml version=\"1.0\"?><!-- c --><a/><b/>");
  ASSERT_TRUE(doc);
  TXElement::Ptr a = doc->DocRoot();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Data, "a");
  ASSERT_TRUE(a->NextElement(""));
  EXPECT_EQ(a->NextElement("")->Data, "b");
  EXPECT_FALSE(a->NextElement("")->NextElement(""));
  EXPECT_EQ(a->NextElement("b"), a->NextElement(""));
  EXPECT_FALSE(a->NextElement("c"));
  // Element(n) counts every child, processing instructions included: index 0 is the declaration
  // and 2 is b, while Element() with no index gives the first normal element.
  TXElement::Ptr pi = doc->Element(0);
  ASSERT_TRUE(pi);
  EXPECT_TRUE(pi->IsPI());
  // The name of a processing instruction is everything after "<?" up to the closing ">", so the
  // trailing "?" stays in it.
  EXPECT_EQ(pi->Name(), "xml version=\"1.0\"?");
  EXPECT_EQ(doc->Element(), a);
  // A negative index gives the first child, and an index past the last child gives nil.
  EXPECT_EQ(doc->Element(-5), pi);
  EXPECT_EQ(doc->Element(2)->Data, "b");
  EXPECT_FALSE(doc->Element(3));
  // With a name, the child at that index must also carry it.
  EXPECT_EQ(doc->Element(1, "a"), a);
  EXPECT_FALSE(doc->Element(1, "b"));
  // DocRoot from any node of the tree.
  EXPECT_EQ(a->NextElement("")->DocRoot(), a);
  EXPECT_FALSE(doc->XParent());
  EXPECT_EQ(a->XParent(), doc);
}

// Only a comment, nothing at all, or an instruction followed by text leaves no element for
// DocRoot.
TEST(TXElement, DocRootNilWithoutElements) {
  EXPECT_FALSE(Doc("<!-- c -->")->DocRoot());
  EXPECT_FALSE(Doc("")->DocRoot());
  EXPECT_FALSE(Doc("<?a?>text")->DocRoot());
}

// Both x pairs are kept; lookup by name gives the last pair's value, the second argument makes the
// name match ignore case, and an index outside 0 to AttribCount-1 throws std::out_of_range on read
// and on write.
TEST(TXElement, Attributes) {
  TXElement::Ptr a = Doc("<a x='1' x=\"2\"/>")->Element();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Attribute(Quibbet("x"), false), "2");
  EXPECT_EQ(a->AttributeValue(0), "1");
  EXPECT_EQ(a->AttributeName(1), "x");
  EXPECT_EQ(a->AttribCount(), 2);
  EXPECT_EQ(a->UboundChild(), -1);
  EXPECT_TRUE(a->Attribute(Quibbet("X"), false).IsNil());
  EXPECT_EQ(a->Attribute(Quibbet("X"), true), "2");
  EXPECT_THROW(a->AttributeValue(2), std::out_of_range);
  EXPECT_THROW(a->AttributeName(-1), std::out_of_range);
  EXPECT_THROW(a->AttributeValue(5, Quibbet("v")), std::out_of_range);

  // Assigning: the last pair of the name; nil removes it; a missing name is appended.
  a->Attribute(Quibbet("x"), false, Quibbet("3"));
  a->Attribute(Quibbet("y"), false, Quibbet("1"));
  EXPECT_EQ(xmltest::Dump(*a), "<a x='1' x=\"3\" y=\"1\"/>");
  // Nil removes only the last x pair, so the first keeps its single quotes; nil for the absent z
  // adds nothing, leaving the count at 2.
  a->Attribute(Quibbet("x"), false, Quibbet());
  EXPECT_EQ(xmltest::Dump(*a), "<a x='1' y=\"1\"/>");
  a->Attribute(Quibbet("z"), false, Quibbet());
  EXPECT_EQ(a->AttribCount(), 2);
  // Writing by index rewrites the value in double quotes.
  a->AttributeValue(0, Quibbet("new"));
  EXPECT_EQ(xmltest::Dump(*a), "<a x=\"new\" y=\"1\"/>");
  a->AttributeValue(0, Quibbet());
  EXPECT_EQ(xmltest::Dump(*a), "<a y=\"1\"/>");
}

// Equals compares the name and the set of attributes regardless of order or quote style, and fails
// when either side has an extra attribute.
TEST(TXElement, EqualsIgnoresOrderAndQuotes) {
  auto first = [](const char* xml) { return Doc(xml)->Element(); };
  EXPECT_TRUE(first("<a x='1' y='2'/>")->Equals(*first("<a y=\"2\" x=\"1\"></a>")));
  EXPECT_FALSE(first("<a x='1'/>")->Equals(*first("<a/>")));
  EXPECT_FALSE(first("<a/>")->Equals(*first("<a x='1'/>")));
  EXPECT_FALSE(first("<a x='1'/>")->Equals(*first("<b x='1'/>")));
  EXPECT_FALSE(first("<a x='1'/>")->Equals(*first("<a x='2'/>")));
  EXPECT_TRUE(first("<a x=''/>")->Equals(*first("<a x=\"\"/>")));
  EXPECT_TRUE(first("<a/>")->Equals("A", true));
  EXPECT_FALSE(first("<a/>")->Equals("A", false));
}

// Each child goes on its own line one tab deeper than its parent, while text directly inside an
// element stays next to the tag before or after it.
TEST(TXElement, Render) {
  const struct {
    const char* xml;
    const char* rendered;
  } cases[] = {
      {"<a x=\"1\"><b>t</b><!-- c --></a>", "<a x=\"1\">\n\t<b>t</b>\n\t<!-- c -->\n</a>"},
      {"<a/><b/>", "<a/>\n<b/>"},
      {"<a>t<b/>u</a>", "<a>t\n\t<b/>u</a>"},
      {"<a></a>", "<a></a>"},
      {"<?xml v?><a><b><c/></b></a>", "<?xml v?>\n<a>\n\t<b>\n\t\t<c/>\n\t</b>\n</a>"},
      {"x<![CDATA[y]]>", "x\n<![CDATA[y]]>"},
      {"<><a/></>", "\t<a/>"},  // an unnamed element writes no tags but still indents
  };
  for (const auto& c : cases) {
    TXElement::Ptr doc = Doc(c.xml);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Render(), c.rendered) << c.xml;
  }
  // A rendered tree reads back into the same tree.
  TXElement::Ptr doc = Doc("<a x='1'><b>t</b><![CDATA[v]]><c/></a>");
  // Rendering then parsing again must give the same dump.
  EXPECT_EQ(xmltest::DumpDocument(*Doc(std::string(doc->Render().View()))), xmltest::DumpDocument(*doc));
  // Rendering a subtree starts its own lines at the given depth.
  FastString buf;
  buf.AppendData("x");
  // FSRender appends to the buffer and starts each line with the given separator and then as many
  // tabs as the depth, so depth 1 gives "|\t<a" and "|\t\t<b>".
  EXPECT_TRUE(doc->Element()->FSRender(buf, 1, '|'));
  EXPECT_EQ(buf.View(), "x|\t<a x='1'>|\t\t<b>t</b>|\t\t<![CDATA[v]]>|\t\t<c/>|\t</a>");
}

TEST(TXElement, SetText) {
  TXElement::Ptr doc = Doc("<a><b/>t</a>");
  TXElement::Ptr a = doc->Element();
  // On an element with children the first child's name is replaced, turning <b/> into <c/>; on the
  // childless e a text node is added instead.
  a->SetText(Quibbet("c"));
  EXPECT_EQ(xmltest::DumpDocument(*doc), "<a>[<c/> \"t\"]");
  TXElement::Ptr e = Doc("<e/>")->Element();
  e->SetText(Quibbet("v"));
  EXPECT_EQ(xmltest::Dump(*e), "<e/>[\"v\"]");
  // The first call creates the child n and the second replaces its text; nil for the absent m
  // creates nothing.
  a->SetText("n", Quibbet("1"));
  a->SetText("n", Quibbet("2"));
  a->SetText("m", Quibbet());
  EXPECT_EQ(xmltest::Dump(*a), "<a>[<c/> \"t\" <n>[\"2\"]]");
  EXPECT_EQ(a->Text("n"), "2");
  EXPECT_EQ(a->Text(""), "");
  EXPECT_EQ(a->Text("zz"), "");
}

// Path follows slash-separated element names from the node, and an empty path gives the node
// itself.
TEST(TXElement, PathAndAddPathText) {
  TXElement::Ptr doc = Doc("<a><b/></a>");
  EXPECT_EQ(doc->Path(Quibbet("a/b")), doc->Element()->Element("b"));
  EXPECT_FALSE(doc->Path(Quibbet("a/c")));
  EXPECT_EQ(doc->Path(Quibbet("")), doc);
  EXPECT_EQ(doc->PathText(Quibbet("a/c")), "");

  TXElement::Ptr empty = Doc("");
  // AddPathText creates the missing elements once and appends a new text node on each call, so
  // PathText reads "vw".
  empty->AddPathText(Quibbet("a/b"), Quibbet("v"));
  empty->AddPathText(Quibbet("a/b"), Quibbet("w"));
  EXPECT_EQ(xmltest::DumpDocument(*empty), "<a>[<b>[\"v\" \"w\"]]");
  EXPECT_EQ(empty->PathText(Quibbet("a/b")), "vw");
}

TEST(TXElement, NiceTextAndTextTrim) {
  TXElement::Ptr doc = Doc("<r><a> x &amp; &lt;y&gt; </a></r>");
  TXElement::Ptr r = doc->Element();
  // NiceText expands the entities and keeps the spaces, while TextTrim trims the spaces and leaves
  // the entities as written.
  EXPECT_EQ(r->NiceText("a"), " x & <y> ");
  EXPECT_EQ(r->TextTrim("a"), "x &amp; &lt;y&gt;");
}

TEST(TXElement, KindTests) {
  TXElement::Ptr doc = Doc("<?p?><a/><></>");
  TXElement::Ptr pi = doc->Element(0);
  TXElement::Ptr a = doc->Element(1);
  TXElement::Ptr unnamed = doc->Element(2);
  EXPECT_TRUE(pi->IsPI());
  EXPECT_FALSE(pi->IsNormal());
  EXPECT_FALSE(pi->IsText());
  EXPECT_TRUE(a->IsNormal());
  // Exists holds only for a named normal element: the unnamed element and the document node both
  // report false.
  EXPECT_TRUE(a->Exists());
  EXPECT_FALSE(unnamed->Exists());
  EXPECT_FALSE(doc->Exists());
}

}  // namespace
