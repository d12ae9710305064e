// Symbols: operations named by a `sym_name` string attribute (functions,
// variables) inside an operation with the SymbolTable trait (a module). A
// SymbolTable object indexes the symbols of one such operation; the static
// functions look symbols up without building one.
//
// Implemented in platform/IR/SymbolTable.cpp.
#ifndef KOVA_IR_SYMBOLTABLE_H
#define KOVA_IR_SYMBOLTABLE_H

#include "kova/IR/OpDefinition.h"
#include "ruda/DenseMap.h"

#include <string>
#include <unordered_map>

namespace kova {

namespace detail {
struct SymbolOpInterfaceTraits {
  struct Concept {
    StringAttr (*getNameAttr)(Operation *op);
  };
  template <typename ConcreteOp>
  struct Model : Concept {
    Model() : Concept{[](Operation *op) { return op->getAttrOfType<StringAttr>("sym_name"); }} {}
  };
};
}  // namespace detail

/// Operations that define a symbol; listed by op classes as
/// SymbolOpInterface::Trait. The name is the `sym_name` attribute.
class KOVA_EXPORT SymbolOpInterface
    : public OpInterface<SymbolOpInterface, detail::SymbolOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  StringAttr getNameAttr() { return getImpl()->getNameAttr(getOperation()); }
  StringRef getName() {
    StringAttr name = getNameAttr();
    return name ? name.getValue() : StringRef();
  }
  /// Whether `sym_visibility` is "private".
  bool isPrivate();
};

class KOVA_EXPORT SymbolTable {
public:
  /// The attribute holding a symbol's name.
  static StringRef getSymbolAttrName() { return "sym_name"; }
  /// The attribute holding a symbol's visibility ("public", "private").
  static StringRef getVisibilityAttrName() { return "sym_visibility"; }

  /// Indexes the symbols directly inside `symbolTableOp`'s region.
  explicit SymbolTable(Operation *symbolTableOp);

  /// The symbol named `name`, or null.
  Operation *lookup(StringRef name) const;
  template <typename T>
  T lookup(StringRef name) const {
    return ruda::dyn_cast_if_present<T>(lookup(name));
  }
  Operation *getOp() const { return symbolTableOp; }

  /// Inserts `symbol` (detached or already in the table's block) and gives
  /// its name, renamed with a counter suffix when taken.
  StringAttr insert(Operation *symbol);
  /// Removes the symbol from the table (it stays in the IR).
  void remove(Operation *symbol);
  /// Removes and erases it.
  void erase(Operation *symbol);

  /// The `sym_name` of `symbol` (null when absent).
  static StringAttr getSymbolName(Operation *symbol);
  static void setSymbolName(Operation *symbol, StringAttr name);
  static void setSymbolName(Operation *symbol, StringRef name);

  /// The operation named `symbol` directly in `symbolTableOp`, or null.
  static Operation *lookupSymbolIn(Operation *symbolTableOp, StringRef symbol);
  static Operation *lookupSymbolIn(Operation *symbolTableOp, StringAttr symbol) {
    return lookupSymbolIn(symbolTableOp, symbol.getValue());
  }
  /// Resolves a (possibly nested) reference inside `symbolTableOp`.
  static Operation *lookupSymbolIn(Operation *symbolTableOp, SymbolRefAttr symbol);
  /// Looks up in the nearest symbol table enclosing `from` (or `from`
  /// itself when it is one).
  static Operation *lookupNearestSymbolFrom(Operation *from, StringAttr symbol);
  static Operation *lookupNearestSymbolFrom(Operation *from, SymbolRefAttr symbol);
  template <typename T>
  static T lookupNearestSymbolFrom(Operation *from, StringAttr symbol) {
    return ruda::dyn_cast_if_present<T>(lookupNearestSymbolFrom(from, symbol));
  }
  template <typename T>
  static T lookupNearestSymbolFrom(Operation *from, SymbolRefAttr symbol) {
    return ruda::dyn_cast_if_present<T>(lookupNearestSymbolFrom(from, symbol));
  }
  /// The closest operation with the SymbolTable trait enclosing `from`
  /// (`from` included), or null.
  static Operation *getNearestSymbolTable(Operation *from);

private:
  Operation *symbolTableOp;
  std::unordered_map<std::string, Operation *> symbolTable;
  unsigned uniquingCounter = 0;
};

}  // namespace kova

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::SymbolOpInterface)

#endif  // KOVA_IR_SYMBOLTABLE_H
