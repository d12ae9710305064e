// Regions: their block lists, ancestry queries and cloning.
#include "kova/IR/Region.h"

#include "kova/IR/Block.h"
#include "kova/IR/IRMapping.h"
#include "kova/IR/Operation.h"

namespace kova {

//===----------------------------------------------------------------------===//
// RegionBlockListTraits
//===----------------------------------------------------------------------===//

void RegionBlockListTraits::addNodeToList(Region *region, Block *block) {
  block->parent = region;
}

void RegionBlockListTraits::removeNodeFromList(Region *region, Block *block) {
  block->parent = nullptr;
}

void RegionBlockListTraits::transferNodesFromList(Region *dst, Region *src, iterator first,
                                                  iterator last) {
  for (; first != last; ++first)
    first->parent = dst;
}

void RegionBlockListTraits::deleteNode(Block *block) {
  delete block;
}

//===----------------------------------------------------------------------===//
// Region
//===----------------------------------------------------------------------===//

Region::Region() : blocks(this) {}

Region::Region(Operation *container) : blocks(this), container(container) {}

Region::~Region() {
  // Blocks may use each other's values and name each other as successors;
  // drop those references before any block goes.
  dropAllReferences();
}

KovaContext *Region::getContext() {
  return container ? container->getContext() : nullptr;
}

Location Region::getLoc() {
  ruda_assert(container, "the location of a region without a parent operation");
  return container->getLoc();
}

Region *Region::getParentRegion() {
  return container ? container->getParentRegion() : nullptr;
}

unsigned Region::getRegionNumber() {
  ruda_assert(container, "the number of a region without a parent operation");
  return unsigned(this - container->getRegions().data());
}

Block &Region::emplaceBlock() {
  Block *block = new Block();
  push_back(block);
  return *block;
}

ruda::MutableArrayRef<BlockArgument> Region::getArguments() {
  return empty() ? ruda::MutableArrayRef<BlockArgument>() : front().getArguments();
}

bool Region::isAncestor(Region *other) {
  for (; other; other = other->getParentRegion())
    if (other == this)
      return true;
  return false;
}

bool Region::isProperAncestor(Region *other) {
  return this != other && isAncestor(other);
}

Block *Region::findAncestorBlockInRegion(Block &block) {
  Block *current = &block;
  while (current) {
    Region *region = current->getParent();
    if (!region)
      return nullptr;
    if (region == this)
      return current;
    Operation *parentOp = region->getParentOp();
    current = parentOp ? parentOp->getBlock() : nullptr;
  }
  return nullptr;
}

Operation *Region::findAncestorOpInRegion(Operation &op) {
  Operation *current = &op;
  while (current) {
    Region *region = current->getParentRegion();
    if (!region)
      return nullptr;
    if (region == this)
      return current;
    current = region->getParentOp();
  }
  return nullptr;
}

void Region::takeBody(Region &other) {
  dropAllReferences();
  blocks.clear();
  blocks.splice(blocks.end(), other.getBlocks());
}

void Region::dropAllReferences() {
  for (Block &block : blocks)
    block.dropAllReferences();
}

void Region::cloneInto(Region *dest, IRMapping &mapper) {
  cloneInto(dest, dest->end(), mapper);
}

void Region::cloneInto(Region *dest, iterator destPos, IRMapping &mapper) {
  ruda_assert(dest != this, "cloning a region into itself");
  if (empty())
    return;

  // First the blocks and their arguments, so that successors and uses of
  // block arguments anywhere in the region can be remapped. An argument
  // already mapped by the caller is replaced by its mapping, not copied.
  Block *firstNewBlock = nullptr;
  for (Block &block : *this) {
    Block *newBlock = new Block();
    mapper.map(&block, newBlock);
    for (BlockArgument arg : block.getArguments())
      if (!mapper.contains(arg))
        mapper.map(Value(arg), Value(newBlock->addArgument(arg.getType(), arg.getLoc())));
    dest->getBlocks().insert(destPos, newBlock);
    if (!firstNewBlock)
      firstNewBlock = newBlock;
  }

  // Then the operations without their regions: a use may precede its
  // definition in block order (it is dominated through the successors), so
  // operands are only final once every result of the region is mapped.
  iterator newIt(firstNewBlock);
  for (Block &block : *this) {
    for (Operation &op : block)
      newIt->push_back(op.cloneWithoutRegions(mapper));
    ++newIt;
  }

  // Finally the operands and the nested regions.
  newIt = iterator(firstNewBlock);
  for (Block &block : *this) {
    Block::iterator newOpIt = newIt->begin();
    for (Operation &op : block) {
      Operation &newOp = *newOpIt++;
      for (unsigned i = 0, e = op.getNumOperands(); i != e; ++i)
        newOp.setOperand(i, mapper.lookupOrDefault(op.getOperand(i)));
      for (unsigned i = 0, e = op.getNumRegions(); i != e; ++i)
        op.getRegion(i).cloneInto(&newOp.getRegion(i), mapper);
    }
    ++newIt;
  }
}

}  // namespace kova
