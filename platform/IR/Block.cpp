// Blocks: arguments, the operation list and its bookkeeping (parent
// pointers, operation order), successors and predecessors. Printing a block
// belongs to the printer.
#include "kova/IR/Block.h"

#include "kova/IR/OpDefinition.h"
#include "kova/IR/Operation.h"
#include "kova/IR/Region.h"

namespace kova {

namespace {
/// Gap left between the order indices of neighbouring operations, so that
/// an insertion between them can usually be numbered without renumbering
/// the whole block.
constexpr unsigned kOrderStride = 8;
}  // namespace

Block::Block() : operations(this) {}

Block::~Block() {
  clear();
  for (BlockArgument arg : arguments)
    delete static_cast<detail::BlockArgumentImpl *>(arg.getImpl());
  // Terminators still naming this block lose it as a successor rather than
  // keep a dangling pointer.
  while (firstUse)
    firstUse->drop();
}

void Block::clear() {
  // Operations may use each other's results, across nested regions too.
  dropAllReferences();
  while (!empty())
    operations.pop_back();
}

Operation *Block::getParentOp() {
  return parent ? parent->getParentOp() : nullptr;
}

bool Block::isEntryBlock() {
  return parent && &parent->front() == this;
}

void Block::insertBefore(Block *block) {
  block->getParent()->getBlocks().insert(Region::iterator(block), this);
}

void Block::insertAfter(Block *block) {
  block->getParent()->getBlocks().insertAfter(Region::iterator(block), this);
}

void Block::moveBefore(Block *block) {
  if (block == this)
    return;
  if (!parent) {
    insertBefore(block);
    return;
  }
  block->getParent()->getBlocks().splice(Region::iterator(block), parent->getBlocks(),
                                         Region::iterator(this));
}

void Block::erase() {
  if (parent)
    parent->getBlocks().erase(this);
  else
    delete this;
}

//===----------------------------------------------------------------------===//
// Arguments
//===----------------------------------------------------------------------===//

BlockArgument Block::addArgument(Type type, Location loc) {
  auto *impl = new detail::BlockArgumentImpl(type, this, unsigned(arguments.size()), loc);
  arguments.push_back(BlockArgument(impl));
  return arguments.back();
}

void Block::addArguments(TypeRange types, ArrayRef<Location> locs) {
  ruda_assert(types.size() == locs.size(), "one location per block argument");
  arguments.reserve(arguments.size() + types.size());
  for (size_t i = 0, e = types.size(); i != e; ++i)
    addArgument(types[i], locs[i]);
}

BlockArgument Block::insertArgument(unsigned index, Type type, Location loc) {
  ruda_assert(index <= arguments.size(), "block argument index out of range");
  auto *impl = new detail::BlockArgumentImpl(type, this, index, loc);
  arguments.insert(arguments.begin() + index, BlockArgument(impl));
  for (size_t i = index + 1, e = arguments.size(); i != e; ++i)
    static_cast<detail::BlockArgumentImpl *>(arguments[i].getImpl())->setArgNumber(unsigned(i));
  return arguments[index];
}

BlockArgument Block::insertArgument(args_iterator it, Type type, Location loc) {
  return insertArgument(unsigned(it - args_begin()), type, loc);
}

void Block::eraseArgument(unsigned index) {
  eraseArguments(index, 1);
}

void Block::eraseArguments(unsigned start, unsigned num) {
  ruda_assert(start <= arguments.size() && num <= arguments.size() - start,
              "block argument range out of range");
  for (unsigned i = start; i != start + num; ++i) {
    ruda_assert(arguments[i].use_empty(), "erasing a block argument that has uses");
    delete static_cast<detail::BlockArgumentImpl *>(arguments[i].getImpl());
  }
  arguments.erase(arguments.begin() + start, arguments.begin() + start + num);
  for (size_t i = start, e = arguments.size(); i != e; ++i)
    static_cast<detail::BlockArgumentImpl *>(arguments[i].getImpl())->setArgNumber(unsigned(i));
}

void Block::eraseArguments(ruda::function_ref<bool(BlockArgument)> shouldEraseFn) {
  size_t kept = 0;
  for (size_t i = 0, e = arguments.size(); i != e; ++i) {
    BlockArgument arg = arguments[i];
    if (shouldEraseFn(arg)) {
      ruda_assert(arg.use_empty(), "erasing a block argument that has uses");
      delete static_cast<detail::BlockArgumentImpl *>(arg.getImpl());
      continue;
    }
    static_cast<detail::BlockArgumentImpl *>(arg.getImpl())->setArgNumber(unsigned(kept));
    arguments[kept++] = arg;
  }
  arguments.resize(kept);
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

Operation *Block::getTerminator() {
  if (empty())
    return nullptr;
  Operation &last = back();
  return last.mightHaveTrait<OpTrait::IsTerminator>() ? &last : nullptr;
}

bool Block::mightHaveTerminator() {
  return getTerminator() != nullptr;
}

Block *Block::splitBlock(iterator splitBefore) {
  Block *newBlock = new Block();
  if (parent)
    parent->getBlocks().insertAfter(Region::iterator(this), newBlock);
  newBlock->getOperations().splice(newBlock->end(), operations, splitBefore, end());
  return newBlock;
}

Block *Block::splitBlock(Operation *splitBeforeOp) {
  return splitBlock(iterator(splitBeforeOp));
}

void Block::recomputeOpOrder() {
  unsigned index = 0;
  for (Operation &op : operations)
    op.orderIndex = (index += kOrderStride);
  opOrderValid = true;
}

//===----------------------------------------------------------------------===//
// Successors and predecessors
//===----------------------------------------------------------------------===//

SuccessorRange Block::getSuccessors() {
  if (Operation *terminator = getTerminator())
    return terminator->getSuccessors();
  return SuccessorRange(nullptr, 0);
}

unsigned Block::getNumSuccessors() {
  return unsigned(getSuccessors().size());
}

Block *Block::getSuccessor(unsigned i) {
  SuccessorRange successors = getSuccessors();
  return i < successors.size() ? successors[i] : nullptr;
}

ruda::SmallVector<Block *, 4> Block::getPredecessors() {
  ruda::SmallVector<Block *, 4> predecessors;
  for (BlockOperand *use = firstUse; use; use = use->getNextOperandUsingThisValue())
    predecessors.push_back(use->getOwner()->getBlock());
  return predecessors;
}

Block *Block::getSinglePredecessor() {
  if (!firstUse || firstUse->getNextOperandUsingThisValue())
    return nullptr;
  return firstUse->getOwner()->getBlock();
}

void Block::dropAllReferences() {
  for (Operation &op : operations)
    op.dropAllReferences();
}

void Block::dropAllDefinedValueUses() {
  for (BlockArgument arg : arguments)
    arg.dropAllUses();
  for (Operation &op : operations)
    op.dropAllDefinedValueUses();
}

//===----------------------------------------------------------------------===//
// BlockOpListTraits
//===----------------------------------------------------------------------===//

void BlockOpListTraits::addNodeToList(Block *block, Operation *op) {
  op->block = block;
  if (!block->opOrderValid)
    return;
  // Number the new operation between its neighbours when there is room;
  // otherwise the whole block is renumbered on the next query.
  auto *prevNode = static_cast<detail::IntrusiveListNodeBase *>(op)->prev;
  auto *nextNode = static_cast<detail::IntrusiveListNodeBase *>(op)->next;
  Block::iterator endIt = block->end();
  unsigned lower =
      prevNode == endIt.getNodePtr() ? 0 : static_cast<Operation *>(prevNode)->orderIndex;
  if (nextNode == endIt.getNodePtr()) {
    if (lower <= ~0u - kOrderStride) {
      op->orderIndex = lower + kOrderStride;
      return;
    }
  } else {
    unsigned upper = static_cast<Operation *>(nextNode)->orderIndex;
    if (upper > lower + 1) {
      op->orderIndex = lower + (upper - lower) / 2;
      return;
    }
  }
  block->invalidateOpOrder();
}

void BlockOpListTraits::removeNodeFromList(Block *block, Operation *op) {
  op->block = nullptr;
}

void BlockOpListTraits::transferNodesFromList(Block *dst, Block *src, iterator first,
                                              iterator last) {
  for (; first != last; ++first)
    first->block = dst;
  dst->invalidateOpOrder();
}

void BlockOpListTraits::deleteNode(Operation *op) {
  op->destroy();
}

}  // namespace kova
