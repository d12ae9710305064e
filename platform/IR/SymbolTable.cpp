// Symbol tables: the symbols directly inside a symbol-table operation, found
// by their `sym_name`, and lookups from any operation through the nearest
// enclosing table.
#include "kova/IR/SymbolTable.h"

#include "kova/IR/BuiltinAttributes.h"

#include <string>

namespace kova {

namespace {
/// The block holding the symbols of `symbolTableOp`, or null.
Block *getSymbolBlock(Operation *symbolTableOp) {
  // Only the first block of the first region counts. Symbols in other regions or blocks are not
  // found by anything in this file.
  if (symbolTableOp->getNumRegions() == 0)
    return nullptr;
  Region &region = symbolTableOp->getRegion(0);
  return region.empty() ? nullptr : &region.front();
}
}  // namespace

bool SymbolOpInterface::isPrivate() {
  // A missing visibility attribute counts as not private.
  auto visibility = getOperation()->getAttrOfType<StringAttr>(SymbolTable::getVisibilityAttrName());
  return visibility && visibility.getValue() == "private";
}

// The map is filled once, from the operations present now. Later changes to the block reach it
// only through `insert`, `remove` and `erase`.
SymbolTable::SymbolTable(Operation *symbolTableOp) : symbolTableOp(symbolTableOp) {
  Block *block = getSymbolBlock(symbolTableOp);
  if (!block)
    return;
  for (Operation &op : *block)
    if (StringAttr name = getSymbolName(&op))
      symbolTable.emplace(name.str(), &op);  // the first definition of a name wins
}

Operation *SymbolTable::lookup(StringRef name) const {
  auto it = symbolTable.find(std::string(name));
  return it == symbolTable.end() ? nullptr : it->second;
}

// Returns the name the symbol ends up with, which may be a new one. A symbol that already sits in
// a block is not moved, only recorded.
StringAttr SymbolTable::insert(Operation *symbol) {
  // A detached symbol goes at the end of the table's block (before its
  // terminator, if it has one).
  if (!symbol->getBlock()) {
    Region &region = symbolTableOp->getRegion(0);
    if (region.empty())
      region.emplaceBlock();
    Block &block = region.front();
    if (Operation *terminator = block.getTerminator())
      block.getOperations().insert(Block::iterator(terminator), symbol);
    else
      block.push_back(symbol);
  }

  StringAttr name = getSymbolName(symbol);
  // An operation without a name has been placed in the block by now but gets no map entry, and the
  // result is null.
  if (!name)
    return name;
  auto it = symbolTable.find(name.str());
  if (it == symbolTable.end()) {
    symbolTable.emplace(name.str(), symbol);
    return name;
  }
  // Inserting the same symbol again keeps its name instead of treating it as a clash with itself.
  if (it->second == symbol)
    return name;

  // Taken by another symbol: append `_<counter>` until the name is free.
  std::string candidate;
  do {
    // The counter belongs to the table and is not reset between names: after a clash on `foo`
    // gives `foo_0`, a clash on `bar` gives `bar_1`.
    candidate = name.str() + "_" + std::to_string(uniquingCounter++);
  } while (symbolTable.count(candidate));
  StringAttr newName = StringAttr::get(symbol->getContext(), candidate);
  // Changes only the symbol's own attribute. References elsewhere that use the old name are left
  // alone, so callers must work with the returned name.
  setSymbolName(symbol, newName);
  symbolTable.emplace(candidate, symbol);
  return newName;
}

void SymbolTable::remove(Operation *symbol) {
  StringAttr name = getSymbolName(symbol);
  if (!name)
    return;
  auto it = symbolTable.find(name.str());
  // The pointer is compared because the name may belong to another operation, for instance when
  // the block held duplicates and this one was not the first. That entry must stay.
  if (it != symbolTable.end() && it->second == symbol)
    symbolTable.erase(it);
}

void SymbolTable::erase(Operation *symbol) {
  // Has to come first, since `remove` reads the name from the operation that the next call
  // destroys.
  remove(symbol);
  symbol->erase();
}

StringAttr SymbolTable::getSymbolName(Operation *symbol) {
  return symbol->getAttrOfType<StringAttr>(getSymbolAttrName());
}

// Does not update the map of any `SymbolTable`. To rename a recorded symbol, call `remove` first,
// while the old name can still be read, and `insert` it again afterwards.
void SymbolTable::setSymbolName(Operation *symbol, StringAttr name) {
  symbol->setAttr(getSymbolAttrName(), name);
}

void SymbolTable::setSymbolName(Operation *symbol, StringRef name) {
  setSymbolName(symbol, StringAttr::get(symbol->getContext(), name));
}

// Scans the block on every call, so it reflects the current operations, at a cost that grows with
// the block. For repeated queries the member `lookup` uses the map instead.
Operation *SymbolTable::lookupSymbolIn(Operation *symbolTableOp, StringRef symbol) {
  Block *block = getSymbolBlock(symbolTableOp);
  if (!block)
    return nullptr;
  for (Operation &op : *block) {
    StringAttr name = getSymbolName(&op);
    if (name && name.getValue() == symbol)
      return &op;
  }
  return nullptr;
}

Operation *SymbolTable::lookupSymbolIn(Operation *symbolTableOp, SymbolRefAttr symbol) {
  if (!symbol)
    return nullptr;
  // Walks the path one level at a time: for `@a::@b::@c` it finds `a` in the table, `b` inside `a`
  // and `c` inside `b`. A step that finds nothing makes the whole result null.
  Operation *current = lookupSymbolIn(symbolTableOp, symbol.getRootReference().getValue());
  for (FlatSymbolRefAttr nested : symbol.getNestedReferences()) {
    if (!current)
      return nullptr;
    current = lookupSymbolIn(current, nested.getValue());
  }
  return current;
}

Operation *SymbolTable::lookupNearestSymbolFrom(Operation *from, StringAttr symbol) {
  Operation *table = getNearestSymbolTable(from);
  // `symbol` is tested before its value is read, so a null name gives null.
  return table && symbol ? lookupSymbolIn(table, symbol.getValue()) : nullptr;
}

Operation *SymbolTable::lookupNearestSymbolFrom(Operation *from, SymbolRefAttr symbol) {
  Operation *table = getNearestSymbolTable(from);
  return table ? lookupSymbolIn(table, symbol) : nullptr;
}

// The search starts at `from` itself, so an operation that is a symbol table is its own nearest
// table. The result is null when neither it nor an ancestor has the trait.
Operation *SymbolTable::getNearestSymbolTable(Operation *from) {
  for (Operation *op = from; op; op = op->getParentOp())
    if (op->hasTrait<OpTrait::SymbolTable>())
      return op;
  return nullptr;
}

}  // namespace kova
