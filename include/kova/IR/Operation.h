// Operation: the unit of the IR. An operation has a name, a location,
// operands (each a use of a value), results, attributes (the inherent ones
// its definition declares and discardable others), regions and successors.
//
// It is one allocation: the results precede the Operation object (in
// reverse order, see Value.h), and the regions, successor slots and operand
// slots follow it. Attributes are two uniqued dictionaries, so an operation
// costs no per-operation maps or strings.
//
// Implemented in platform/IR/Operation*.cpp.
#ifndef KOVA_IR_OPERATION_H
#define KOVA_IR_OPERATION_H

#include "kova/IR/Block.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/OperationSupport.h"
#include "kova/IR/Region.h"
#include "kova/IR/WalkResult.h"

#include <optional>

namespace kova {

class IRMapping;

class KOVA_EXPORT Operation final : public IntrusiveListNode<Operation> {
public:
  /// Creates a detached operation. Registered operations sort the
  /// attributes into inherent (by the registered names) and discardable
  /// ones; an unregistered operation keeps all as discardable.
  static Operation *create(Location location, OperationName name, TypeRange resultTypes,
                           ValueRange operands, NamedAttrList &&attributes, BlockRange successors,
                           unsigned numRegions);
  static Operation *create(Location location, OperationName name, TypeRange resultTypes,
                           ValueRange operands, DictionaryAttr attributes,
                           BlockRange successors = {}, unsigned numRegions = 0);
  /// Creates from a state, taking its regions' blocks.
  static Operation *create(const OperationState &state);

  OperationName getName() { return name; }
  std::optional<RegisteredOperationName> getRegisteredInfo() { return name.getRegisteredInfo(); }
  bool isRegistered() { return name.isRegistered(); }
  /// The dialect of the operation (see OperationName::getDialect).
  Dialect *getDialect() { return name.getDialect(); }
  Location getLoc() { return location; }
  void setLoc(Location loc) { location = loc; }
  KovaContext *getContext() { return location.getContext(); }

  /// The block holding this operation, or null.
  Block *getBlock() { return block; }
  Region *getParentRegion() { return block ? block->getParent() : nullptr; }
  /// The operation whose region holds this one, or null.
  Operation *getParentOp() { return block ? block->getParentOp() : nullptr; }
  /// The closest enclosing operation of class OpTy, or null.
  template <typename OpTy>
  OpTy getParentOfType() {
    for (Operation *op = getParentOp(); op; op = op->getParentOp())
      if (auto typed = ruda::dyn_cast<OpTy>(op))
        return typed;
    return OpTy();
  }
  /// Whether `other` is nested (at any depth) inside this operation.
  bool isProperAncestor(Operation *other);
  bool isAncestor(Operation *other) { return this == other || isProperAncestor(other); }

  /// Replaces uses of `from` by `to` among this operation's operands.
  void replaceUsesOfWith(Value from, Value to);
  /// Replaces the uses of the results by `values` (same count).
  void replaceAllUsesWith(ValueRange values);
  void replaceAllUsesWith(Operation *op) { replaceAllUsesWith(ValueRange(op->getResults())); }

  /// Deletes the operation (which must be detached); its results must have
  /// no uses left.
  void destroy();
  /// Unlinks from its block (if any) and deletes it.
  void erase();
  /// Unlinks from its block without deleting it.
  void remove();

  /// A deep copy: regions included, operands remapped through `mapper`
  /// (unmapped ones kept), results and nested values recorded in it.
  Operation *clone(IRMapping &mapper);
  Operation *clone();
  Operation *cloneWithoutRegions(IRMapping &mapper);
  Operation *cloneWithoutRegions();

  void moveBefore(Operation *existingOp);
  void moveBefore(Block *block, Block::iterator iterator);
  void moveAfter(Operation *existingOp);
  void moveAfter(Block *block, Block::iterator iterator);
  /// Whether this operation comes before `other` in their common block.
  bool isBeforeInBlock(Operation *other);

  void print(ruda::raw_ostream &os, const OpPrintingFlags &flags = {});
  void dump();

  //===--------------------------------------------------------------------===//
  // Operands
  //===--------------------------------------------------------------------===//

  unsigned getNumOperands() { return numOperands; }
  /// Operand `idx`; null when out of range.
  Value getOperand(unsigned idx) { return idx < numOperands ? operands[idx].get() : Value(); }
  void setOperand(unsigned idx, Value value) {
    if (idx < numOperands)
      operands[idx].set(value);
  }
  /// Replaces all operands (the count may change).
  void setOperands(ValueRange newOperands);
  /// Replaces `length` operands from `start` by `newOperands`.
  void setOperands(unsigned start, unsigned length, ValueRange newOperands);
  void insertOperands(unsigned index, ValueRange newOperands);
  void eraseOperand(unsigned idx) { eraseOperands(idx, 1); }
  void eraseOperands(unsigned idx, unsigned length = 1);

  using operand_range = OperandRange;
  operand_range getOperands() { return OperandRange(operands, numOperands); }
  ruda::MutableArrayRef<OpOperand> getOpOperands() {
    return ruda::MutableArrayRef<OpOperand>(operands, numOperands);
  }
  OpOperand &getOpOperand(unsigned idx) { return operands[idx]; }
  TypeRange getOperandTypes() { return TypeRange(getOperands()); }

  //===--------------------------------------------------------------------===//
  // Results
  //===--------------------------------------------------------------------===//

  unsigned getNumResults() { return numResults; }
  /// Result `idx`; null when out of range.
  OpResult getResult(unsigned idx) {
    return idx < numResults ? OpResult(getResultImpl(idx)) : OpResult();
  }
  using result_range = ResultRange;
  result_range getResults() {
    return numResults ? ResultRange(getResultImpl(0), numResults) : ResultRange(nullptr, 0);
  }
  OpResult getOpResult(unsigned idx) { return getResult(idx); }
  TypeRange getResultTypes() { return TypeRange(getResults()); }

  //===--------------------------------------------------------------------===//
  // Attributes
  //===--------------------------------------------------------------------===//

  /// Every attribute, sorted by name.
  DictionaryAttr getAttrDictionary();
  ArrayRef<NamedAttribute> getAttrs() { return getAttrDictionary().getValue(); }
  /// The attributes that are not inherent.
  DictionaryAttr getDiscardableAttrDictionary() { return discardableAttrs; }
  /// The inherent attributes: the operation's properties.
  DictionaryAttr getPropertiesStorage() { return inherentAttrs; }
  DictionaryAttr getInherentAttrDictionary() { return inherentAttrs; }
  /// For an inherent name, the attribute (null when absent); nullopt when
  /// `name` is not inherent to this operation.
  std::optional<Attribute> getInherentAttr(StringRef name);
  void setInherentAttr(StringAttr name, Attribute value);
  Attribute getDiscardableAttr(StringRef name) { return discardableAttrs.get(name); }
  void setDiscardableAttr(StringAttr name, Attribute value);
  Attribute removeDiscardableAttr(StringAttr name);

  /// Replaces all attributes, sorting them into their kinds.
  void setAttrs(DictionaryAttr newAttrs);
  void setAttrs(ArrayRef<NamedAttribute> newAttrs);
  void setDiscardableAttrs(DictionaryAttr newAttrs);

  /// The attribute named `name` of either kind, or null.
  Attribute getAttr(StringRef name) {
    if (Attribute attr = inherentAttrs.get(name))
      return attr;
    return discardableAttrs.get(name);
  }
  Attribute getAttr(StringAttr name) { return getAttr(name.getValue()); }
  template <typename AttrClass>
  AttrClass getAttrOfType(StringRef name) {
    return ruda::dyn_cast_if_present<AttrClass>(getAttr(name));
  }
  template <typename AttrClass>
  AttrClass getAttrOfType(StringAttr name) {
    return getAttrOfType<AttrClass>(name.getValue());
  }
  bool hasAttr(StringRef name) { return bool(getAttr(name)); }
  bool hasAttr(StringAttr name) { return hasAttr(name.getValue()); }
  template <typename AttrClass>
  bool hasAttrOfType(StringRef name) {
    return bool(getAttrOfType<AttrClass>(name));
  }
  /// Sets an attribute (inherent or discardable by its name).
  void setAttr(StringAttr name, Attribute value);
  void setAttr(StringRef name, Attribute value);
  /// Removes an attribute; returns its value or null.
  Attribute removeAttr(StringAttr name);
  Attribute removeAttr(StringRef name);

  //===--------------------------------------------------------------------===//
  // Regions and successors
  //===--------------------------------------------------------------------===//

  unsigned getNumRegions() { return numRegions; }
  ruda::MutableArrayRef<Region> getRegions() {
    return ruda::MutableArrayRef<Region>(getRegionStorage(), numRegions);
  }
  Region &getRegion(unsigned index) { return getRegionStorage()[index]; }

  unsigned getNumSuccessors() { return numSuccessors; }
  ruda::MutableArrayRef<BlockOperand> getBlockOperands() {
    return ruda::MutableArrayRef<BlockOperand>(getSuccessorStorage(), numSuccessors);
  }
  SuccessorRange getSuccessors() { return SuccessorRange(getBlockOperands()); }
  Block *getSuccessor(unsigned index) {
    return index < numSuccessors ? getSuccessorStorage()[index].get() : nullptr;
  }
  void setSuccessor(Block *block, unsigned index);

  //===--------------------------------------------------------------------===//
  // Traits, folding
  //===--------------------------------------------------------------------===//

  template <template <typename T> class Trait>
  bool hasTrait() {
    return name.hasTrait<Trait>();
  }
  /// True for unregistered operations (which might have any trait).
  template <template <typename T> class Trait>
  bool mightHaveTrait() {
    return name.mightHaveTrait<Trait>();
  }

  /// Runs the registered fold hook with constant `operands` (null for
  /// non-constant ones).
  LogicalResult fold(ArrayRef<Attribute> operands, ruda::SmallVectorImpl<OpFoldResult> &results);
  /// Same, with the constant operands found through their defining
  /// constant-like operations.
  LogicalResult fold(ruda::SmallVectorImpl<OpFoldResult> &results);

  //===--------------------------------------------------------------------===//
  // Uses
  //===--------------------------------------------------------------------===//

  /// Whether no result has a use.
  bool use_empty() {
    for (unsigned i = 0; i < numResults; ++i)
      if (!getResult(i).use_empty())
        return false;
    return true;
  }
  /// Whether exactly one result use exists in total.
  bool hasOneUse();
  /// The users of all results (one entry per use).
  ruda::SmallVector<Operation *, 4> getUsers();
  bool isUsedOutsideOfBlock(Block *block);
  /// Drops the uses of all results.
  void dropAllUses();
  /// Drops this operation's references to values and blocks, nested
  /// regions included (before erasing operations that use each other).
  void dropAllReferences();
  /// Drops the uses of every value defined in this operation (results and
  /// nested values).
  void dropAllDefinedValueUses();

  //===--------------------------------------------------------------------===//
  // Walks (see Visitors.h)
  //===--------------------------------------------------------------------===//

  /// Walks this operation and everything nested in it. The callback takes
  /// Operation*, Region*, Block* or a concrete operation/interface class,
  /// and returns void or WalkResult.
  template <WalkOrder Order = WalkOrder::PostOrder, typename Iterator = ForwardIterator,
            typename FnT>
  auto walk(FnT &&callback);

  //===--------------------------------------------------------------------===//
  // Diagnostics
  //===--------------------------------------------------------------------===//

  /// An error at the operation's location.
  InFlightDiagnostic emitError(StringRef message = {});
  /// An error prefixed with `'<name>' op `.
  InFlightDiagnostic emitOpError(StringRef message = {});
  InFlightDiagnostic emitWarning(StringRef message = {});
  InFlightDiagnostic emitRemark(StringRef message = {});

  //===--------------------------------------------------------------------===//
  // Internals
  //===--------------------------------------------------------------------===//

  /// Sets the attribute dictionaries directly (the caller sorted them).
  void setAttrDictionaries(DictionaryAttr inherent, DictionaryAttr discardable) {
    inherentAttrs = inherent;
    discardableAttrs = discardable;
  }

private:
  friend struct BlockOpListTraits;
  friend class Block;
  friend class OpOperand;
  friend class Region;

  Operation(Location location, OperationName name, unsigned numResults, unsigned numSuccessors,
            unsigned numRegions, DictionaryAttr inherentAttrs, DictionaryAttr discardableAttrs);
  ~Operation();

  detail::OpResultImpl *getResultImpl(unsigned idx) {
    return reinterpret_cast<detail::OpResultImpl *>(this) - (idx + 1);
  }
  Region *getRegionStorage() { return reinterpret_cast<Region *>(this + 1); }
  BlockOperand *getSuccessorStorage() {
    return reinterpret_cast<BlockOperand *>(getRegionStorage() + numRegions);
  }
  /// The inline operand slots (following the successor slots).
  OpOperand *getInlineOperandStorage() {
    return reinterpret_cast<OpOperand *>(getSuccessorStorage() + numSuccessors);
  }

  Block *block = nullptr;
  Location location;
  OperationName name;
  DictionaryAttr inherentAttrs;
  DictionaryAttr discardableAttrs;
  OpOperand *operands = nullptr;
  unsigned numOperands = 0;
  unsigned operandCapacity : 31;
  unsigned hasDynamicOperandStorage : 1;
  /// The position in the block (valid when the block's order is valid).
  mutable unsigned orderIndex = 0;
  unsigned numResults;
  unsigned numSuccessors;
  unsigned numRegions;
};

static_assert(sizeof(Region) % alignof(BlockOperand) == 0, "trailing storage alignment");
static_assert(sizeof(BlockOperand) % alignof(OpOperand) == 0, "trailing storage alignment");
static_assert(sizeof(detail::OpResultImpl) % alignof(Operation) == 0, "result storage alignment");

KOVA_EXPORT ruda::raw_ostream &operator<<(ruda::raw_ostream &os, Operation &op);

inline unsigned OpOperand::getOperandNumber() const {
  return unsigned(this - owner->getOpOperands().data());
}
inline unsigned BlockOperand::getOperandNumber() const {
  return unsigned(this - owner->getBlockOperands().data());
}

inline unsigned OperandRange::getBeginOperandIndex() const {
  return empty() ? 0 : base->getOperandNumber();
}

template <typename OpT>
ruda::SmallVector<OpT, 4> Block::getOps() {
  ruda::SmallVector<OpT, 4> result;
  for (Operation &op : *this)
    if (auto typed = ruda::dyn_cast<OpT>(&op))
      result.push_back(typed);
  return result;
}

template <typename OpT>
ruda::SmallVector<OpT, 4> Region::getOps() {
  ruda::SmallVector<OpT, 4> result;
  for (Block &b : *this)
    for (Operation &op : b)
      if (auto typed = ruda::dyn_cast<OpT>(&op))
        result.push_back(typed);
  return result;
}

}  // namespace kova

#include "kova/IR/Visitors.h"

#endif  // KOVA_IR_OPERATION_H
