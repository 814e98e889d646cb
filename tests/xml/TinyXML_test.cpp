// The reader: documents in, a compact dump of the tree (or the message and position) out.
#include "xml/TinyXML.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/Reporter.h"
#include "support/TreeDump.h"

namespace {

// One table row. An empty message means the parse must succeed and produce dump; otherwise it must
// fail with message at pos.
struct Case {
  const char* name;
  std::string input;
  std::string dump;     // expected tree, when message is empty
  std::string message;  // expected failure
  int64_t pos = 0;      // expected position of a failure
};

// Lets gtest print a row by its name when a check fails.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

Case Ok(const char* name, std::string input, std::string dump) { return Case{name, std::move(input), std::move(dump), {}, 0}; }
Case Bad(const char* name, std::string input, std::string message, int64_t pos) {
  return Case{name, std::move(input), {}, std::move(message), pos};
}

class ReaderTable : public testing::TestWithParam<Case> {};

TEST_P(ReaderTable, ParsesOrFails) {
  const Case& c = GetParam();
  RecordingReporter rec;
  ScopedReporter scope(rec);
  // The out-parameters start from sentinel values so the test can see them overwritten: on success
  // text must become "" and pos 0.
  std::string text = "unchanged";
  int64_t pos = -1;
  TXElement::Ptr doc = TinyXML::Parse(Quibbet(c.input, 0), text, pos);
  // In both outcomes the reporter gets no call; errors come back only through text and pos.
  EXPECT_TRUE(rec.calls.empty());
  if (c.message.empty()) {
    ASSERT_TRUE(doc) << text << " at " << pos;
    EXPECT_EQ(xmltest::DumpDocument(*doc), c.dump);
    EXPECT_EQ(text, "");
    EXPECT_EQ(pos, 0);
    // The document node itself carries no data; everything parsed lives in its children.
    EXPECT_TRUE(doc->Data.View().empty());
  } else {
    // gtest evaluates the streamed message only when the check fails, which is when doc is
    // non-null, so *doc is never taken on null.
    EXPECT_FALSE(doc) << xmltest::DumpDocument(*doc);
    EXPECT_EQ(text, c.message);
    EXPECT_EQ(pos, c.pos);
  }
}

// The reader is lenient. Names may start with a digit or be empty, attributes keep their quote
// characters and repeats, and entities stay as written. Comments, DOCTYPE and CDATA become text
// nodes holding their markup, while processing instructions dump as elements starting with "?".
// White-only text between tags is dropped.
const Case kAccepted[] = {
    Ok("empty", "", ""),
    Ok("white_only", " \t\r\n ", ""),
    Ok("text_around_element", "x<a/>y", "\"x\" <a/> \"y\""),
    Ok("white_between_tags_lost", "<a>\n  <b/>\n</a>", "<a>[<b/>]"),
    Ok("text_keeps_blanks_and_entities", "<a> x &amp; y </a>", "<a>[\" x &amp; y \"]"),
    Ok("attributes_keep_quotes", "<a x='1' y=\"2\"></a>", "<a x='1' y=\"2\">"),
    Ok("no_white_between_attributes", "<a x='1'y='2'/>", "<a x='1' y='2'/>"),
    Ok("attribute_with_empty_name", "<a ='1'/>", "<a ='1'/>"),
    Ok("white_before_tag_end", "<a x='1' \n/><b\t>t</b>", "<a x='1'/> <b>[\"t\"]"),
    Ok("white_of_every_kind_after_name", "<a\n\tx='1'\r\n/>", "<a x='1'/>"),
    Ok("attribute_value_holds_markup", "<a x='>/>&= \"\n'/>", "<a x='>/>&= \"\n'/>"),
    Ok("repeated_attributes_all_kept", "<a x='1' x=\"2\"/>", "<a x='1' x=\"2\"/>"),
    Ok("nested", "<a><b><c>t</c></b></a>", "<a>[<b>[<c>[\"t\"]]]"),
    Ok("mixed_content", "<a> t <b/> u </a>", "<a>[\" t \" <b/> \" u \"]"),
    Ok("processing_instruction", "<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\"?/> <a/>"),
    Ok("pi_inside_element", "<a><?p x?></a>", "<a>[<?p x?/>]"),
    Ok("comment", "<!-- c -->", "\"<!-- c -->\""),
    Ok("comment_with_double_hyphen", "<!-- a -- b -->", "\"<!-- a -- b -->\""),
    Ok("comment_holds_markup", "<a><!-- <b> & > --></a>", "<a>[\"<!-- <b> & > -->\"]"),
    Ok("doctype_with_subset", "<!DOCTYPE a [<!ELEMENT a ANY>]>", "\"<!DOCTYPE a [<!ELEMENT a ANY>]>\""),
    Ok("doctype_plain", "<!DOCTYPE a><a/>", "\"<!DOCTYPE a>\" <a/>"),
    Ok("doctype_tab", "<!DOCTYPE\ta>", "\"<!DOCTYPE\\ta>\""),
    Ok("doctype_lf", "<!DOCTYPE\na>", "\"<!DOCTYPE\\na>\""),
    Ok("doctype_cr", "<!DOCTYPE\ra>", "\"<!DOCTYPE\\ra>\""),
    Ok("cdata_not_parsed", "<![CDATA[<x>&]]>", "\"<![CDATA[<x>&]]>\""),
    Ok("cdata_empty", "<a><![CDATA[]]></a>", "<a>[\"<![CDATA[]]>\"]"),
    Ok("cdata_ending_in_bracket", "<![CDATA[a]]]>", "\"<![CDATA[a]]]>\""),
    Ok("entity_hex", "&#x41;", "\"&#x41;\""),
    Ok("entity_decimal", "&#38;", "\"&#38;\""),
    Ok("entity_named", "&amp;", "\"&amp;\""),
    Ok("entity_any_name_bytes", "<a>&x.y-z:_9#;</a>", "<a>[\"&x.y-z:_9#;\"]"),
    Ok("name_starting_with_digit", "<1a/>", "<1a/>"),
    Ok("name_with_high_bytes", "<\xC3\xA9t\xC3\xA9 \xC3\xA0='\xFF'>\x80</\xC3\xA9t\xC3\xA9>",
       "<\xC3\xA9t\xC3\xA9 \xC3\xA0='\xFF'>[\"\\x80\"]"),
    Ok("empty_name", "<></>", "<>"),
    Ok("trailing_text_kept", "<a/>  tail  ", "<a/> \"  tail  \""),
    Ok("trailing_white_dropped", "<a/>  \n", "<a/>"),
    Ok("bytes_zero_in_text", std::string("<a>\0\x01</a>", 9), "<a>[\"\\x00\\x01\"]"),
};

// Positions are 1-based. Tag errors point at the opening '<', and text errors at the offending
// byte: in "a > b" the '>' is the third byte, giving 3. Data ending inside an open element reports
// its length, as in "<a><b></b>tt" giving 12.
const Case kRejected[] = {
    Bad("gt_outside_tag", "a > b", "Bad token / character was found.", 3),
    Bad("gt_inside_text", "<a>x>y</a>", "Bad token / character was found.", 5),
    Bad("white_around_equals", "<a x = '1'/>", "White space was found at the wrong place.", 1),
    Bad("white_after_equals", "<a x= '1'/>", "Bad token / character was found.", 1),
    Bad("value_without_quotes", "<a x=1/>", "Bad token / character was found.", 1),
    Bad("quote_before_name_declared", "<a='1'/>", "A quote was found before the element name was declared!", 1),
    Bad("attribute_without_value", "<a b/>", "An end tag was found in the middle of an attribute name!", 1),
    Bad("lt_in_attribute", "<a x='1<'/>", "Attributes may not contain '<' in them.", 1),
    Bad("data_ends_in_value", "<a x='1", "XML ended unexpectedly.", 1),
    Bad("data_ends_in_name", "<a", "Tag is incomplete!", 1),
    Bad("data_ends_after_name_white", "<a ", "Tag is incomplete!", 1),
    Bad("data_ends_after_attribute", "<a x='1' ", "Tag is incomplete!", 1),
    Bad("data_ends_in_attribute_name", "x<a b", "Tag is incomplete!", 2),
    Bad("unclosed_element", "<a>", "Matching close tag not found.", 3),
    Bad("unclosed_inner_element", "<a><b></b>tt", "Matching close tag not found.", 12),
    Bad("close_at_root", "</a>", "Close tag found at root level!", 1),
    Bad("close_after_root_closed", "<a></a></a>", "Close tag found at root level!", 8),
    Bad("close_other_name", "<a></b>", "tag 'a' doesn't close", 4),
    Bad("close_with_blank", "<a></a >", "tag 'a' doesn't close", 4),
    Bad("close_other_case", "<a></A>", "tag 'a' doesn't close", 4),
    Bad("close_crossed", "<a><b></a></b>", "tag 'b' doesn't close", 7),
    Bad("close_without_gt", "<a></a", "tag 'a' doesn't close", 4),
    Bad("pi_empty", "<?" "?>", "Processing instruction doesn't close.", 1),
    Bad("pi_unclosed", "<?xml", "Processing instruction doesn't close.", 1),
    Bad("comment_three_hyphens", "<!--->", "Comments may not end with --->", 1),
    Bad("comment_four_hyphens", "<!---->", "Comments may not end with --->", 1),
    Bad("comment_ending_in_three", "<!-- x --->", "Comments may not end with --->", 1),
    Bad("comment_unclosed", "<!-- x", "Comment doesn't close", 1),
    Bad("doctype_subset_unclosed", "<!DOCTYPE a [", "DocType doesn't close", 1),
    Bad("doctype_no_gt_after_subset", "<!DOCTYPE a [ ]", "DocType doesn't close", 1),
    Bad("doctype_no_gt", "<!DOCTYPE a", "DocType doesn't close", 1),
    Bad("markup_declaration", "<!ELEMENT a ANY>", "DTD rules aren't allowed in XML", 1),
    Bad("doctype_without_separator", "<!DOCTYPEa>", "DTD rules aren't allowed in XML", 1),
    Bad("cdata_unclosed", "<![CDATA[x]]", "CData doesn't close", 1),
    Bad("lone_ampersand", "a & b", "Entity is malformed", 3),
    Bad("entity_without_name", "&;", "Entity is malformed", 1),
    Bad("entity_without_semicolon", "<a>&amp</a>", "Entity is malformed", 4),
    Bad("entity_at_end", "&amp", "Entity is malformed", 1),
    Bad("slash_not_before_gt", "<a/ >", "Bad token / character was found.", 1),
    Bad("lt_in_tag", "<<a/>", "Bad token / character was found.", 1),
    Bad("blank_after_lt", "< a>", "An end tag was found in the middle of an attribute name!", 1),
    Bad("control_byte_in_tag", "<a\x01/>", "Bad token / character was found.", 1),
};

// Each row becomes its own test named after Case::name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Accepted, ReaderTable, testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Rejected, ReaderTable, testing::ValuesIn(kRejected),
                         [](const auto& info) { return std::string(info.param.name); });

// A nil Quibbet parses as an empty document, and the out-parameters are reset from "x" and 7.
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
  // One attribute fills two Attrib slots, its name and its value.
  EXPECT_EQ(a->Attrib.size(), 2u);
  EXPECT_EQ(a->Attribute(Quibbet("x"), false), "1");
  EXPECT_EQ(a->Text(), "t");
  EXPECT_FALSE(a->IsEmpty);
}

// After "<a", every ASCII byte that is neither a name byte nor one of the separators listed in
// special must be rejected with the same message.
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
  // Only one level of escaping is undone: "&amp;amp;" becomes "&amp;".
  EXPECT_EQ(TinyXML::XMLUnEscapeForText(Quibbet("a &amp; b &lt;c&gt; &amp;amp;")), "a & b <c> &amp;");
  EXPECT_EQ(TinyXML::XMLUnEscapeForText(Quibbet("plain")), "plain");
}

}  // namespace
