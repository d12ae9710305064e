// An intrusive doubly-linked list: the nodes carry their own links, so
// insertion and removal are O(1) and iterators stay valid while other nodes
// are added or removed. Blocks hold their operations and regions their blocks
// in such lists. The list's Traits are told when nodes join or leave it (to
// keep parent pointers), and delete erased nodes.
#ifndef KOVA_IR_INTRUSIVELIST_H
#define KOVA_IR_INTRUSIVELIST_H

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace kova {

namespace detail {
struct IntrusiveListNodeBase {
  IntrusiveListNodeBase *prev = nullptr;
  IntrusiveListNodeBase *next = nullptr;
};
}  // namespace detail

/// Base class of list elements.
template <typename T>
class IntrusiveListNode : public detail::IntrusiveListNodeBase {
public:
  IntrusiveListNode() = default;
  IntrusiveListNode(const IntrusiveListNode &) = delete;
  IntrusiveListNode &operator=(const IntrusiveListNode &) = delete;
  /// Whether the node is currently linked into a list.
  bool isLinked() const { return next != nullptr; }
};

template <typename T, bool IsReverse>
class IntrusiveListIterator {
  using NodeBase = detail::IntrusiveListNodeBase;

public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = T *;
  using reference = T &;

  IntrusiveListIterator() = default;
  explicit IntrusiveListIterator(NodeBase *node) : node(node) {}
  /// The iterator at element `element`.
  explicit IntrusiveListIterator(T *element) : node(static_cast<NodeBase *>(element)) {}
  explicit IntrusiveListIterator(T &element) : node(static_cast<NodeBase *>(&element)) {}
  /// Conversion between the forward and reverse iterators at the same node.
  explicit IntrusiveListIterator(const IntrusiveListIterator<T, !IsReverse> &other)
      : node(other.getNodePtr()) {}

  T &operator*() const { return *static_cast<T *>(node); }
  T *operator->() const { return static_cast<T *>(node); }

  IntrusiveListIterator &operator++() {
    node = IsReverse ? node->prev : node->next;
    return *this;
  }
  IntrusiveListIterator operator++(int) {
    IntrusiveListIterator tmp = *this;
    ++*this;
    return tmp;
  }
  IntrusiveListIterator &operator--() {
    node = IsReverse ? node->next : node->prev;
    return *this;
  }
  IntrusiveListIterator operator--(int) {
    IntrusiveListIterator tmp = *this;
    --*this;
    return tmp;
  }
  friend bool operator==(const IntrusiveListIterator &a, const IntrusiveListIterator &b) {
    return a.node == b.node;
  }
  friend bool operator!=(const IntrusiveListIterator &a, const IntrusiveListIterator &b) {
    return a.node != b.node;
  }

  NodeBase *getNodePtr() const { return node; }
  /// The same position as a reverse (or forward) iterator.
  IntrusiveListIterator<T, !IsReverse> getReverse() const {
    return IntrusiveListIterator<T, !IsReverse>(node);
  }

private:
  NodeBase *node = nullptr;
};

/// A list of T (deriving from IntrusiveListNode<T>) owned by an OwnerT.
/// Traits provides:
///   static void addNodeToList(OwnerT *owner, T *node);
///   static void removeNodeFromList(OwnerT *owner, T *node);
///   static void transferNodesFromList(OwnerT *dst, OwnerT *src,
///                                     iterator first, iterator last);
///     (the nodes [first, last) now belong to dst; called after the move)
///   static void deleteNode(T *node);
template <typename T, typename OwnerT, typename Traits>
class IntrusiveList {
  using NodeBase = detail::IntrusiveListNodeBase;

public:
  using value_type = T;
  using iterator = IntrusiveListIterator<T, false>;
  using const_iterator = iterator;
  using reverse_iterator = IntrusiveListIterator<T, true>;
  using const_reverse_iterator = reverse_iterator;
  using size_type = size_t;

  explicit IntrusiveList(OwnerT *owner) : owner(owner) {
    sentinel.prev = &sentinel;
    sentinel.next = &sentinel;
  }
  IntrusiveList(const IntrusiveList &) = delete;
  IntrusiveList &operator=(const IntrusiveList &) = delete;
  ~IntrusiveList() { clear(); }

  OwnerT *getOwner() const { return owner; }

  iterator begin() const { return iterator(sentinel.next); }
  iterator end() const { return iterator(const_cast<NodeBase *>(&sentinel)); }
  reverse_iterator rbegin() const { return reverse_iterator(sentinel.prev); }
  reverse_iterator rend() const { return reverse_iterator(const_cast<NodeBase *>(&sentinel)); }
  bool empty() const { return sentinel.next == &sentinel; }
  /// O(n).
  size_t size() const {
    size_t n = 0;
    for (const NodeBase *p = sentinel.next; p != &sentinel; p = p->next)
      ++n;
    return n;
  }
  T &front() const { return *begin(); }
  T &back() const { return *rbegin(); }

  /// Links `node` before `pos`; the list takes ownership.
  iterator insert(iterator pos, T *node) {
    NodeBase *n = node;
    NodeBase *next = pos.getNodePtr();
    NodeBase *prev = next->prev;
    n->prev = prev;
    n->next = next;
    prev->next = n;
    next->prev = n;
    Traits::addNodeToList(owner, node);
    return iterator(n);
  }
  iterator insertAfter(iterator pos, T *node) { return insert(std::next(pos), node); }
  void push_back(T *node) { insert(end(), node); }
  void push_front(T *node) { insert(begin(), node); }

  /// Unlinks the node without deleting it; the caller owns it.
  T *remove(iterator pos) {
    T *node = &*pos;
    unlink(node);
    Traits::removeNodeFromList(owner, node);
    return node;
  }
  T *remove(T *node) { return remove(iterator(node)); }
  /// Unlinks and deletes the node; returns the iterator after it.
  iterator erase(iterator pos) {
    iterator next = std::next(pos);
    Traits::deleteNode(remove(pos));
    return next;
  }
  iterator erase(T *node) { return erase(iterator(node)); }
  iterator erase(iterator first, iterator last) {
    while (first != last)
      first = erase(first);
    return last;
  }
  void pop_back() { erase(iterator(sentinel.prev)); }
  void pop_front() { erase(begin()); }
  /// Deletes every node, last to first.
  void clear() {
    while (!empty())
      Traits::deleteNode(remove(iterator(sentinel.prev)));
  }

  /// Moves [first, last) of `other` before `pos`.
  void splice(iterator pos, IntrusiveList &other, iterator first, iterator last) {
    if (first == last)
      return;
    NodeBase *firstNode = first.getNodePtr();
    NodeBase *lastIncl = last.getNodePtr()->prev;
    // Unlink from other.
    firstNode->prev->next = last.getNodePtr();
    last.getNodePtr()->prev = firstNode->prev;
    // Link before pos.
    NodeBase *next = pos.getNodePtr();
    NodeBase *prev = next->prev;
    prev->next = firstNode;
    firstNode->prev = prev;
    lastIncl->next = next;
    next->prev = lastIncl;
    Traits::transferNodesFromList(owner, other.owner, iterator(firstNode), iterator(next));
  }
  void splice(iterator pos, IntrusiveList &other) {
    splice(pos, other, other.begin(), other.end());
  }
  void splice(iterator pos, IntrusiveList &other, iterator it) {
    splice(pos, other, it, std::next(it));
  }

  /// The node's iterator ("the position of this node").
  static iterator getIterator(T *node) { return iterator(node); }

private:
  static void unlink(T *node) {
    NodeBase *n = node;
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->prev = nullptr;
    n->next = nullptr;
  }

  NodeBase sentinel;
  OwnerT *owner;
};

}  // namespace kova

#endif  // KOVA_IR_INTRUSIVELIST_H
