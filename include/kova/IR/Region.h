// Region: a list of blocks owned by an operation. The first block is the
// entry block; further blocks are reached through the successors of
// terminators.
//
// Implemented in platform/IR/Region.cpp.
#ifndef KOVA_IR_REGION_H
#define KOVA_IR_REGION_H

#include "kova/IR/IntrusiveList.h"
#include "kova/IR/Location.h"
#include "kova/IR/Value.h"
#include "kova/IR/WalkResult.h"
#include "ruda/SmallVector.h"

namespace kova {

class Block;
class IRMapping;
class Operation;
class Region;

/// Keeps the parent-region pointer of blocks up to date.
struct KOVA_EXPORT RegionBlockListTraits {
  using iterator = IntrusiveListIterator<Block, false>;
  static void addNodeToList(Region *region, Block *block);
  static void removeNodeFromList(Region *region, Block *block);
  static void transferNodesFromList(Region *dst, Region *src, iterator first, iterator last);
  static void deleteNode(Block *block);
};

class KOVA_EXPORT Region {
public:
  using BlockListType = IntrusiveList<Block, Region, RegionBlockListTraits>;
  using iterator = BlockListType::iterator;
  using reverse_iterator = BlockListType::reverse_iterator;

  Region();
  explicit Region(Operation *container);
  ~Region();
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;

  KovaContext *getContext();
  /// The location of the parent operation.
  Location getLoc();
  /// The operation holding this region, or null.
  Operation *getParentOp() const { return container; }
  /// The region holding the parent operation, or null.
  Region *getParentRegion();
  /// The index of this region in its parent operation.
  unsigned getRegionNumber();

  BlockListType &getBlocks() { return blocks; }
  iterator begin() { return blocks.begin(); }
  iterator end() { return blocks.end(); }
  reverse_iterator rbegin() { return blocks.rbegin(); }
  reverse_iterator rend() { return blocks.rend(); }
  bool empty() { return blocks.empty(); }
  Block &front() { return blocks.front(); }
  Block &back() { return blocks.back(); }
  void push_back(Block *block) { blocks.push_back(block); }
  void push_front(Block *block) { blocks.push_front(block); }
  /// Appends a new empty block and gives it.
  Block &emplaceBlock();
  bool hasOneBlock() { return !empty() && std::next(begin()) == end(); }
  /// The entry block's arguments (empty without blocks).
  ruda::MutableArrayRef<BlockArgument> getArguments();

  /// The operations of class OpT in all blocks, in order (not nested).
  template <typename OpT>
  ruda::SmallVector<OpT, 4> getOps();

  /// Whether this region contains `other` (directly or nested), or is it.
  bool isAncestor(Region *other);
  /// Whether this region contains `other`, nested at any depth, and is not it.
  bool isProperAncestor(Region *other);
  /// The block of this region that contains `block` (or is it), or null.
  Block *findAncestorBlockInRegion(Block &block);
  /// The operation directly in this region that contains `op` (or is it),
  /// or null.
  Operation *findAncestorOpInRegion(Operation &op);

  /// Moves all blocks of `other` into this (emptied) region.
  void takeBody(Region &other);
  /// Drops all operand references of everything inside.
  void dropAllReferences();

  /// Clones the blocks into `dest` (at its end or before `destPos`),
  /// recording the mapping in `mapper`.
  void cloneInto(Region *dest, IRMapping &mapper);
  void cloneInto(Region *dest, iterator destPos, IRMapping &mapper);

  /// Walks every operation inside (see Visitors.h).
  template <WalkOrder Order = WalkOrder::PostOrder, typename Iterator = ForwardIterator,
            typename FnT>
  auto walk(FnT &&callback);

private:
  friend struct RegionBlockListTraits;
  friend class Operation;
  BlockListType blocks;
  Operation *container = nullptr;
};

}  // namespace kova

#include "kova/IR/Operation.h"

#endif  // KOVA_IR_REGION_H
