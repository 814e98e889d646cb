// An exception inside the reader (here: memory running out part-way) is caught by Parse, which beeps,
// shows its box through the reporting interface and returns nil, leaving the caller's message and
// position as they were. This executable counts allocations to make one fail on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "platform/Reporter.h"
#include "xml/TinyPrefs.h"
#include "xml/TinyXML.h"
#include "xml/TinyXMLParser.h"

namespace {
// Allocations left before one fails; negative when none should fail.
long g_allocationsLeft = -1;
}  // namespace

void* operator new(std::size_t size) {
  if (g_allocationsLeft == 0) {
    g_allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (g_allocationsLeft > 0) --g_allocationsLeft;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string Document() {
  std::string doc;
  for (int i = 0; i < 200; ++i) doc += "<a x='" + std::to_string(i) + "'>text of some length " + std::to_string(i) + "</a>";
  return doc;
}

TEST(TinyXMLException, IsCaughtBeepedAndShown) {
  const Quibbet data(Document());
  TinyXML::Parser();  // built before allocations start failing
  for (long failAt : {0L, 1L, 5L, 50L, 400L}) {
    RecordingReporter rec;
    ScopedReporter scope(rec);
    std::string text = "before";
    int64_t pos = 42;
    g_allocationsLeft = failAt;
    TXElement::Ptr doc = TinyXML::Parse(data, text, pos);
    g_allocationsLeft = -1;
    EXPECT_FALSE(doc) << failAt;
    EXPECT_EQ(text, "before");
    EXPECT_EQ(pos, 42);
    ASSERT_EQ(rec.calls.size(), 2u) << failAt;
    EXPECT_EQ(rec.calls[0].kind, RecordingReporter::Kind::Beep);
    EXPECT_EQ(rec.calls[1].kind, RecordingReporter::Kind::Note);
    EXPECT_EQ(rec.calls[1].text, "Exception caught in TinyXML.Parse. Please get Wenlo to fix the bug!");
  }
  // The shared parser is still good afterwards.
  RecordingReporter rec;
  ScopedReporter scope(rec);
  EXPECT_TRUE(TinyXML::Parse(data));
  EXPECT_TRUE(rec.calls.empty());
}

TEST(TinyXMLException, PrefsStartEmptyWhenTheReaderFails) {
  char tmpl[] = "/tmp/tallowby-prefs-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string file = std::string(tmpl) + "/Tallowby.xml";
  {
    TinyPrefs p{FolderItem(file)};
    for (int i = 0; i < 100; ++i) p.ValueData("k" + std::to_string(i), Quibbet("1"));
  }
  { TinyPrefs warm{FolderItem(file)}; }  // what reading sets up once is set up before allocations fail
  RecordingReporter rec;
  ScopedReporter scope(rec);
  TinyXML::Parser();
  {
    g_allocationsLeft = 60;  // fails inside the parse, after the file has been read
    TinyPrefs p{FolderItem(file)};
    g_allocationsLeft = -1;
    EXPECT_EQ(p.ValueData("k0"), "");
    EXPECT_EQ(rec.Count(RecordingReporter::Kind::Note), 1);
    p.ValueData("b", Quibbet("2"));
  }
  TinyPrefs back{FolderItem(file)};
  EXPECT_EQ(back.ValueData("b"), "2");
  EXPECT_EQ(back.ValueData("k0"), "");
  // The file the reader failed on was kept, whole.
  EXPECT_EQ(TinyPrefs{FolderItem(file + ".bad")}.ValueData("k99"), "1");
  std::remove((file + ".bad").c_str());
  std::remove(file.c_str());
  std::remove(tmpl);
}

}  // namespace
