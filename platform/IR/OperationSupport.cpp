// What operations are made from and worked on with: OperationState and
// MutableOperandRange.
#include "kova/IR/OperationSupport.h"

#include "kova/IR/Operation.h"
#include "kova/IR/Region.h"

namespace kova {

//===----------------------------------------------------------------------===//
// OperationState
//===----------------------------------------------------------------------===//

OperationState::OperationState(Location location, StringRef name)
    : location(location), name(name, location.getContext()) {}

OperationState::OperationState(Location location, OperationName name)
    : location(location), name(name) {}

// The lists are appended to empty members, so they end up in the order given. The regions are
// moved out of the caller's array, whose elements are null afterwards.
OperationState::OperationState(Location location, OperationName name, ValueRange operands,
                               TypeRange types, ArrayRef<NamedAttribute> attributes,
                               ArrayRef<Block *> successors,
                               ruda::MutableArrayRef<std::unique_ptr<Region>> regions)
    : location(location), name(name) {
  addOperands(operands);
  addTypes(types);
  addAttributes(attributes);
  addSuccessors(successors);
  addRegions(regions);
}

// The name is resolved in the context of `location`, which creates an unregistered description if
// the context has none yet.
OperationState::OperationState(Location location, StringRef name, ValueRange operands,
                               TypeRange types, ArrayRef<NamedAttribute> attributes,
                               ArrayRef<Block *> successors,
                               ruda::MutableArrayRef<std::unique_ptr<Region>> regions)
    : OperationState(location, OperationName(name, location.getContext()), operands, types,
                     attributes, successors, regions) {}

// Regions still held in `regions` at this point are destroyed with the state.
OperationState::~OperationState() = default;

void OperationState::addOperands(ValueRange newOperands) {
  operands.append(newOperands.begin(), newOperands.end());
}

void OperationState::addTypes(TypeRange newTypes) {
  types.append(newTypes.begin(), newTypes.end());
}

void OperationState::addAttribute(StringRef attrName, Attribute attr) {
  attributes.append(attrName, attr);
}

void OperationState::addAttribute(StringAttr attrName, Attribute attr) {
  attributes.append(attrName, attr);
}

void OperationState::addSuccessors(ArrayRef<Block *> newSuccessors) {
  successors.append(newSuccessors.begin(), newSuccessors.end());
}

// The state owns the new region. The returned pointer survives further `addRegion` calls, because
// growing the list moves the `unique_ptr`s and not the regions they point to.
Region *OperationState::addRegion() {
  regions.push_back(std::make_unique<Region>());
  return regions.back().get();
}

void OperationState::addRegion(std::unique_ptr<Region> &&region) {
  regions.push_back(std::move(region));
}

// Takes ownership of each region in order. The caller's array keeps its length, but its pointers
// are null afterwards.
void OperationState::addRegions(ruda::MutableArrayRef<std::unique_ptr<Region>> newRegions) {
  for (std::unique_ptr<Region> &region : newRegions)
    addRegion(std::move(region));
}

//===----------------------------------------------------------------------===//
// MutableOperandRange
//===----------------------------------------------------------------------===//

MutableOperandRange::MutableOperandRange(Operation *owner, unsigned start, unsigned length)
    : owner(owner), start(start), length(length) {
  // Compares by subtraction because `start + length` could wrap: with 5 operands, start 2 and
  // length 4294967295 add up to 1 and would pass. The first test keeps the subtraction from going
  // below zero. An empty range at the very end, with `start` equal to the operand count, is
  // allowed.
  ruda_assert(start <= owner->getNumOperands() && length <= owner->getNumOperands() - start,
              "operand range out of range");
}

MutableOperandRange::MutableOperandRange(Operation *owner)
    : MutableOperandRange(owner, 0, owner->getNumOperands()) {}

// Replaces the operands of the range, and the new count may differ from the old. With start 1 and
// length 2, assigning three values leaves a range over operands 1 to 3. Only this object's
// `length` follows the change: another range over later operands of the same operation keeps its
// old `start`.
void MutableOperandRange::assign(ValueRange values) {
  unsigned newLength = unsigned(values.size());
  owner->setOperands(start, length, values);
  length = newLength;
}

void MutableOperandRange::append(ValueRange values) {
  unsigned added = unsigned(values.size());
  // Inserts directly behind the range, before any operands that follow it. For an empty range that
  // is position `start`.
  owner->insertOperands(start + length, values);
  length += added;
}

// `subStart` counts from the beginning of the range, not of the operand list. With start 2 and
// length 4, `erase(1, 2)` removes operands 3 and 4 and leaves length 2.
void MutableOperandRange::erase(unsigned subStart, unsigned subLen) {
  ruda_assert(subStart <= length && subLen <= length - subStart, "operand range out of range");
  owner->eraseOperands(start + subStart, subLen);
  length -= subLen;
}

OperandRange MutableOperandRange::getAsOperandRange() const {
  return owner->getOperands().slice(start, length);
}

OpOperand &MutableOperandRange::operator[](unsigned index) const {
  ruda_assert(index < length, "operand index out of range");
  return owner->getOpOperand(start + index);
}

// Computed from the operation's current operand storage on each call. Fetch `begin()` and `end()`
// again after `assign`, `append` or `erase` rather than keeping the old pointers.
OpOperand *MutableOperandRange::begin() const {
  return owner->getOpOperands().data() + start;
}

OpOperand *MutableOperandRange::end() const {
  return begin() + length;
}

}  // namespace kova
