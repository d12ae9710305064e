// Values and their use lists: queries and the replacement of uses. Printing
// a value belongs to the printer.
#include "kova/IR/Value.h"

#include "kova/IR/Block.h"
#include "kova/IR/Operation.h"
#include "kova/IR/ValueRange.h"

namespace kova {

//===----------------------------------------------------------------------===//
// OpOperand
//===----------------------------------------------------------------------===//

void OpOperand::moveTo(OpOperand &dest) {
  // The destination slot is empty: constructed but holding no value.
  dest.removeFromCurrent();
  // The destination takes over this slot's exact place in the use list, so the order of the uses
  // does not change.
  dest.value = value;
  dest.nextUse = nextUse;
  dest.back = back;
  // `back` is the address of whichever pointer leads to this slot, either the head of the list or
  // the previous use's `nextUse`, so one store relinks both cases.
  if (back)
    *back = &dest;
  if (nextUse)
    nextUse->back = &dest.nextUse;
  // Both neighbours now refer to the destination, so this slot must forget the list it has left.
  value = nullptr;
  nextUse = nullptr;
  back = nullptr;
}

//===----------------------------------------------------------------------===//
// Value
//===----------------------------------------------------------------------===//

Location Value::getLoc() const {
  if (Operation *op = getDefiningOp())
    return op->getLoc();
  // A value without a defining operation is a block argument, so the cast relies on the value
  // being non-null.
  return ruda::cast<BlockArgument>(*this).getLoc();
}

void Value::setLoc(Location loc) {
  if (Operation *op = getDefiningOp())
    op->setLoc(loc);
  else
    ruda::cast<BlockArgument>(*this).setLoc(loc);
}

Block *Value::getParentBlock() const {
  if (Operation *op = getDefiningOp())
    return op->getBlock();
  return ruda::cast<BlockArgument>(*this).getOwner();
}

Region *Value::getParentRegion() const {
  Block *block = getParentBlock();
  // The block is null when the defining operation is not in one, and the region is then null too.
  return block ? block->getParent() : nullptr;
}

void Value::dropAllUses() {
  while (OpOperand *use = impl->firstUse)
    use->drop();
}

void Value::replaceAllUsesWith(Value newValue) {
  // Replacing a value by itself would put each use back on the list being emptied, and the loop
  // below would not end.
  if (newValue == *this)
    return;
  // Each set() unlinks the head of this list.
  while (OpOperand *use = impl->firstUse)
    use->set(newValue);
}

void Value::replaceAllUsesExcept(Value newValue, Operation *exceptedUser) {
  replaceUsesWithIf(newValue, [&](OpOperand &use) { return use.getOwner() != exceptedUser; });
}

void Value::replaceUsesWithIf(Value newValue, ruda::function_ref<bool(OpOperand &)> shouldReplace) {
  if (newValue == *this)
    return;
  for (OpOperand *use = impl->firstUse; use;) {
    // The next use is read first because set() moves this one to the list of `newValue`, where its
    // link no longer leads through this list.
    OpOperand *next = use->getNextOperandUsingThisValue();
    if (shouldReplace(*use))
      use->set(newValue);
    use = next;
  }
}

// Only the user's immediate block is compared, so a user nested in a region of an operation in
// `block` counts as outside.
bool Value::isUsedOutsideOfBlock(Block *block) const {
  for (OpOperand *use = impl->firstUse; use; use = use->getNextOperandUsingThisValue())
    if (use->getOwner()->getBlock() != block)
      return true;
  return false;
}

//===----------------------------------------------------------------------===//
// ResultRange
//===----------------------------------------------------------------------===//

bool ResultRange::use_empty() const {
  for (OpResult result : *this)
    if (!result.use_empty())
      return false;
  return true;
}

void ResultRange::replaceAllUsesWith(ValueRange values) {
  // Results and values are paired by position, which is why the counts must agree.
  ruda_assert(values.size() == size(), "replacing results with a different number of values");
  for (size_t i = 0, e = size(); i != e; ++i)
    (*this)[i].replaceAllUsesWith(values[i]);
}

// Duplicates are kept: an operation that uses two of the results is listed at least twice.
ruda::SmallVector<Operation *, 4> ResultRange::getUsers() const {
  ruda::SmallVector<Operation *, 4> users;
  for (OpResult result : *this)
    for (Operation *user : result.getUsers())
      users.push_back(user);
  return users;
}

}  // namespace kova
