// Side effects of operations and the trivially-dead test the rewriting
// layer erases operations by.
#include "kova/IR/SideEffectInterfaces.h"

#include "kova/IR/BuiltinOps.h"
#include "kova/IR/SymbolTable.h"

namespace kova {

bool isMemoryEffectFree(Operation *op) {
  // An unregistered operation may do anything.
  if (!op->isRegistered())
    return false;
  bool recursive = op->hasTrait<RecursiveMemoryEffects>();
  if (op->hasTrait<Pure>()) {
    if (!recursive)
      return true;
  } else if (auto effects = ruda::dyn_cast<MemoryEffectOpInterface>(op)) {
    if (!effects.hasNoEffect())
      return false;
    if (!recursive)
      return true;
  } else if (!recursive) {
    return false;
  }

  // The operation's own effects are those of its regions' operations.
  for (Region &region : op->getRegions())
    for (Block &block : region)
      for (Operation &nested : block)
        if (!isMemoryEffectFree(&nested))
          return false;
  return true;
}

bool isPure(Operation *op) {
  return isMemoryEffectFree(op);
}

bool wouldOpBeTriviallyDead(Operation *op) {
  if (!op->isRegistered())
    return false;
  if (op->hasTrait<OpTrait::IsTerminator>())
    return false;
  // Modules and symbols (functions, variables) are referenced by name, not
  // by uses.
  if (op->hasTrait<OpTrait::SymbolTable>() || ruda::isa<ModuleOp>(op))
    return false;
  if (ruda::isa<SymbolOpInterface>(op) || op->hasAttr(SymbolTable::getSymbolAttrName()))
    return false;
  return isMemoryEffectFree(op);
}

bool isOpTriviallyDead(Operation *op) {
  return op->use_empty() && wouldOpBeTriviallyDead(op);
}

}  // namespace kova
