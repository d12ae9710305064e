// Block: a list of operations with block arguments, held in a region. The
// operation list is intrusive, so iterators stay valid while other
// operations are inserted or erased. A block's successors are those of its
// terminator; its predecessors are the blocks whose terminators name it.
//
// Implemented in platform/IR/Block.cpp (the operation list traits too).
#ifndef KOVA_IR_BLOCK_H
#define KOVA_IR_BLOCK_H

#include "kova/IR/IntrusiveList.h"
#include "kova/IR/Value.h"
#include "kova/IR/ValueRange.h"
#include "kova/IR/WalkResult.h"
#include "ruda/STLExtras.h"
#include "ruda/iterator_range.h"

#include <vector>

namespace kova {

class Block;
class IRMapping;
class Operation;
class Region;

/// A successor slot of a terminator: a use of a block.
class KOVA_EXPORT BlockOperand {
public:
  BlockOperand(Operation *owner) : owner(owner) {}
  BlockOperand(Operation *owner, Block *block) : owner(owner) { set(block); }
  BlockOperand(const BlockOperand &) = delete;
  BlockOperand &operator=(const BlockOperand &) = delete;
  ~BlockOperand() { removeFromCurrent(); }

  Block *get() const { return block; }
  void set(Block *newBlock);
  void drop() {
    removeFromCurrent();
    block = nullptr;
    nextUse = nullptr;
    back = nullptr;
  }
  Operation *getOwner() const { return owner; }
  unsigned getOperandNumber() const;
  BlockOperand *getNextOperandUsingThisValue() const { return nextUse; }

private:
  void removeFromCurrent() {
    if (!back)
      return;
    *back = nextUse;
    if (nextUse)
      nextUse->back = back;
  }
  friend class Block;
  Block *block = nullptr;
  BlockOperand *nextUse = nullptr;
  BlockOperand **back = nullptr;
  Operation *owner;
};

/// The successors of a terminator.
class KOVA_EXPORT SuccessorRange
    : public detail::IndexedRange<SuccessorRange, BlockOperand *, Block *> {
public:
  using IndexedRange::IndexedRange;
  SuccessorRange(ruda::MutableArrayRef<BlockOperand> operands)
      : IndexedRange(operands.data(), ptrdiff_t(operands.size())) {}
  static Block *dereference(BlockOperand *base, ptrdiff_t index) { return base[index].get(); }
  static BlockOperand *offsetBase(BlockOperand *base, ptrdiff_t n) { return base + n; }
};

/// A view of blocks: an array of Block pointers or successor slots.
class KOVA_EXPORT BlockRange
    : public detail::IndexedRange<BlockRange, detail::ValueRangeOwner, Block *> {
public:
  using Owner = detail::ValueRangeOwner;
  using IndexedRange::IndexedRange;
  BlockRange() = default;
  BlockRange(ArrayRef<Block *> blocks)
      : IndexedRange(Owner{blocks.data(), Owner::Kind::Values}, ptrdiff_t(blocks.size())) {}
  BlockRange(std::initializer_list<Block *> blocks) : BlockRange(ArrayRef<Block *>(blocks)) {}
  BlockRange(const ruda::SmallVectorImpl<Block *> &blocks)
      : BlockRange(ArrayRef<Block *>(blocks)) {}
  BlockRange(SuccessorRange successors)
      : IndexedRange(Owner{successors.getBase(), Owner::Kind::Operands},
                     ptrdiff_t(successors.size())) {}
  static Block *dereference(const Owner &owner, ptrdiff_t index) {
    if (owner.kind == Owner::Kind::Operands)
      return static_cast<BlockOperand *>(const_cast<void *>(owner.ptr))[index].get();
    return static_cast<Block *const *>(owner.ptr)[index];
  }
  static Owner offsetBase(const Owner &owner, ptrdiff_t n) {
    if (owner.kind == Owner::Kind::Operands)
      return {static_cast<const BlockOperand *>(owner.ptr) + n, owner.kind};
    return {static_cast<Block *const *>(owner.ptr) + n, owner.kind};
  }
};

/// Keeps the parent-block pointer of operations and the block's operation
/// order up to date.
struct KOVA_EXPORT BlockOpListTraits {
  using iterator = IntrusiveListIterator<Operation, false>;
  static void addNodeToList(Block *block, Operation *op);
  static void removeNodeFromList(Block *block, Operation *op);
  static void transferNodesFromList(Block *dst, Block *src, iterator first, iterator last);
  static void deleteNode(Operation *op);
};

class KOVA_EXPORT Block : public IntrusiveListNode<Block> {
public:
  using OpListType = IntrusiveList<Operation, Block, BlockOpListTraits>;
  using iterator = OpListType::iterator;
  using reverse_iterator = OpListType::reverse_iterator;
  using BlockArgListType = ruda::MutableArrayRef<BlockArgument>;
  using args_iterator = BlockArgListType::iterator;

  Block();
  ~Block();
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;

  /// Erases every operation (dropping their references first).
  void clear();

  /// The region holding this block, or null.
  Region *getParent() const { return parent; }
  /// The operation holding that region, or null.
  Operation *getParentOp();
  bool isEntryBlock();

  /// Inserts this (unlinked) block before/after `block` in its region.
  void insertBefore(Block *block);
  void insertAfter(Block *block);
  /// Moves this block before `block` (possibly into another region).
  void moveBefore(Block *block);
  /// Unlinks this block from its region and deletes it.
  void erase();

  //===--------------------------------------------------------------------===//
  // Arguments
  //===--------------------------------------------------------------------===//

  BlockArgListType getArguments() { return BlockArgListType(arguments.data(), arguments.size()); }
  TypeRange getArgumentTypes() { return TypeRange(getArguments()); }
  args_iterator args_begin() { return getArguments().begin(); }
  args_iterator args_end() { return getArguments().end(); }
  bool args_empty() const { return arguments.empty(); }
  unsigned getNumArguments() const { return unsigned(arguments.size()); }
  /// Argument `i`; null when out of range.
  BlockArgument getArgument(unsigned i) {
    return i < arguments.size() ? arguments[i] : BlockArgument();
  }

  BlockArgument addArgument(Type type, Location loc);
  void addArguments(TypeRange types, ArrayRef<Location> locs);
  BlockArgument insertArgument(unsigned index, Type type, Location loc);
  BlockArgument insertArgument(args_iterator it, Type type, Location loc);
  /// Erases argument `index`, which must have no uses.
  void eraseArgument(unsigned index);
  void eraseArguments(unsigned start, unsigned num);
  void eraseArguments(ruda::function_ref<bool(BlockArgument)> shouldEraseFn);

  //===--------------------------------------------------------------------===//
  // Operations
  //===--------------------------------------------------------------------===//

  OpListType &getOperations() { return operations; }
  iterator begin() { return operations.begin(); }
  iterator end() { return operations.end(); }
  reverse_iterator rbegin() { return operations.rbegin(); }
  reverse_iterator rend() { return operations.rend(); }
  bool empty() { return operations.empty(); }
  void push_back(Operation *op) { operations.push_back(op); }
  void push_front(Operation *op) { operations.push_front(op); }
  Operation &back() { return operations.back(); }
  Operation &front() { return operations.front(); }

  /// The last operation when it is a terminator (IsTerminator, or an
  /// unregistered operation that might be one); null otherwise.
  Operation *getTerminator();
  /// Whether the block ends with an operation that may be a terminator.
  bool mightHaveTerminator();
  /// The operations except a terminator at the end.
  ruda::iterator_range<iterator> without_terminator() {
    if (!empty() && getTerminator())
      return {begin(), std::prev(end())};
    return {begin(), end()};
  }

  /// The operations of class OpT, in order.
  template <typename OpT>
  ruda::SmallVector<OpT, 4> getOps();

  /// Splits the block before `splitBefore`: the operations from there on
  /// move to a new block inserted after this one, which is returned.
  Block *splitBlock(iterator splitBefore);
  Block *splitBlock(Operation *splitBeforeOp);

  //===--------------------------------------------------------------------===//
  // Operation order (for dominance)
  //===--------------------------------------------------------------------===//

  bool isOpOrderValid() const { return opOrderValid; }
  void invalidateOpOrder() { opOrderValid = false; }
  /// Numbers the operations in order; Operation::isBeforeInBlock uses it.
  void recomputeOpOrder();

  //===--------------------------------------------------------------------===//
  // Successors and predecessors
  //===--------------------------------------------------------------------===//

  SuccessorRange getSuccessors();
  unsigned getNumSuccessors();
  Block *getSuccessor(unsigned i);
  /// The blocks whose terminators have this block as a successor (a block
  /// appears once per such slot).
  ruda::SmallVector<Block *, 4> getPredecessors();
  bool hasNoPredecessors() const { return firstUse == nullptr; }
  Block *getSinglePredecessor();
  /// The uses of this block as a successor.
  BlockOperand *getFirstUse() const { return firstUse; }

  /// Drops the references of every operation in the block.
  void dropAllReferences();
  /// Drops every use of values defined in this block.
  void dropAllDefinedValueUses();

  //===--------------------------------------------------------------------===//
  // Walks (see Visitors.h)
  //===--------------------------------------------------------------------===//

  /// Walks the operations of this block and everything nested in them.
  template <WalkOrder Order = WalkOrder::PostOrder, typename Iterator = ForwardIterator,
            typename FnT>
  auto walk(FnT &&callback);

  void print(ruda::raw_ostream &os);
  void dump();
  /// Prints the block's label (`^bb3`) in the context of its operation.
  void printAsOperand(ruda::raw_ostream &os);

private:
  friend struct RegionBlockListTraits;
  friend class BlockOperand;
  friend struct BlockOpListTraits;

  Region *parent = nullptr;
  OpListType operations;
  std::vector<BlockArgument> arguments;
  BlockOperand *firstUse = nullptr;
  bool opOrderValid = false;
};

inline void BlockOperand::set(Block *newBlock) {
  if (newBlock == block)
    return;
  removeFromCurrent();
  block = newBlock;
  if (block) {
    nextUse = block->firstUse;
    if (nextUse)
      nextUse->back = &nextUse;
    back = &block->firstUse;
    block->firstUse = this;
  } else {
    nextUse = nullptr;
    back = nullptr;
  }
}

}  // namespace kova

#include "kova/IR/Operation.h"

#endif  // KOVA_IR_BLOCK_H
