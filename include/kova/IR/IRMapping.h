// IRMapping: the correspondence from original values, blocks and operations
// to their copies, filled in by cloning and consulted to remap operands.
#ifndef KOVA_IR_IRMAPPING_H
#define KOVA_IR_IRMAPPING_H

#include "kova/IR/Block.h"
#include "kova/IR/Value.h"
#include "ruda/DenseMap.h"

namespace kova {

// Keeps separate tables for values, blocks and operations, with the argument type choosing the
// table. Copying code records pairs with map, then asks for the copies through the lookup
// functions, which differ only in what they return for an absent key. Entries are independent:
// mapping an operation records nothing for its results or blocks.
class Operation;

class IRMapping {
public:
  // A second call with the same key replaces the earlier target.
  void map(Value from, Value to) { valueMap[from] = to; }
  void map(Block *from, Block *to) { blockMap[from] = to; }
  void map(Operation *from, Operation *to) { operationMap[from] = to; }
  // Pairs the ranges in order and stops at the shorter one: three sources and two targets record
  // two pairs and leave the third source unmapped. The constraint keeps out types that convert to
  // Value, which this template would otherwise match better than the Value overload.
  template <typename S, typename T>
  requires(!std::is_convertible_v<S, Value> && !std::is_pointer_v<S>) void map(S &&from, T &&to) {
    auto toIt = to.begin();
    for (auto fromIt = from.begin(); fromIt != from.end() && toIt != to.end(); ++fromIt, ++toIt)
      map(Value(*fromIt), Value(*toIt));
  }

  bool contains(Value from) const { return valueMap.count(from) != 0; }
  bool contains(Block *from) const { return blockMap.count(from) != 0; }
  bool contains(Operation *from) const { return operationMap.count(from) != 0; }

  /// The mapping of `from`, or null.
  Value lookupOrNull(Value from) const { return lookupImpl(valueMap, from, Value()); }
  Block *lookupOrNull(Block *from) const { return lookupImpl(blockMap, from, (Block *)nullptr); }
  Operation *lookupOrNull(Operation *from) const {
    return lookupImpl(operationMap, from, (Operation *)nullptr);
  }
  /// The mapping of `from`, or `from` itself.
  Value lookupOrDefault(Value from) const { return lookupImpl(valueMap, from, from); }
  // Follows one step only: with a to b and b to c recorded, a gives b. A key mapped to null gives
  // null, since the fallback serves absent keys.
  Block *lookupOrDefault(Block *from) const { return lookupImpl(blockMap, from, from); }
  Operation *lookupOrDefault(Operation *from) const { return lookupImpl(operationMap, from, from); }
  /// The mapping of `from`, which must exist (null otherwise).
  Value lookup(Value from) const { return lookupOrNull(from); }
  Block *lookup(Block *from) const { return lookupOrNull(from); }
  Operation *lookup(Operation *from) const { return lookupOrNull(from); }

  void erase(Value from) { valueMap.erase(from); }
  void erase(Block *from) { blockMap.erase(from); }
  void erase(Operation *from) { operationMap.erase(from); }
  void clear() {
    valueMap.clear();
    blockMap.clear();
    operationMap.clear();
  }

  const ruda::DenseMap<Value, Value> &getValueMap() const { return valueMap; }
  const ruda::DenseMap<Block *, Block *> &getBlockMap() const { return blockMap; }
  const ruda::DenseMap<Operation *, Operation *> &getOperationMap() const { return operationMap; }

private:
  template <typename MapT, typename K>
  static K lookupImpl(const MapT &map, K from, K fallback) {
    // Searching with find adds nothing, while operator[] would insert an entry for a missing key.
    auto it = map.find(from);
    return it == map.end() ? fallback : K(it->second);
  }

  ruda::DenseMap<Value, Value> valueMap;
  ruda::DenseMap<Block *, Block *> blockMap;
  ruda::DenseMap<Operation *, Operation *> operationMap;
};

}  // namespace kova

#endif  // KOVA_IR_IRMAPPING_H
