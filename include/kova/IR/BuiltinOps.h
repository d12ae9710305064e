// The builtin operations: `builtin.module`, the top-level container (a
// symbol table with one single-block region and no terminator), and
// `builtin.unrealized_conversion_cast`, the placeholder dialect conversion
// inserts between values of old and new types.
//
// Implemented with the builtin dialect in platform/IR/.
#ifndef KOVA_IR_BUILTINOPS_H
#define KOVA_IR_BUILTINOPS_H

#include "kova/IR/Builders.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/OwningOpRef.h"
#include "kova/IR/SideEffectInterfaces.h"

#include <optional>

namespace kova {

class OpAsmParser;
class OpAsmPrinter;

class KOVA_EXPORT ModuleOp
    : public Op<ModuleOp, OpTrait::ZeroOperands, OpTrait::ZeroResults, OpTrait::OneRegion,
                OpTrait::SingleBlock, OpTrait::NoTerminator, OpTrait::IsIsolatedFromAbove,
                OpTrait::SymbolTable> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "builtin.module"; }
  static ArrayRef<StringRef> getAttributeNames();

  static void build(OpBuilder &builder, OperationState &state,
                    std::optional<StringRef> name = std::nullopt);
  /// A detached module with an empty body block.
  static ModuleOp create(Location loc, std::optional<StringRef> name = std::nullopt);
  using Op::create;

  Region &getBodyRegion() { return getOperation()->getRegion(0); }
  /// The body block (created when missing).
  Block *getBody();
  /// The optional `sym_name`.
  std::optional<StringRef> getName();
  std::optional<StringRef> getSymName() { return getName(); }

  /// The operations of class OpT directly in the body.
  template <typename OpT>
  ruda::SmallVector<OpT, 4> getOps() {
    return getBody()->getOps<OpT>();
  }
  Block::iterator begin() { return getBody()->begin(); }
  Block::iterator end() { return getBody()->end(); }
  void push_back(Operation *op) { getBody()->push_back(op); }
  void insert(Block::iterator pos, Operation *op) { getBody()->getOperations().insert(pos, op); }

  LogicalResult verify();
  static ParseResult parse(OpAsmParser &parser, OperationState &result);
  void print(OpAsmPrinter &printer);
};

class KOVA_EXPORT UnrealizedConversionCastOp
    : public Op<UnrealizedConversionCastOp, OpTrait::VariadicOperands, OpTrait::VariadicResults,
                OpTrait::ZeroRegions, Pure> {
public:
  using Op::Op;
  static constexpr StringRef getOperationName() { return "builtin.unrealized_conversion_cast"; }

  static void build(OpBuilder &builder, OperationState &state, TypeRange outputs,
                    ValueRange inputs);

  OperandRange getInputs() { return getOperation()->getOperands(); }
  ResultRange getOutputs() { return getOperation()->getResults(); }
};

}  // namespace kova

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::ModuleOp)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::UnrealizedConversionCastOp)

#endif  // KOVA_IR_BUILTINOPS_H
