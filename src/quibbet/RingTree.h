// Tree node with parent, first-child, next-sibling and last-child links.
//
// A parent owns its children (through FirstChild and each child's NextSibling); the parent link does
// not own. Holding a node therefore keeps its whole subtree alive, and a child that outlives its
// parent is left as the root of its own tree. Destruction and every walk here are iterative, so a
// tree of any depth can be built, walked and released without deep recursion.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class RingTree : public std::enable_shared_from_this<RingTree> {
 public:
  using Ptr = std::shared_ptr<RingTree>;

  RingTree() = default;
  RingTree(const RingTree&) = delete;
  RingTree& operator=(const RingTree&) = delete;
  virtual ~RingTree();

  // Links; nullptr where there is none. Nodes must be owned by a std::shared_ptr (make_shared) so that
  // the links can hand out shared pointers.
  Ptr Parent() const { return parent_ ? parent_->shared_from_this() : nullptr; }
  const Ptr& FirstChild() const { return firstChild_; }
  const Ptr& NextSibling() const { return nextSibling_; }
  Ptr LastChild() const { return lastChild_ ? lastChild_->shared_from_this() : nullptr; }
  // The topmost ancestor, or this node when it has no parent.
  Ptr Root() const;

  // Raw links for tight loops; valid while the tree is held.
  RingTree* ParentNode() const { return parent_; }
  RingTree* FirstChildNode() const { return firstChild_.get(); }
  RingTree* NextSiblingNode() const { return nextSibling_.get(); }
  RingTree* LastChildNode() const { return lastChild_; }

  // Appends `child` as the new last child. The child must not have a parent and must not be this node
  // or one of its ancestors (std::invalid_argument otherwise).
  void LastChild(const Ptr& child);
  void AppendChild(const Ptr& child) { LastChild(child); }

  // count 0: whether the node has any child; count n > 0: whether it has exactly n children.
  bool HasChildren(int64_t count = 0) const;
  int64_t ChildCount() const;
  // The number of children minus one (-1 without children).
  int64_t UboundChild() const { return ChildCount() - 1; }
  // The child with this 0-based index, nullptr when out of range.
  Ptr Child(int64_t index) const;
  bool IsAncestorOf(const RingTree* node) const;

  // Document (pre-order) walk: the first child, else the next sibling, else the next sibling of the
  // nearest ancestor that has one. With `within`, the walk never leaves the subtree of `within`
  // (nullptr once it would).
  RingTree* FlatNext() const { return FlatNext(nullptr); }
  RingTree* FlatNext(const RingTree* within) const;
  // The node after this node's whole subtree in document order, bounded by `within` as above.
  RingTree* FlatAfter(const RingTree* within = nullptr) const;

  // Visits this node and its subtree in document order. `enter` runs on arrival at each node with its
  // depth (0 for this node) and answers whether to visit the node's children; `leave` runs after a
  // node's children (also for a node whose children were skipped or that has none).
  void Walk(const std::function<bool(RingTree& node, int64_t depth)>& enter,
            const std::function<void(RingTree& node, int64_t depth)>& leave = nullptr);

  // Releases all children (and their subtrees, unless held elsewhere).
  void Dispose();

 private:
  static void ReleaseChain(Ptr first);

  RingTree* parent_ = nullptr;
  Ptr firstChild_;
  Ptr nextSibling_;
  RingTree* lastChild_ = nullptr;
};
