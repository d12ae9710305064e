// The pass "tosa-infer-shapes": refines the tensor types of a function's
// TOSA operations by their own shape inference, in program order, carrying
// the facts into the regions of tosa.cond_if and, through a fixed point over
// its body, of tosa.while_loop. Every type replacement is recorded; at the
// end of the run the users that cannot take a refined type (func.return
// above all) get a tensor.cast back to the type they saw before. Options:
// fold the TOSA shape operators instead of inferring them and remove the
// tosa.const_shape operations left unused; let the refined types through the
// returns into the function's result types.
#include "tosa-transforms/PassesBase.h"
#include "tosa-transforms/TosaShapeKnowledge.h"

#include "kova/IR/FunctionInterfaces.h"
#include "kova/IR/SideEffectInterfaces.h"
#include "kova/IR/Verifier.h"
#include "kova/Rewrite/PatternMatch.h"
#include "kova/Transforms/FoldUtils.h"
#include "ruda/DenseSet.h"

#include <utility>

using namespace kova;
using namespace kova::tosa;

namespace kova::tosa {
namespace {

/// The type replacements of a run, or of one speculative pass over a loop
/// body, in the order they were made: each value with the type it had
/// before. A value may be recorded more than once.
class TypeModificationState {
public:
  TypeModificationState() = default;
  TypeModificationState(const TypeModificationState &) = delete;
  TypeModificationState &operator=(const TypeModificationState &) = delete;

  /// Gives `value` the type `type`, recording its current one, unless it has
  /// that type already.
  void updateType(Value value, Type type) {
    Type current = value.getType();
    if (current == type)
      return;
    oldTypes.emplace_back(value, current);
    value.setType(type);
  }

  /// Undoes every replacement, the last first, so that each value ends with
  /// the type it had before its first record.
  void revertAll() {
    for (auto it = oldTypes.rbegin(); it != oldTypes.rend(); ++it)
      it->first.setType(it->second);
    oldTypes.clear();
  }

  /// Keeps every replacement. The users of a refined value that cannot take
  /// the new type share one tensor.cast to the type the value had before its
  /// first record.
  void commitWithCasts();

private:
  ruda::SmallVector<std::pair<Value, Type>, 3> oldTypes;
};

/// Whether `user` takes a refined operand type as it is: an operation of a
/// loaded dialect that is TOSA or infers its result types.
bool isRefinableUser(Operation *user) {
  Dialect *dialect = user->getDialect();
  if (!dialect)
    return false;
  return dialect->getTypeID() == TypeID::get<TosaDialect>() ||
         ruda::isa<InferTypeOpInterface>(user) || ruda::isa<InferShapedTypeOpInterface>(user);
}

void TypeModificationState::commitWithCasts() {
  // A value recorded again keeps the cast of its first record. Within one
  // state every operation is refined once, so only region arguments (which a
  // tosa.cond_if may refine twice) can repeat, and only they are remembered.
  ruda::DenseSet<Value> committedArguments;
  ruda::SmallVector<OpOperand *, 8> uses;
  for (auto [value, oldType] : oldTypes) {
    if (ruda::isa<BlockArgument>(value) && !committedArguments.insert(value).second)
      continue;
    uses.clear();
    for (OpOperand &use : value.getUses())
      uses.push_back(&use);
    Value cast;
    for (OpOperand *use : uses) {
      if (isRefinableUser(use->getOwner()))
        continue;
      if (!cast) {
        OpBuilder builder(value.getContext());
        if (Operation *def = value.getDefiningOp())
          builder.setInsertionPointAfter(def);
        else
          builder.setInsertionPointToStart(ruda::cast<BlockArgument>(value).getOwner());
        cast = tensor::CastOp::create(builder, value.getLoc(), oldType, value).getDest();
      }
      use->set(cast);
    }
  }
  oldTypes.clear();
}

/// Whether a region argument may take `type`: a tensor of its own element
/// type whose shape is compatible with its current (tensor) type.
bool canRefineArgument(Value argument, Type type) {
  return tensor::CastOp::areCastCompatible(argument.getType(), type);
}

bool hasEncoding(TensorType type) {
  auto ranked = ruda::dyn_cast<RankedTensorType>(Type(type));
  return ranked && ranked.getEncoding();
}

/// The knowledge of a result whose type `type` is a tensor, inferred as
/// `components`: its element type is the type's, whatever the inference says.
ValueKnowledge inferredKnowledge(TensorType type, const ShapedTypeComponents &components) {
  ValueKnowledge inferred;
  inferred.elementType = type.getElementType();
  inferred.ranked = components.hasRank();
  if (components.hasRank())
    inferred.dims.assign(components.getDims().begin(), components.getDims().end());
  return inferred;
}

class TosaInferShapes : public impl::TosaInferShapesPassBase<TosaInferShapes> {
public:
  void runOnOperation() override;

  /// Refines the TOSA operations of `region`, and of the regions of the
  /// tosa.cond_if and tosa.while_loop operations in it, recording every
  /// replacement in `state`.
  void propagateShapesInRegion(Region &region, TypeModificationState &state);
  /// Lets the refined types through the function's returns into its
  /// result types.
  void convertFunctionReturnTypes(func::FuncOp function);

private:
  void propagateIntoCondIf(IfOp op, TypeModificationState &state);
  void propagateIntoWhileLoop(WhileOp op, TypeModificationState &state);
  void refineResults(Operation *op, TypeModificationState &state,
                     ruda::SmallVectorImpl<ShapedTypeComponents> &components);
};

void TosaInferShapes::propagateShapesInRegion(Region &region, TypeModificationState &state) {
  KovaContext *context = region.getContext();
  Dialect *tosaDialect = context->getLoadedDialect<TosaDialect>();
  if (!tosaDialect)
    return;
  OperationFolder folder(context);
  ruda::SmallVector<ShapedTypeComponents, 1> components;
  for (Block &block : region) {
    for (auto it = block.begin(), end = block.end(); it != end;) {
      // Folding may erase the operation.
      Operation *op = &*it++;
      if (op->getDialect() != tosaDialect)
        continue;
      if (auto ifOp = ruda::dyn_cast<IfOp>(op))
        propagateIntoCondIf(ifOp, state);
      else if (auto whileOp = ruda::dyn_cast<WhileOp>(op))
        propagateIntoWhileLoop(whileOp, state);

      if (foldShapeExpressions && op->hasTrait<OpTrait::tosa::TosaShapeOperator>()) {
        (void)folder.tryToFold(op, nullptr, 2147483647);
        continue;
      }
      refineResults(op, state, components);
    }
  }
}

void TosaInferShapes::refineResults(Operation *op, TypeModificationState &state,
                                    ruda::SmallVectorImpl<ShapedTypeComponents> &components) {
  auto iface = ruda::dyn_cast<InferShapedTypeOpInterface>(op);
  if (!iface)
    return;
  components.clear();
  if (failed(iface.inferReturnTypeComponents(
          op->getContext(), op->getLoc(), ValueShapeRange(op->getOperands()),
          op->getDiscardableAttrDictionary(), op->getPropertiesStorage(), op->getRegions(),
          components)))
    return;
  unsigned count = std::min<size_t>(op->getNumResults(), components.size());
  for (unsigned i = 0; i < count; ++i) {
    OpResult result = op->getResult(i);
    // Only tensors are refined.
    auto type = ruda::dyn_cast<TensorType>(result.getType());
    if (!type)
      continue;
    ValueKnowledge current = ValueKnowledge::getKnowledgeFromType(type);
    ValueKnowledge known = ValueKnowledge::join(current, inferredKnowledge(type, components[i]));
    if (known.invalid)
      continue;
    // Nothing learned about a type without encoding: rebuilding it would
    // give the same type.
    if (known.ranked == current.ranked && known.dims == current.dims && !hasEncoding(type))
      continue;
    state.updateType(result, known.toTensorType());
  }
}

void TosaInferShapes::propagateIntoCondIf(IfOp op, TypeModificationState &state) {
  Operation *operation = op.getOperation();
  unsigned numOperands = operation->getNumOperands();
  for (Region &region : operation->getRegions()) {
    // A region without an entry block, or whose entry block does not take
    // one argument per passed value, ends the refinement of the regions.
    if (region.empty())
      return;
    Block &entry = region.front();
    if (numOperands != entry.getNumArguments() + 1)
      return;
    for (unsigned j = 1; j < numOperands; ++j) {
      auto operandType = ruda::dyn_cast<ShapedType>(operation->getOperand(j).getType());
      BlockArgument argument = entry.getArgument(j - 1);
      auto argumentType = ruda::dyn_cast<ShapedType>(argument.getType());
      if (!operandType || !operandType.hasRank() || !argumentType)
        continue;
      Type refined = argumentType.cloneWith(operandType.getShape(), argumentType.getElementType());
      if (canRefineArgument(argument, refined))
        state.updateType(argument, refined);
    }
    for (unsigned i = 0; i < entry.getNumArguments(); ++i) {
      BlockArgument argument = entry.getArgument(i);
      ValueKnowledge known = ValueKnowledge::join(
          ValueKnowledge::getKnowledgeFromType(operation->getOperand(i + 1).getType()),
          ValueKnowledge::getKnowledgeFromType(argument.getType()));
      if (known.invalid || !known.elementType)
        continue;
      Type refined = known.toTensorType();
      if (canRefineArgument(argument, refined))
        state.updateType(argument, refined);
    }
    propagateShapesInRegion(region, state);
  }
}

void TosaInferShapes::propagateIntoWhileLoop(WhileOp op, TypeModificationState &state) {
  Operation *operation = op.getOperation();
  unsigned numOperands = operation->getNumOperands();
  // Only a loop whose regions both take the loop-carried values, each of a
  // type the argument may take, is refined.
  if (operation->getNumRegions() != 2)
    return;
  for (Region &region : operation->getRegions()) {
    if (region.empty() || region.front().getNumArguments() != numOperands)
      return;
    for (unsigned j = 0; j < numOperands; ++j)
      if (!canRefineArgument(region.front().getArgument(j), operation->getOperand(j).getType()))
        return;
  }
  Region &body = operation->getRegion(1);
  Block &bodyEntry = body.front();

  ruda::SmallVector<Type, 6> carriedTypes(operation->getOperandTypes().begin(),
                                          operation->getOperandTypes().end());
  ruda::SmallVector<YieldOp, 6> yields;
  ruda::SmallVector<ValueKnowledge, 1> knowledges;
  bool changed = true;
  while (changed) {
    TypeModificationState speculative;
    for (unsigned j = 0; j < numOperands; ++j)
      speculative.updateType(bodyEntry.getArgument(j), carriedTypes[j]);
    propagateShapesInRegion(body, speculative);

    yields.clear();
    for (Block &block : body)
      if (auto yield = ruda::dyn_cast_if_present<YieldOp>(block.getTerminator()))
        yields.push_back(yield);
    for (YieldOp yield : yields) {
      if (yield->getNumOperands() != carriedTypes.size()) {
        operation->emitWarning("has a tosa.yield with the incorrect number of operands");
        speculative.revertAll();
        return;
      }
    }

    knowledges.clear();
    for (Type type : carriedTypes)
      knowledges.push_back(ValueKnowledge::getKnowledgeFromType(type));
    for (YieldOp yield : yields)
      for (unsigned j = 0; j < yield->getNumOperands(); ++j)
        knowledges[j] = ValueKnowledge::generalize(
            knowledges[j], ValueKnowledge::getKnowledgeFromType(yield->getOperand(j).getType()));

    changed = false;
    for (unsigned j = 0; j < carriedTypes.size(); ++j) {
      // What cannot be rebuilt into a tensor type keeps its carried type.
      if (knowledges[j].invalid || !knowledges[j].elementType)
        continue;
      Type type = knowledges[j].toTensorType();
      if (type != carriedTypes[j])
        changed = true;
      carriedTypes[j] = type;
    }
    speculative.revertAll();
  }

  for (Region &region : operation->getRegions()) {
    Block &entry = region.front();
    for (unsigned j = 0; j < numOperands; ++j)
      state.updateType(entry.getArgument(j), carriedTypes[j]);
    propagateShapesInRegion(region, state);
  }
}

/// Re-checks the rank trait on the TOSA operations of `region` and of the
/// regions of its control flow; failure when one of them disagrees (each
/// reported).
LogicalResult validateSameOperandsAndResultRankTrait(Region &region) {
  bool valid = true;
  for (Block &block : region) {
    for (Operation &op : block) {
      if (op.getName().getDialectNamespace() != "tosa")
        continue;
      if (op.hasTrait<OpTrait::SameOperandsAndResultRank>() &&
          failed(OpTrait::impl::verifySameOperandsAndResultRank(&op)))
        valid = false;
      if (ruda::isa<WhileOp, IfOp>(&op))
        for (Region &nested : op.getRegions())
          if (failed(validateSameOperandsAndResultRankTrait(nested)))
            valid = false;
    }
  }
  return ruda::success(valid);
}

void TosaInferShapes::convertFunctionReturnTypes(func::FuncOp function) {
  ruda::SmallVector<func::ReturnOp, 1> returns;
  function->walk([&](func::ReturnOp ret) { returns.push_back(ret); });
  if (returns.empty())
    return;

  // The operands of every return with the casts feeding it bypassed; all
  // returns must then give the same types, or nothing changes.
  ruda::SmallVector<ruda::SmallVector<Value, 6>, 1> newOperands(returns.size());
  ruda::SmallVector<Type, 6> resultTypes;
  for (size_t r = 0; r < returns.size(); ++r) {
    for (Value operand : returns[r]->getOperands()) {
      if (auto cast = operand.getDefiningOp<tensor::CastOp>())
        operand = cast.getSource();
      newOperands[r].push_back(operand);
    }
    if (r == 0) {
      for (Value operand : newOperands[0])
        resultTypes.push_back(operand.getType());
      continue;
    }
    if (newOperands[r].size() != resultTypes.size())
      return;
    for (size_t i = 0; i < resultTypes.size(); ++i)
      if (newOperands[r][i].getType() != resultTypes[i])
        return;
  }

  IRRewriter rewriter(function->getContext());
  ruda::SmallVector<tensor::CastOp, 6> casts;
  for (size_t r = 0; r < returns.size(); ++r) {
    func::ReturnOp ret = returns[r];
    casts.clear();
    for (Value operand : ret->getOperands())
      if (auto cast = operand.getDefiningOp<tensor::CastOp>())
        if (!ruda::is_contained(casts, cast))
          casts.push_back(cast);
    rewriter.setInsertionPoint(ret.getOperation());
    auto replacement = func::ReturnOp::create(rewriter, ret->getLoc(), newOperands[r]);
    rewriter.replaceOp(ret.getOperation(), replacement.getOperation());
    for (tensor::CastOp cast : casts)
      if (cast.getDest().use_empty())
        rewriter.eraseOp(cast.getOperation());
  }
  FunctionType type = function.getFunctionType();
  function_interface_impl::setFunctionType(
      function, FunctionType::get(function->getContext(), type.getInputs(), resultTypes));
}

void TosaInferShapes::runOnOperation() {
  func::FuncOp function = getOperation();
  Region &body = function->getRegion(0);
  TypeModificationState state;
  propagateShapesInRegion(body, state);
  state.commitWithCasts();

  if (foldShapeExpressions) {
    function->walk<WalkOrder::PostOrder, ReverseIterator>([](Operation *op) {
      if (ruda::isa<ConstShapeOp>(op) && isOpTriviallyDead(op))
        op->erase();
    });
  }

  // A disagreement is reported and fails the run; the run goes on.
  if (failed(validateSameOperandsAndResultRankTrait(body)))
    markPassFailed();

  if (convertFunctionBoundaries)
    convertFunctionReturnTypes(function);
}

}  // namespace
}  // namespace kova::tosa

TOSA_PASS_CONSTRUCTORS(TosaInferShapesPass, TosaInferShapes)
