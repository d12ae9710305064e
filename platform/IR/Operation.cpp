// Operations: creation in one allocation, destruction, operands, attributes,
// successors, moving, cloning, folding and diagnostics. Printing belongs to
// the printer.
#include "kova/IR/Operation.h"

#include "KovaContextImpl.h"
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/IRMapping.h"
#include "kova/IR/OpDefinition.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace kova {

//===----------------------------------------------------------------------===//
// Attribute dictionaries
//===----------------------------------------------------------------------===//

namespace {

// Keeps an operation, its results, regions, successors and first operands in one malloc block, and
// edits them in place. Operands move to a separate heap array once they outgrow their inline
// slots, and each live slot is linked into the use list of its value, so slots are moved with
// moveTo rather than copied as bytes. Attributes live in two sorted dictionaries, inherent and
// discardable, and the setters replace a whole dictionary instead of changing it. Cloning and
// folding build on create and on the hooks of the operation name.
DictionaryAttr getEmptyDictionary(KovaContext *ctx) {
  DictionaryAttr empty = ctx->getImpl().emptyDictionary;
  return empty ? empty : DictionaryAttr::get(ctx);
}

/// `dict` with `name` set to `value` (or removed when `value` is null).
DictionaryAttr withEntry(KovaContext *ctx, DictionaryAttr dict, StringAttr name, Attribute value) {
  // The binary search relies on the entries being sorted by name. Replacing, inserting or removing
  // at the found position keeps that order, so the result can go to getWithSorted.
  ArrayRef<NamedAttribute> entries = dict.getValue();
  auto it = std::lower_bound(
      entries.begin(), entries.end(), name.getValue(),
      [](const NamedAttribute &a, StringRef n) { return a.getName().getValue() < n; });
  bool present = it != entries.end() && it->getName().getValue() == name.getValue();
  // Nothing would change here or in the next case, so the same dictionary is returned and no new
  // one is built.
  if (!present && !value)
    return dict;
  if (present && value && it->getValue() == value)
    return dict;
  ruda::SmallVector<NamedAttribute, 8> updated(entries.begin(), it);
  if (value)
    updated.push_back(NamedAttribute(name, value));
  // An existing entry is skipped, because its new value, if there is one, was pushed above.
  // Setting b in [a, c] gives [a, b, c]; removing a from [a, c] gives [c].
  updated.append(present ? it + 1 : it, entries.end());
  return updated.empty() ? getEmptyDictionary(ctx) : DictionaryAttr::getWithSorted(ctx, updated);
}

/// Splits sorted `attrs` into the inherent attributes of `name` and the
/// others.
void splitAttributes(KovaContext *ctx, OperationName name, DictionaryAttr attrs,
                     DictionaryAttr &inherent, DictionaryAttr &discardable) {
  DictionaryAttr empty = getEmptyDictionary(ctx);
  if (!attrs || attrs.empty()) {
    inherent = discardable = empty;
    return;
  }
  // With no list of inherent names to go by, every attribute counts as discardable.
  if (!name.isRegistered() || name.getAttributeNames().empty()) {
    inherent = empty;
    discardable = attrs;
    return;
  }
  // Both lists are filled in the order of the sorted input, so each is sorted as well. If one of
  // them ends up empty, the other side reuses the input dictionary as it is.
  ruda::SmallVector<NamedAttribute, 8> inherentList, discardableList;
  for (const NamedAttribute &attr : attrs)
    (name.isInherentAttribute(attr.getName().getValue()) ? inherentList : discardableList)
        .push_back(attr);
  inherent = inherentList.empty()      ? empty
             : discardableList.empty() ? attrs
                                       : DictionaryAttr::getWithSorted(ctx, inherentList);
  discardable = discardableList.empty() ? empty
                : inherentList.empty()  ? attrs
                                        : DictionaryAttr::getWithSorted(ctx, discardableList);
}

// Decides which of the two dictionaries a name belongs to. For an unregistered operation no name
// is inherent, which matches splitAttributes.
bool isInherentName(OperationName name, StringRef attrName) {
  return name.isRegistered() && name.isInherentAttribute(attrName);
}

}  // namespace

//===----------------------------------------------------------------------===//
// Creation and destruction
//===----------------------------------------------------------------------===//

Operation *Operation::create(Location location, OperationName name, TypeRange resultTypes,
                             ValueRange operands, NamedAttrList &&attributes, BlockRange successors,
                             unsigned numRegions) {
  // An empty list becomes a null dictionary, which splitAttributes turns into two empty ones.
  DictionaryAttr dict =
      attributes.empty() ? DictionaryAttr() : attributes.getDictionary(location.getContext());
  return create(location, name, resultTypes, operands, dict, successors, numRegions);
}

Operation *Operation::create(Location location, OperationName name, TypeRange resultTypes,
                             ValueRange operands, DictionaryAttr attributes, BlockRange successors,
                             unsigned numRegions) {
  KovaContext *ctx = location.getContext();
  DictionaryAttr inherent, discardable;
  splitAttributes(ctx, name, attributes, inherent, discardable);

  unsigned numResults = unsigned(resultTypes.size());
  unsigned numSuccessors = unsigned(successors.size());
  unsigned numOperands = unsigned(operands.size());
  // The results lie in front of the operation; regions, successors and operands follow it in that
  // order. destroy() computes the start of the block from numResults, so this layout and that
  // arithmetic have to change together.
  size_t prefixBytes = numResults * sizeof(detail::OpResultImpl);
  size_t totalBytes = prefixBytes + sizeof(Operation) + numRegions * sizeof(Region) +
                      numSuccessors * sizeof(BlockOperand) + numOperands * sizeof(OpOperand);
  char *memory = static_cast<char *>(std::malloc(totalBytes));
  if (!memory)
    ruda::reportOutOfMemory(__FILE__, __LINE__);

  // The counts must be set first, since the storage getters used below find their arrays from the
  // operation.
  Operation *op = new (memory + prefixBytes)
      Operation(location, name, numResults, numSuccessors, numRegions, inherent, discardable);
  for (unsigned i = 0; i != numResults; ++i)
    new (op->getResultImpl(i)) detail::OpResultImpl(resultTypes[i], i);
  Region *regions = op->getRegionStorage();
  for (unsigned i = 0; i != numRegions; ++i)
    new (&regions[i]) Region(op);
  BlockOperand *successorSlots = op->getSuccessorStorage();
  for (unsigned i = 0; i != numSuccessors; ++i)
    new (&successorSlots[i]) BlockOperand(op, successors[i]);
  OpOperand *operandSlots = op->getInlineOperandStorage();
  for (unsigned i = 0; i != numOperands; ++i)
    new (&operandSlots[i]) OpOperand(op, operands[i]);
  op->operands = operandSlots;
  op->numOperands = numOperands;
  // The capacity is exactly the initial count, so the first insertion into a new operation moves
  // the operands to the heap.
  op->operandCapacity = numOperands;
  return op;
}

Operation *Operation::create(const OperationState &state) {
  DictionaryAttr dict = state.attributes.empty()
                            ? DictionaryAttr()
                            : state.attributes.getDictionary(state.getContext());
  Operation *op =
      create(state.location, state.name, state.types, state.operands, dict,
             BlockRange(ArrayRef<Block *>(state.successors)), unsigned(state.regions.size()));
  // The bodies are moved out of the state, not copied. A null entry leaves the matching region of
  // the new operation empty.
  for (unsigned i = 0, e = unsigned(state.regions.size()); i != e; ++i)
    if (state.regions[i])
      op->getRegion(i).takeBody(*state.regions[i]);
  return op;
}

Operation::Operation(Location location, OperationName name, unsigned numResults,
                     unsigned numSuccessors, unsigned numRegions, DictionaryAttr inherentAttrs,
                     DictionaryAttr discardableAttrs)
    : location(location),
      name(name),
      inherentAttrs(inherentAttrs),
      discardableAttrs(discardableAttrs),
      operandCapacity(0),
      hasDynamicOperandStorage(0),
      numResults(numResults),
      numSuccessors(numSuccessors),
      numRegions(numRegions) {}

// Runs the destructors of operands, successors and regions by hand, because they were built with
// placement new. The memory of the operation itself is left to destroy(), so a plain delete must
// not be used.
Operation::~Operation() {
  ruda_assert(!block, "destroying an operation that is still in a block");
  for (unsigned i = 0; i != numOperands; ++i)
    operands[i].~OpOperand();
  // Inline slots are part of the operation's own block and must not be freed on their own.
  if (hasDynamicOperandStorage)
    std::free(operands);
  BlockOperand *successorSlots = getSuccessorStorage();
  for (unsigned i = 0; i != numSuccessors; ++i)
    successorSlots[i].~BlockOperand();
  Region *regions = getRegionStorage();
  for (unsigned i = 0; i != numRegions; ++i)
    regions[i].~Region();
}

void Operation::destroy() {
  ruda_assert(use_empty(), "destroying an operation whose results still have uses");
  // malloc returned the address of the results, not of the operation. It is worked out before the
  // destructor runs, while numResults may still be read.
  char *memory = reinterpret_cast<char *>(this) - numResults * sizeof(detail::OpResultImpl);
  this->~Operation();
  std::free(memory);
}

// A linked operation is erased through the list of its block, since the destructor asserts that no
// block is set; a detached one is destroyed directly.
void Operation::erase() {
  if (block)
    block->getOperations().erase(this);
  else
    destroy();
}

// Unlinks the operation without destroying it, so the caller must insert it elsewhere or destroy
// it. A detached operation is left as it is.
void Operation::remove() {
  if (block)
    block->getOperations().remove(this);
}

//===----------------------------------------------------------------------===//
// Structure
//===----------------------------------------------------------------------===//

bool Operation::isProperAncestor(Operation *other) {
  // The climb starts at the parent, so an operation is not a proper ancestor of itself. A null
  // parent ends it.
  while ((other = other->getParentOp()))
    if (other == this)
      return true;
  return false;
}

// Changes the operands of this operation alone; operations nested in its regions keep their uses
// of the old value.
void Operation::replaceUsesOfWith(Value from, Value to) {
  for (unsigned i = 0; i != numOperands; ++i)
    if (operands[i].get() == from)
      operands[i].set(to);
}

void Operation::replaceAllUsesWith(ValueRange values) {
  // Results and values are paired by index, so the counts must agree.
  ruda_assert(values.size() == numResults, "replacing results with a different number of values");
  for (unsigned i = 0; i != numResults; ++i)
    getResult(i).replaceAllUsesWith(values[i]);
}

// The target must be in a block, because its block becomes the destination.
void Operation::moveBefore(Operation *existingOp) {
  moveBefore(existingOp->getBlock(), Block::iterator(existingOp));
}

void Operation::moveBefore(Block *destBlock, Block::iterator iterator) {
  // Moving before itself leaves it where it is.
  if (iterator == Block::iterator(this))
    return;
  // An operation that is already in a block, the same one or another, is spliced over from its
  // list; a detached one is inserted.
  if (block)
    destBlock->getOperations().splice(iterator, block->getOperations(), Block::iterator(this));
  else
    destBlock->getOperations().insert(iterator, this);
}

void Operation::moveAfter(Operation *existingOp) {
  moveAfter(existingOp->getBlock(), Block::iterator(existingOp));
}

// The iterator must point at an operation and not at the end, because it is advanced by one. After
// the last operation this gives the end, so the operation is appended.
void Operation::moveAfter(Block *destBlock, Block::iterator iterator) {
  moveBefore(destBlock, std::next(iterator));
}

bool Operation::isBeforeInBlock(Operation *other) {
  ruda_assert(block && block == other->block, "ordering operations of different blocks");
  // Order numbers are renewed on demand: a query after the order became invalid pays for the
  // renumbering, and later ones just compare two numbers. The comparison is strict, so an
  // operation is not before itself.
  if (!block->isOpOrderValid())
    block->recomputeOpOrder();
  return orderIndex < other->orderIndex;
}

//===----------------------------------------------------------------------===//
// Operands
//===----------------------------------------------------------------------===//

void Operation::setOperands(ValueRange newOperands) {
  setOperands(0, numOperands, newOperands);
}

// Replaces length operands from start by any number of new ones. With [a, b, c, d], start 1 and
// length 2, the value x gives [a, x, d], and x, y, z give [a, x, y, z, d].
void Operation::setOperands(unsigned start, unsigned length, ValueRange newOperands) {
  // Written as a subtraction so that start + length cannot wrap around.
  ruda_assert(start <= numOperands && length <= numOperands - start, "operand range out of range");
  // The new values may be views of this operation's own operands.
  ruda::SmallVector<Value, 8> values(newOperands.begin(), newOperands.end());
  // Overwrite the slots that both ranges share, then erase the surplus or insert the rest right
  // behind them.
  unsigned common = std::min(length, unsigned(values.size()));
  for (unsigned i = 0; i != common; ++i)
    operands[start + i].set(values[i]);
  if (values.size() < length)
    eraseOperands(start + common, length - common);
  else if (values.size() > length)
    insertOperands(start + length, ValueRange(ArrayRef<Value>(values).drop_front(length)));
}

void Operation::insertOperands(unsigned index, ValueRange newOperands) {
  ruda_assert(index <= numOperands, "operand index out of range");
  if (newOperands.empty())
    return;
  // Copied first, as the range may refer to operand slots that are about to move.
  ruda::SmallVector<Value, 8> values(newOperands.begin(), newOperands.end());
  unsigned count = unsigned(values.size());
  unsigned newSize = numOperands + count;

  if (newSize > operandCapacity) {
    // Grow into a heap array; the inline slots stay unused.
    unsigned newCapacity = std::max(newSize, unsigned(operandCapacity) * 2u);
    auto *storage = static_cast<OpOperand *>(std::malloc(newCapacity * sizeof(OpOperand)));
    if (!storage)
      ruda::reportOutOfMemory(__FILE__, __LINE__);
    for (unsigned i = 0; i != numOperands; ++i) {
      // Leaves a gap of count slots at index: with index 1 and count 2, operand 0 stays and
      // operand 1 goes to slot 3.
      unsigned dest = i < index ? i : i + count;
      new (&storage[dest]) OpOperand(this);
      // moveTo needs a constructed target, and the old slot is destroyed once its use has been
      // handed over.
      operands[i].moveTo(storage[dest]);
      operands[i].~OpOperand();
    }
    for (unsigned i = 0; i != count; ++i)
      new (&storage[index + i]) OpOperand(this, values[i]);
    // The first growth leaves inline slots behind, which belong to the operation's block; later
    // growths leave a heap array that has to be freed.
    if (hasDynamicOperandStorage)
      std::free(operands);
    operands = storage;
    operandCapacity = newCapacity;
    hasDynamicOperandStorage = 1;
    numOperands = newSize;
    return;
  }

  // Shift the tail up, from the end; slots past the old size are raw.
  for (unsigned i = numOperands; i-- > index;) {
    unsigned dest = i + count;
    if (dest >= numOperands)
      new (&operands[dest]) OpOperand(this);
    operands[i].moveTo(operands[dest]);
  }
  for (unsigned i = 0; i != count; ++i) {
    unsigned dest = index + i;
    // Slots below the old size still hold an operand object and are set; those above are raw
    // memory and must be constructed. Appending takes the second path for every value.
    if (dest >= numOperands)
      new (&operands[dest]) OpOperand(this, values[i]);
    else
      operands[dest].set(values[i]);
  }
  numOperands = newSize;
}

// Closes the gap by moving the tail down. Erasing two at index 1 from [a, b, c, d] drops b and c,
// moves d to slot 1 and destroys slots 2 and 3. The capacity stays, so a later insertion can reuse
// the room.
void Operation::eraseOperands(unsigned idx, unsigned length) {
  ruda_assert(idx <= numOperands && length <= numOperands - idx, "operand range out of range");
  if (length == 0)
    return;
  // The erased slots leave their use lists before other operands are moved onto them.
  for (unsigned i = idx; i != idx + length; ++i)
    operands[i].drop();
  for (unsigned i = idx + length; i != numOperands; ++i)
    operands[i].moveTo(operands[i - length]);
  // Slots past numOperands must be raw memory again, since insertOperands constructs into them.
  for (unsigned i = numOperands - length; i != numOperands; ++i)
    operands[i].~OpOperand();
  numOperands -= length;
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

DictionaryAttr Operation::getAttrDictionary() {
  // With one side empty, the other dictionary is already the answer and no new one is built.
  if (inherentAttrs.empty())
    return discardableAttrs;
  if (discardableAttrs.empty())
    return inherentAttrs;
  // Both are sorted and their names disjoint: merge.
  ruda::SmallVector<NamedAttribute, 8> merged;
  merged.reserve(inherentAttrs.size() + discardableAttrs.size());
  std::merge(inherentAttrs.begin(), inherentAttrs.end(), discardableAttrs.begin(),
             discardableAttrs.end(), std::back_inserter(merged));
  return DictionaryAttr::getWithSorted(getContext(), merged);
}

// An empty optional says that the name is not inherent for this operation. For an inherent name
// the optional is filled, even when the attribute it holds is null because none is set.
std::optional<Attribute> Operation::getInherentAttr(StringRef attrName) {
  if (!name.isRegistered() || !name.isInherentAttribute(attrName))
    return std::nullopt;
  return inherentAttrs.get(attrName);
}

// The attribute setters keep each name in its kind: an inherent name always
// goes to the properties, any other name to the discardable attributes,
// whichever setter is called.
void Operation::setInherentAttr(StringAttr attrName, Attribute value) {
  setAttr(attrName, value);
}

void Operation::setDiscardableAttr(StringAttr attrName, Attribute value) {
  setAttr(attrName, value);
}

// Looks at the discardable dictionary alone, so an inherent name yields null and stays set.
// removeAttr covers both kinds.
Attribute Operation::removeDiscardableAttr(StringAttr attrName) {
  Attribute old = discardableAttrs.get(attrName.getValue());
  if (old)
    discardableAttrs = withEntry(getContext(), discardableAttrs, attrName, Attribute());
  return old;
}

// Replaces both dictionaries, so an inherent attribute that newAttrs does not name is lost.
// setDiscardableAttrs keeps it.
void Operation::setAttrs(DictionaryAttr newAttrs) {
  splitAttributes(getContext(), name, newAttrs, inherentAttrs, discardableAttrs);
}

void Operation::setAttrs(ArrayRef<NamedAttribute> newAttrs) {
  setAttrs(DictionaryAttr::get(getContext(), newAttrs));
}

void Operation::setDiscardableAttrs(DictionaryAttr newAttrs) {
  KovaContext *ctx = getContext();
  // Null clears the discardable attributes and leaves the inherent ones alone.
  if (!newAttrs) {
    discardableAttrs = getEmptyDictionary(ctx);
    return;
  }
  DictionaryAttr inherentPart, discardablePart;
  splitAttributes(ctx, name, newAttrs, inherentPart, discardablePart);
  discardableAttrs = discardablePart;
  // Inherent names found in the new dictionary are merged in, not swapped wholesale. With inherent
  // {a = 1} and discardable {x}, setting {a = 2, y} leaves inherent {a = 2} and discardable {y}.
  for (const NamedAttribute &attr : inherentPart)
    inherentAttrs = withEntry(ctx, inherentAttrs, attr.getName(), attr.getValue());
}

// A null value removes the entry, which is how removeAttr works.
void Operation::setAttr(StringAttr attrName, Attribute value) {
  KovaContext *ctx = getContext();
  if (isInherentName(name, attrName.getValue()))
    inherentAttrs = withEntry(ctx, inherentAttrs, attrName, value);
  else
    discardableAttrs = withEntry(ctx, discardableAttrs, attrName, value);
}

void Operation::setAttr(StringRef attrName, Attribute value) {
  setAttr(StringAttr::get(getContext(), attrName), value);
}

Attribute Operation::removeAttr(StringAttr attrName) {
  Attribute old = getAttr(attrName.getValue());
  if (old)
    setAttr(attrName, Attribute());
  return old;
}

Attribute Operation::removeAttr(StringRef attrName) {
  // Looking up by plain text first means that no StringAttr is requested for a name that is not
  // set.
  if (!getAttr(attrName))
    return Attribute();
  return removeAttr(StringAttr::get(getContext(), attrName));
}

//===----------------------------------------------------------------------===//
// Successors
//===----------------------------------------------------------------------===//

void Operation::setSuccessor(Block *successor, unsigned index) {
  // An index past the last successor is ignored.
  if (index < numSuccessors)
    getSuccessorStorage()[index].set(successor);
}

//===----------------------------------------------------------------------===//
// Uses
//===----------------------------------------------------------------------===//

bool Operation::hasOneUse() {
  unsigned uses = 0;
  for (unsigned i = 0; i != numResults; ++i)
    for (OpOperand *use = getResult(i).getFirstUse(); use;
         use = use->getNextOperandUsingThisValue())
      if (++uses > 1)
        return false;
  return uses == 1;
}

ruda::SmallVector<Operation *, 4> Operation::getUsers() {
  return getResults().getUsers();
}

bool Operation::isUsedOutsideOfBlock(Block *outside) {
  for (unsigned i = 0; i != numResults; ++i)
    if (getResult(i).isUsedOutsideOfBlock(outside))
      return true;
  return false;
}

// Unlinks the users from the results without giving them a replacement; the operands of this
// operation are not touched.
void Operation::dropAllUses() {
  for (unsigned i = 0; i != numResults; ++i)
    getResult(i).dropAllUses();
}

// Cuts what this operation and its regions refer to, not the uses of its own results. Operations
// that refer to each other in a cycle can be destroyed once this has run on each. The slots
// remain, so numOperands does not change.
void Operation::dropAllReferences() {
  for (unsigned i = 0; i != numOperands; ++i)
    operands[i].drop();
  for (Region &region : getRegions())
    region.dropAllReferences();
  for (BlockOperand &successor : getBlockOperands())
    successor.drop();
}

// The counterpart of dropAllReferences: it cuts the uses of values defined here, including those
// in nested blocks.
void Operation::dropAllDefinedValueUses() {
  dropAllUses();
  for (Region &region : getRegions())
    for (Block &nested : region)
      nested.dropAllDefinedValueUses();
}

//===----------------------------------------------------------------------===//
// Cloning
//===----------------------------------------------------------------------===//

Operation *Operation::cloneWithoutRegions(IRMapping &mapper) {
  ruda::SmallVector<Value, 8> newOperands;
  newOperands.reserve(numOperands);
  // A value or block that the mapper does not know is kept, so the clone then refers to the same
  // one as the original.
  for (unsigned i = 0; i != numOperands; ++i)
    newOperands.push_back(mapper.lookupOrDefault(operands[i].get()));
  ruda::SmallVector<Block *, 2> newSuccessors;
  for (BlockOperand &successor : getBlockOperands())
    newSuccessors.push_back(mapper.lookupOrDefault(successor.get()));

  // The regions are created empty; the attribute kinds are already sorted.
  Operation *newOp = create(location, name, getResultTypes(), newOperands, DictionaryAttr(),
                            BlockRange(ArrayRef<Block *>(newSuccessors)), numRegions);
  // Both dictionaries are handed over directly, which avoids merging them and having create split
  // them again.
  newOp->setAttrDictionaries(inherentAttrs, discardableAttrs);
  // Recording the new results lets operations cloned later with this mapper use them in place of
  // the old ones.
  for (unsigned i = 0; i != numResults; ++i)
    mapper.map(Value(getResult(i)), Value(newOp->getResult(i)));
  mapper.map(this, newOp);
  return newOp;
}

Operation *Operation::cloneWithoutRegions() {
  IRMapping mapper;
  return cloneWithoutRegions(mapper);
}

// The results must be mapped before the regions are copied, so the shell is cloned first. The new
// operation is in no block yet; inserting it is up to the caller.
Operation *Operation::clone(IRMapping &mapper) {
  Operation *newOp = cloneWithoutRegions(mapper);
  for (unsigned i = 0; i != numRegions; ++i)
    getRegion(i).cloneInto(&newOp->getRegion(i), mapper);
  return newOp;
}

Operation *Operation::clone() {
  IRMapping mapper;
  return clone(mapper);
}

//===----------------------------------------------------------------------===//
// Folding
//===----------------------------------------------------------------------===//

LogicalResult Operation::fold(ArrayRef<Attribute> constOperands,
                              ruda::SmallVectorImpl<OpFoldResult> &results) {
  return name.foldHook(this, constOperands, results);
}

LogicalResult Operation::fold(ruda::SmallVectorImpl<OpFoldResult> &results) {
  // Without a hook nothing folds; the constant operands are not needed.
  if (!name.hasFoldHook())
    return failure();
  ruda::SmallVector<Attribute, 8> constOperands;
  constOperands.reserve(numOperands);
  for (unsigned i = 0; i != numOperands; ++i) {
    Attribute constant;
    Value operand = operands[i].get();
    Operation *def = operand ? operand.getDefiningOp() : nullptr;
    // A constant takes no input, so folding it with an empty list yields its value. The test
    // against this stops endless recursion when an operation uses its own result.
    if (def && def != this && def->hasTrait<OpTrait::ConstantLike>()) {
      ruda::SmallVector<OpFoldResult, 1> folded;
      // A failed fold, several results or a result that is a value and not an attribute leave the
      // entry null.
      if (succeeded(def->fold(ArrayRef<Attribute>(), folded)) && folded.size() == 1)
        constant = folded.front().dyn_cast<Attribute>();
    }
    // Pushed for unknown operands as well, so that the index of an entry stays the index of its
    // operand.
    constOperands.push_back(constant);
  }
  return fold(constOperands, results);
}

//===----------------------------------------------------------------------===//
// Diagnostics
//===----------------------------------------------------------------------===//

InFlightDiagnostic Operation::emitError(StringRef message) {
  InFlightDiagnostic diag = kova::emitError(getLoc());
  // With an empty message the caller streams the whole text into the returned diagnostic.
  if (!message.empty())
    diag << message;
  return diag;
}

InFlightDiagnostic Operation::emitOpError(StringRef message) {
  InFlightDiagnostic diag = kova::emitError(getLoc());
  // The trait verifiers pass no message and stream theirs behind this prefix: an operation named
  // x.y reports 'x.y' op requires zero operands.
  diag << "'" << name.getStringRef() << "' op " << message;
  return diag;
}

InFlightDiagnostic Operation::emitWarning(StringRef message) {
  InFlightDiagnostic diag = kova::emitWarning(getLoc());
  if (!message.empty())
    diag << message;
  return diag;
}

InFlightDiagnostic Operation::emitRemark(StringRef message) {
  InFlightDiagnostic diag = kova::emitRemark(getLoc());
  if (!message.empty())
    diag << message;
  return diag;
}

}  // namespace kova
