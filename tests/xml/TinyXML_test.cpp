// The reader: documents in, a compact dump of the tree (or the message and position) out.
#include "xml/TinyXML.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Reporter.h"
#include "support/TreeDump.h"

namespace {

struct Case {
  const char* name;
  std::string input;
  std::string dump;     // expected tree, when message is empty
  std::string message;  // expected failure
  int64_t pos = 0;      // expected position of a failure
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class ReaderTable : public testing::TestWithParam<Case> {};

TEST_P(ReaderTable, ParsesOrFails) {
  const Case& c = GetParam();
  RecordingReporter rec;
  ScopedReporter scope(rec);
  std::string text = "unchanged";
  int64_t pos = -1;
  TXElement::Ptr doc = TinyXML::Parse(Quibbet(c.input, 0), text, pos);
  EXPECT_TRUE(rec.calls.empty());
  if (c.message.empty()) {
    ASSERT_TRUE(doc) << text << " at " << pos;
    EXPECT_EQ(xmltest::DumpDocument(*doc), c.dump);
    EXPECT_EQ(text, "");
    EXPECT_EQ(pos, 0);
    EXPECT_TRUE(doc->Data.View().empty());
  } else {
    EXPECT_FALSE(doc) << xmltest::DumpDocument(*doc);
    EXPECT_EQ(text, c.message);
    EXPECT_EQ(pos, c.pos);
  }
}

const Case kAccepted[] = {
    {"empty", "", ""},
    {"white_only", " \t\r\n ", ""},
    {"text_around_element", "x<a/>y", "\"x\" <a/> \"y\""},
    {"white_between_tags_lost", "<a>\n  <b/>\n</a>", "<a>[<b/>]"},
    {"text_keeps_blanks_and_entities", "<a> x &amp; y </a>", "<a>[\" x &amp; y \"]"},
    {"attributes_keep_quotes", "<a x='1' y=\"2\"></a>", "<a x='1' y=\"2\">"},
    {"no_white_between_attributes", "<a x='1'y='2'/>", "<a x='1' y='2'/>"},
    {"attribute_with_empty_name", "<a ='1'/>", "<a ='1'/>"},
    {"white_before_tag_end", "<a x='1' \n/><b\t>t</b>", "<a x='1'/> <b>[\"t\"]"},
    {"white_of_every_kind_after_name", "<a\n\tx='1'\r\n/>", "<a x='1'/>"},
    {"attribute_value_holds_markup", "<a x='>/>&= \"\n'/>", "<a x='>/>&= \"\n'/>"},
    {"repeated_attributes_all_kept", "<a x='1' x=\"2\"/>", "<a x='1' x=\"2\"/>"},
    {"nested", "<a><b><c>t</c></b></a>", "<a>[<b>[<c>[\"t\"]]]"},
    {"mixed_content", "<a> t <b/> u </a>", "<a>[\" t \" <b/> \" u \"]"},
    {"processing_instruction", "<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\"?/> <a/>"},
    {"pi_inside_element", "<a><?p x?></a>", "<a>[<?p x?/>]"},
    {"comment", "<!-- c -->", "\"<!-- c -->\""},
    {"comment_with_double_hyphen", "<!-- a -- b -->", "\"<!-- a -- b -->\""},
    {"comment_holds_markup", "<a><!-- <b> & > --></a>", "<a>[\"<!-- <b> & > -->\"]"},
    {"doctype_with_subset", "<!DOCTYPE a [<!ELEMENT a ANY>]>", "\"<!DOCTYPE a [<!ELEMENT a ANY>]>\""},
    {"doctype_plain", "<!DOCTYPE a><a/>", "\"<!DOCTYPE a>\" <a/>"},
    {"doctype_tab", "<!DOCTYPE\ta>", "\"<!DOCTYPE\\ta>\""},
    {"doctype_lf", "<!DOCTYPE\na>", "\"<!DOCTYPE\\na>\""},
    {"doctype_cr", "<!DOCTYPE\ra>", "\"<!DOCTYPE\\ra>\""},
    {"cdata_not_parsed", "<![CDATA[<x>&]]>", "\"<![CDATA[<x>&]]>\""},
    {"cdata_empty", "<a><![CDATA[]]></a>", "<a>[\"<![CDATA[]]>\"]"},
    {"cdata_ending_in_bracket", "<![CDATA[a]]]>", "\"<![CDATA[a]]]>\""},
    {"entity_hex", "&#x41;", "\"&#x41;\""},
    {"entity_decimal", "&#38;", "\"&#38;\""},
    {"entity_named", "&amp;", "\"&amp;\""},
    {"entity_any_name_bytes", "<a>&x.y-z:_9#;</a>", "<a>[\"&x.y-z:_9#;\"]"},
    {"name_starting_with_digit", "<1a/>", "<1a/>"},
    {"name_with_high_bytes", "<\xC3\xA9t\xC3\xA9 \xC3\xA0='\xFF'>\x80</\xC3\xA9t\xC3\xA9>",
     "<\xC3\xA9t\xC3\xA9 \xC3\xA0='\xFF'>[\"\\x80\"]"},
    {"empty_name", "<></>", "<>"},
    {"trailing_text_kept", "<a/>  tail  ", "<a/> \"  tail  \""},
    {"trailing_white_dropped", "<a/>  \n", "<a/>"},
    {"bytes_zero_in_text", std::string("<a>\0\x01</a>", 9), "<a>[\"\\x00\\x01\"]"},
};

const Case kRejected[] = {
    {"gt_outside_tag", "a > b", "", "Bad token / character was found.", 3},
    {"gt_inside_text", "<a>x>y</a>", "", "Bad token / character was found.", 5},
    {"white_around_equals", "<a x = '1'/>", "", "White space was found at the wrong place.", 1},
    {"white_after_equals", "<a x= '1'/>", "", "Bad token / character was found.", 1},
    {"value_without_quotes", "<a x=1/>", "", "Bad token / character was found.", 1},
    {"quote_before_name_declared", "<a='1'/>", "", "A quote was found before the element name was declared!", 1},
    {"attribute_without_value", "<a b/>", "", "An end tag was found in the middle of an attribute name!", 1},
    {"lt_in_attribute", "<a x='1<'/>", "", "Attributes may not contain '<' in them.", 1},
    {"data_ends_in_value", "<a x='1", "", "XML ended unexpectedly.", 1},
    {"data_ends_in_name", "<a", "", "Tag is incomplete!", 1},
    {"data_ends_after_name_white", "<a ", "", "Tag is incomplete!", 1},
    {"data_ends_after_attribute", "<a x='1' ", "", "Tag is incomplete!", 1},
    {"data_ends_in_attribute_name", "x<a b", "", "Tag is incomplete!", 2},
    {"unclosed_element", "<a>", "", "Matching close tag not found.", 3},
    {"unclosed_inner_element", "<a><b></b>tt", "", "Matching close tag not found.", 12},
    {"close_at_root", "</a>", "", "Close tag found at root level!", 1},
    {"close_after_root_closed", "<a></a></a>", "", "Close tag found at root level!", 8},
    {"close_other_name", "<a></b>", "", "tag 'a' doesn't close", 4},
    {"close_with_blank", "<a></a >", "", "tag 'a' doesn't close", 4},
    {"close_other_case", "<a></A>", "", "tag 'a' doesn't close", 4},
    {"close_crossed", "<a><b></a></b>", "", "tag 'b' doesn't close", 7},
    {"close_without_gt", "<a></a", "", "tag 'a' doesn't close", 4},
    {"pi_empty", "<??>", "", "Processing instruction doesn't close.", 1},
    {"pi_unclosed", "<?xml", "", "Processing instruction doesn't close.", 1},
    {"comment_three_hyphens", "<!--->", "", "Comments may not end with --->", 1},
    {"comment_four_hyphens", "<!---->", "", "Comments may not end with --->", 1},
    {"comment_ending_in_three", "<!-- x --->", "", "Comments may not end with --->", 1},
    {"comment_unclosed", "<!-- x", "", "Comment doesn't close", 1},
    {"doctype_subset_unclosed", "<!DOCTYPE a [", "", "DocType doesn't close", 1},
    {"doctype_no_gt_after_subset", "<!DOCTYPE a [ ]", "", "DocType doesn't close", 1},
    {"doctype_no_gt", "<!DOCTYPE a", "", "DocType doesn't close", 1},
    {"markup_declaration", "<!ELEMENT a ANY>", "", "DTD rules aren't allowed in XML", 1},
    {"doctype_without_separator", "<!DOCTYPEa>", "", "DTD rules aren't allowed in XML", 1},
    {"cdata_unclosed", "<![CDATA[x]]", "", "CData doesn't close", 1},
    {"lone_ampersand", "a & b", "", "Entity is malformed", 3},
    {"entity_without_name", "&;", "", "Entity is malformed", 1},
    {"entity_without_semicolon", "<a>&amp</a>", "", "Entity is malformed", 4},
    {"entity_at_end", "&amp", "", "Entity is malformed", 1},
    {"slash_not_before_gt", "<a/ >", "", "Bad token / character was found.", 1},
    {"lt_in_tag", "<<a/>", "", "Bad token / character was found.", 1},
    {"blank_after_lt", "< a>", "", "An end tag was found in the middle of an attribute name!", 1},
    {"control_byte_in_tag", "<a\x01/>", "", "Bad token / character was found.", 1},
};

INSTANTIATE_TEST_SUITE_P(Accepted, ReaderTable, testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Rejected, ReaderTable, testing::ValuesIn(kRejected),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TinyXML, NilDocumentIsEmpty) {
  std::string text = "x";
  int64_t pos = 7;
  TXElement::Ptr doc = TinyXML::Parse(Quibbet(), text, pos);
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->HasChildren());
  EXPECT_EQ(text, "");
  EXPECT_EQ(pos, 0);
}

TEST(TinyXML, WorkedExampleBuildsAttributeAndText) {
  TXElement::Ptr doc = TinyXML::Parse(Quibbet("<a x=\"1\">t</a>"));
  ASSERT_TRUE(doc);
  TXElement::Ptr a = doc->Element();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Parent(), doc);
  EXPECT_EQ(a->Attrib.size(), 2u);
  EXPECT_EQ(a->Attribute(Quibbet("x"), false), "1");
  EXPECT_EQ(a->Text(), "t");
  EXPECT_FALSE(a->IsEmpty);
}

TEST(TinyXML, EveryByteOutsideNamesIsBadInsideATag) {
  // Name bytes: _ : - . letters digits and 128..255; a few others begin tokens of their own.
  for (int v = 0; v < 128; ++v) {
    const char ch = static_cast<char>(v);
    const bool name = std::isalnum(v) || ch == '_' || ch == ':' || ch == '-' || ch == '.';
    const bool special = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '>' || ch == '=';
    if (name || special) continue;
    std::string doc = std::string("<a") + ch + "b/>";
    std::string text;
    int64_t pos = 0;
    EXPECT_FALSE(TinyXML::Parse(Quibbet(doc, 0), text, pos)) << v;
    EXPECT_EQ(text, "Bad token / character was found.") << v;
  }
}

TEST(TinyXML, FailureKeepsNothingOfTheTree) {
  // A later parse is not disturbed by an earlier failure: the shared parser keeps no state.
  EXPECT_FALSE(TinyXML::Parse(Quibbet("<a><b x='1")));
  TXElement::Ptr doc = TinyXML::Parse(Quibbet("<c/>"));
  ASSERT_TRUE(doc);
  EXPECT_EQ(xmltest::DumpDocument(*doc), "<c/>");
}

TEST(TinyXML, UnEscapeForText) {
  EXPECT_EQ(TinyXML::XMLUnEscapeForText(Quibbet("a &amp; b &lt;c&gt; &amp;amp;")), "a & b <c> &amp;");
  EXPECT_EQ(TinyXML::XMLUnEscapeForText(Quibbet("plain")), "plain");
}

}  // namespace
