#include "quibbet/RingTree.h"

#include <stdexcept>
#include <utility>
#include <vector>

RingTree::~RingTree() {
  if (firstChild_) ReleaseChain(std::move(firstChild_));
  if (nextSibling_) ReleaseChain(std::move(nextSibling_));
  lastChild_ = nullptr;
}

// Unlinks every node of a sibling chain whose parent lets go of it. A node that nobody else holds is
// stripped of its own children first, so its destructor finds nothing to recurse into; a node held
// elsewhere survives as a root with its subtree.
void RingTree::ReleaseChain(Ptr head) {
  std::vector<Ptr> chains;
  chains.push_back(std::move(head));
  while (!chains.empty()) {
    Ptr n = std::move(chains.back());
    chains.pop_back();
    while (n) {
      Ptr next = std::move(n->nextSibling_);
      n->parent_ = nullptr;
      if (n.use_count() == 1 && n->firstChild_) {
        chains.push_back(std::move(n->firstChild_));
        n->lastChild_ = nullptr;
      }
      n = std::move(next);
    }
  }
}

RingTree::Ptr RingTree::Root() const {
  const RingTree* n = this;
  while (n->parent_) n = n->parent_;
  return const_cast<RingTree*>(n)->shared_from_this();
}

bool RingTree::IsAncestorOf(const RingTree* node) const {
  for (const RingTree* p = node ? node->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

void RingTree::LastChild(const Ptr& child) {
  if (!child) throw std::invalid_argument("RingTree: no child to append");
  if (child->parent_) throw std::invalid_argument("RingTree: the child already has a parent");
  // A node without children cannot be an ancestor, which keeps appending at the bottom of a deep
  // tree cheap.
  if (child.get() == this || (child->firstChild_ && child->IsAncestorOf(this)))
    throw std::invalid_argument("RingTree: a node cannot become its own descendant");
  child->parent_ = this;
  if (lastChild_)
    lastChild_->nextSibling_ = child;
  else
    firstChild_ = child;
  lastChild_ = child.get();
}

bool RingTree::HasChildren(int64_t count) const {
  if (count <= 0) return firstChild_ != nullptr;
  int64_t n = 0;
  for (const RingTree* c = firstChild_.get(); c; c = c->nextSibling_.get())
    if (++n > count) return false;
  return n == count;
}

int64_t RingTree::ChildCount() const {
  int64_t n = 0;
  for (const RingTree* c = firstChild_.get(); c; c = c->nextSibling_.get()) ++n;
  return n;
}

RingTree::Ptr RingTree::Child(int64_t index) const {
  if (index < 0) return nullptr;
  const Ptr* c = &firstChild_;
  while (*c && index-- > 0) c = &(*c)->nextSibling_;
  return *c;
}

RingTree* RingTree::FlatNext(const RingTree* within) const {
  if (firstChild_) return firstChild_.get();
  return FlatAfter(within);
}

RingTree* RingTree::FlatAfter(const RingTree* within) const {
  for (const RingTree* n = this; n && n != within; n = n->parent_)
    if (n->nextSibling_) return n->nextSibling_.get();
  return nullptr;
}

void RingTree::Walk(const std::function<bool(RingTree&, int64_t)>& enter,
                    const std::function<void(RingTree&, int64_t)>& leave) {
  RingTree* n = this;
  int64_t depth = 0;
  for (;;) {
    if (enter(*n, depth) && n->firstChild_) {
      n = n->firstChild_.get();
      ++depth;
      continue;
    }
    for (;;) {
      if (leave) leave(*n, depth);
      if (n == this) return;
      if (n->nextSibling_) {
        n = n->nextSibling_.get();
        break;
      }
      n = n->parent_;
      --depth;
    }
  }
}

void RingTree::Dispose() {
  if (firstChild_) ReleaseChain(std::move(firstChild_));
  lastChild_ = nullptr;
}
