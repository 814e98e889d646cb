/*
 * Checks RingTree, a tree of shared_ptr-held nodes in which parents own their children and sibling
 * links own nothing. It covers child and sibling links, pre-order FlatNext and FlatAfter walks,
 * Walk with enter and leave callbacks, refused appends and release. Node adds a name so that walk
 * orders read as strings. The deep tests build a million-level chain and a million-child node,
 * then walk and free them.
 */
#include "quibbet/RingTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Node : RingTree {
  explicit Node(std::string n) : name(std::move(n)) {}
  std::string name;
};

std::shared_ptr<Node> Make(const std::string& name) { return std::make_shared<Node>(name); }

// The cast holds because every node built here is a Node. A null pointer prints as "-" so a walk's
// end shows in the result.
std::string NameOf(const RingTree* n) { return n ? static_cast<const Node*>(n)->name : "-"; }

// r(a(b c) d(e))
struct SmallTree : ::testing::Test {
  std::shared_ptr<Node> r = Make("r"), a = Make("a"), b = Make("b"), c = Make("c"), d = Make("d"),
                        e = Make("e");
  // LastChild appends, so the order of these calls sets sibling order: a before d, and b before c.
  void SetUp() override {
    r->LastChild(a);
    a->LastChild(b);
    a->LastChild(c);
    r->LastChild(d);
    d->LastChild(e);
  }
};

// Child and UboundChild are 0-based. a has children 0 and 1, so UboundChild is 1, and a childless
// node gives -1.
TEST_F(SmallTree, Links) {
  EXPECT_EQ(r->FirstChild(), a);
  EXPECT_EQ(r->LastChild(), d);
  EXPECT_EQ(a->NextSibling(), d);
  EXPECT_EQ(d->NextSibling(), nullptr);
  EXPECT_EQ(c->Parent(), a);
  EXPECT_EQ(r->Parent(), nullptr);
  EXPECT_EQ(e->Root(), r);
  EXPECT_EQ(r->Root(), r);
  EXPECT_EQ(a->Child(1), c);
  EXPECT_EQ(a->Child(2), nullptr);
  EXPECT_EQ(a->Child(-1), nullptr);
  EXPECT_EQ(a->UboundChild(), 1);
  EXPECT_EQ(b->UboundChild(), -1);
  EXPECT_TRUE(r->IsAncestorOf(e.get()));
  EXPECT_FALSE(a->IsAncestorOf(e.get()));
}

// An argument of 0 asks for any child, and a positive one asks for exactly that many.
TEST_F(SmallTree, HasChildrenCountsExactlyWhenGivenACount) {
  EXPECT_TRUE(a->HasChildren(0));
  EXPECT_TRUE(a->HasChildren(2));
  EXPECT_FALSE(a->HasChildren(1));
  EXPECT_FALSE(a->HasChildren(3));
  EXPECT_TRUE(d->HasChildren(1));
  EXPECT_FALSE(b->HasChildren(0));
}

// With a bound node, FlatNext stops after that node's subtree. FlatAfter skips the node's own
// subtree and returns null past the end or the bound.
TEST_F(SmallTree, FlatWalks) {
  std::string order;
  for (RingTree* n = r.get(); n; n = n->FlatNext()) order += NameOf(n);
  EXPECT_EQ(order, "rabcde");
  order.clear();
  for (RingTree* n = a.get(); n; n = n->FlatNext(a.get())) order += NameOf(n);
  EXPECT_EQ(order, "abc");
  EXPECT_EQ(NameOf(a->FlatAfter()), "d");
  EXPECT_EQ(NameOf(c->FlatAfter()), "d");
  EXPECT_EQ(NameOf(c->FlatAfter(a.get())), "-");
  EXPECT_EQ(NameOf(e->FlatAfter()), "-");
}

// Depth starts at 0 on the node Walk is called on. Returning false skips the children, but leave
// still runs for that node, as d shows.
TEST_F(SmallTree, WalkEntersAndLeavesWithDepth) {
  std::string log;
  r->Walk(
      [&](RingTree& n, int64_t depth) {
        log += "<" + NameOf(&n) + std::to_string(depth);
        return NameOf(&n) != "d";  // skip d's children
      },
      [&](RingTree& n, int64_t) { log += ">" + NameOf(&n); });
  EXPECT_EQ(log, "<r0<a1<b2>b<c2>c>a<d1>d>r");
}

// Each refused node (null, already parented, itself, or an ancestor that would form a cycle)
// throws and leaves the tree unchanged.
TEST_F(SmallTree, AppendRefusesNodesThatWouldBreakTheTree) {
  EXPECT_THROW(r->LastChild(nullptr), std::invalid_argument);
  EXPECT_THROW(d->LastChild(b), std::invalid_argument);  // b has a parent
  EXPECT_THROW(r->LastChild(r), std::invalid_argument);
  EXPECT_THROW(e->LastChild(r), std::invalid_argument);  // r is e's ancestor
  EXPECT_EQ(r->ChildCount(), 2);
}

// Once r and d are freed, a becomes a root that still owns b and c, and its sibling link to d is
// gone.
TEST_F(SmallTree, ChildHeldElsewhereOutlivesItsParentAsARoot) {
  std::shared_ptr<Node> keep = a;
  std::weak_ptr<Node> gone = d;
  r.reset();
  a.reset();
  b.reset();
  c.reset();
  d.reset();
  e.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(keep->Parent(), nullptr);
  EXPECT_EQ(keep->NextSibling(), nullptr);  // d is not kept alive by its former sibling
  EXPECT_EQ(keep->ChildCount(), 2);
  EXPECT_EQ(keep->Root(), keep);
}

// Dispose drops r's children. e, held only through d, is freed, and a, still held by the fixture,
// loses its parent.
TEST_F(SmallTree, DisposeReleasesChildren) {
  std::weak_ptr<Node> gone = e;
  d.reset();
  e.reset();
  r->Dispose();
  EXPECT_FALSE(r->HasChildren());
  EXPECT_EQ(r->LastChild(), nullptr);
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(a->Parent(), nullptr);
}

constexpr int kDeep = 1000000;

TEST(RingTreeDeep, MillionLevelsWalkAndReleaseWithoutRecursion) {
  auto top = Make("top");
  std::weak_ptr<Node> bottom;
  {
    RingTree* at = top.get();
    for (int i = 0; i < kDeep; ++i) {
      auto n = Make("");
      at->LastChild(n);
      at = n.get();
      if (i == kDeep - 1) bottom = n;
    }
  }
  int64_t count = 0;
  for (RingTree* n = top.get(); n; n = n->FlatNext()) ++count;
  EXPECT_EQ(count, kDeep + 1);
  int64_t deepest = 0, leaves = 0;
  // leave runs once per node, so leaves counts all kDeep+1 nodes, not only leaf nodes.
  top->Walk([&](RingTree&, int64_t d) { deepest = std::max(deepest, d); return true; },
            [&](RingTree&, int64_t) { ++leaves; });
  EXPECT_EQ(deepest, kDeep);
  EXPECT_EQ(leaves, kDeep + 1);
  EXPECT_EQ(bottom.lock()->Root(), top);
  // top is the only owner of the chain, so dropping it must free every level.
  top.reset();
  EXPECT_TRUE(bottom.expired());
}

TEST(RingTreeDeep, MillionSiblingsRelease) {
  auto top = Make("top");
  for (int i = 0; i < kDeep; ++i) top->LastChild(Make(""));
  EXPECT_EQ(top->ChildCount(), kDeep);
  top.reset();  // must not recurse along the sibling chain
}

}  // namespace
