// Faults near the edges of the vector kernels' blocks and steps, on every kernel this processor runs:
// valid text in each UTF form with one fault of each kind near every edge of three steps of the widest
// kernel and a tail, after a character of every length at several places of the same step or the one
// before. Verify names the fault's first byte, no conversion takes the text, and the same text without the
// fault converts to every other form. The places are known from how the text is built, so no other
// reference is needed.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "quibbet/Quibbet.h"
#include "support/EveryKernel.h"
#include "support/FaultyText.h"

namespace {

using namespace faulty_text;

class FaultsNearEdges : public EveryKernel {};

TALLOWBY_EVERY_KERNEL(FaultsNearEdges);

// The widest kernel passed over C0 or C1 as the last byte of a step it checked in full (for the character
// of three bytes) when the next step, without bytes from E0 on, took the cheaper check.
TEST_P(FaultsNearEdges, OverlongPairAcrossAStepAfterACharacterOfThreeBytes) {
  for (const char* overlong : {"\xC0\x80", "\xC1\xBF", "\xC0\xAF", "\xC1\x80"}) {
    const std::string text = std::string(27, 'a') + "\xE2\x80\x89" + std::string(97, 'a') + overlong + std::string(127, 'a');
    ASSERT_EQ(text.size(), 256u);
    Quibbet q(text);
    EXPECT_EQ(q.Verify(), 128) << ::testing::PrintToString(std::string(overlong));
    int64_t bad = -1;
    EXPECT_EQ(q.ConvertTo(16, false, &bad).ToString(), text) << "nothing is written where the overlong stood";
    EXPECT_EQ(bad, 128);
  }
}

std::string Describe(Form f, size_t filler, size_t at, char32_t before, size_t place) {
  char text[128];
  std::snprintf(text, sizeof text, "UTF-%d%s, filler %zu, fault at %zu, U+%04X at %zu", f.utf,
                f.utf == 8 ? "" : f.be ? "BE" : "LE", filler, at, static_cast<unsigned>(before), place);
  return text;
}

// The text of the layout, valid and with each fault in turn, in form f.
void CheckLayout(Form f, const Layout& l, const std::string& where) {
  const std::u32string chars = l.head + l.tail;
  const Quibbet good(Encode(chars, f), f.utf, f.be);
  ASSERT_EQ(good.Verify(), 0) << where;
  for (Form to : kForms) {
    if (to.utf == f.utf && to.be == f.be) continue;
    int64_t bad = -1;
    ASSERT_EQ(good.ConvertTo(to.utf, to.be, &bad).View(), Encode(chars, to)) << where;
    ASSERT_EQ(bad, 0) << where;
  }
  // The form that a conversion kernel serves, also on the road that makes line endings on the way (the
  // text has none), which checks in pieces of its own.
  const Form to = f.utf == 8 ? Form{16, false} : Form{8, true};
  int64_t bad = -1;
  ASSERT_EQ(good.ConvertTo(to.utf, to.be, "\r\n", &bad).View(), Encode(chars, to)) << where;
  ASSERT_EQ(bad, 0) << where;
  const std::string head = Encode(l.head, f), tail = Encode(l.tail, f);
  const int64_t at = static_cast<int64_t>(head.size()) + 1;
  std::string text;  // one buffer for every fault
  for (const Fault& fault : FaultsOf(f)) {
    WithFault(text, head, tail, fault);
    const Quibbet q(text, f.utf, f.be);
    ASSERT_EQ(q.Verify(), at) << where << ", " << fault.name;
    // The conversions to the other forms share their check with this one.
    ASSERT_EQ(q.ConvertTo(to.utf, to.be, &bad).View(), text) << where << ", " << fault.name;
    ASSERT_EQ(bad, at) << where << ", " << fault.name;
  }
}

TEST_P(FaultsNearEdges, EveryFaultNearEveryEdgeAfterACharacterOfEveryLength) {
  // Three steps of the widest kernel (two blocks of 64 bytes each), a block more and a tail.
  constexpr size_t kLength = 7 * kEdge + 37;
  for (Form f : kForms) {
    for (size_t filler = 0; filler < Fillers().size(); ++filler) {
      for (size_t at : NearEdges(f, 7 * kEdge)) {
        for (char32_t before : {char32_t{0}, kBefore[0], kBefore[1], kBefore[2], kBefore[3]}) {
          const std::vector<size_t> places = before ? PlacesBefore(f, at, LengthOf(before, f)) : std::vector<size_t>{0};
          for (size_t place : places) {
            std::optional<Layout> l = MakeLayout(f, Fillers()[filler], at, before, place, kLength - at);
            ASSERT_TRUE(l);
            CheckLayout(f, *l, Describe(f, filler, at, before, place));
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

}  // namespace
