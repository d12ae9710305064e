// The pass "tosa-reduce-transposes": for each tosa.transpose, the chain of
// TOSA operations that produces its input (the fan-in) is rebuilt in the
// transposed layout (constants transposed, result shapes permuted, inverse
// transposes cancelled); where nothing else depends on the old chain, the
// transpose is replaced by the rebuilt chain's result, and what is left
// without users is erased.
//
// A run has three phases: every transpose is handled (its fan-in rebuilt,
// sharing one value map among the transposes of one permutation), the
// transposes of each permutation are validated together, and the valid ones
// are replaced, the last visited first, before the dead operations are
// swept. The pass works on single-block bodies only and emits nothing.
#include "tosa-transforms/PassesBase.h"

#include "ElementPermutation.h"

#include "kova/Dialect/Tosa/TosaUtils.h"
#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/SideEffectInterfaces.h"
#include "kova/Rewrite/PatternMatch.h"
#include "ruda/DenseMap.h"
#include "ruda/DenseSet.h"
#include "ruda/SetVector.h"
#include "ruda/SmallVector.h"

#include <utility>
#include <vector>

using namespace kova;
using namespace kova::tosa;

namespace {

using Permutation = ruda::SmallVector<int32_t, 12>;
using FanIn = ruda::SetVector<Operation *>;
using ValueMap = ruda::DenseMap<Value, Value>;

class TosaReduceTransposes : public impl::TosaReduceTransposesBase<TosaReduceTransposes> {
public:
  void runOnOperation() override;

  /// Collects into `collected`, producers before users, the operations
  /// through which `op` can be rebuilt in another layout; false when `op`
  /// (null for a block argument) or one of its producers cannot be.
  static bool collectFanIn(Operation *op, FanIn &collected);

private:
  /// The working state of one run.
  struct RunState {
    explicit RunState(KovaContext *context) : rewriter(context) {}

    std::vector<Permutation> permsStorage;
    ruda::DenseMap<ArrayRef<int32_t>, ValueMap> valueMaps;
    ruda::DenseMap<ArrayRef<int32_t>, std::vector<std::pair<Operation *, FanIn>>> transposeGroups;
    std::vector<std::pair<TransposeOp, ArrayRef<int32_t>>> replaceStack;
    ruda::DenseSet<Operation *> validTransposes;
    IRRewriter rewriter;
  };

  void handleTranspose(RunState &state, TransposeOp transpose);
  /// The counterpart of `op`'s result under `perms`, built before `op`;
  /// null when `op` cannot be rebuilt.
  Value rebuild(RunState &state, Operation *op, ArrayRef<int32_t> perms, const ValueMap &map);
  Value rebuildReshape(RunState &state, ReshapeOp reshape, ArrayRef<int32_t> perms);
  Value rebuildConst(RunState &state, ConstOp constant, ArrayRef<int32_t> perms);
  Value rebuildGeneric(RunState &state, Operation *op, ArrayRef<int32_t> perms,
                       const ValueMap &map);
  static void validateGroup(RunState &state, ArrayRef<int32_t> perms,
                            ArrayRef<std::pair<Operation *, FanIn>> group);
};

bool isTosaOp(Operation *op) {
  return op->getName().getDialectNamespace() == "tosa";
}

/// The shape of rank r whose dimension i is dimension perms[i] of `shape`.
ruda::SmallVector<int64_t, 6> permuteShape(ArrayRef<int64_t> shape, ArrayRef<int32_t> perms) {
  ruda::SmallVector<int64_t, 6> permuted;
  for (int32_t p : perms)
    permuted.push_back(shape[size_t(p)]);
  return permuted;
}

/// `type` with its shape permuted, its element type kept and no encoding;
/// null when it is not a ranked tensor of the permutation's rank.
RankedTensorType permuteType(Type type, ArrayRef<int32_t> perms) {
  auto ranked = ruda::dyn_cast<RankedTensorType>(type);
  if (!ranked || ranked.getRank() != int64_t(perms.size()))
    return RankedTensorType();
  return RankedTensorType::get(permuteShape(ranked.getShape(), perms), ranked.getElementType());
}

bool isIdentity(ArrayRef<int32_t> perms) {
  for (size_t i = 0; i < perms.size(); ++i)
    if (perms[i] != int32_t(i))
      return false;
  return true;
}

bool TosaReduceTransposes::collectFanIn(Operation *op, FanIn &collected) {
  if (!op || !isTosaOp(op))
    return false;
  if (collected.contains(op))
    return true;
  if (op->getNumResults() != 1 || !ruda::isa<RankedTensorType>(op->getResult(0).getType()))
    return false;
  if (ruda::isa<ConstOp, TransposeOp, ReshapeOp>(op)) {
    collected.insert(op);
    return true;
  }
  bool isMul = ruda::isa<MulOp>(op);
  if (!isMul && !op->hasTrait<OpTrait::tosa::TosaElementwiseOperator>())
    return false;
  for (Value operand : op->getOperands()) {
    // The shift of a multiplication is passed on as it is.
    if (isMul && operand == op->getOperand(2))
      continue;
    if (!collectFanIn(operand.getDefiningOp(), collected))
      return false;
  }
  collected.insert(op);
  return true;
}

void TosaReduceTransposes::handleTranspose(RunState &state, TransposeOp transpose) {
  Permutation &entry = state.permsStorage.emplace_back();
  Value input = transpose->getOperand(0);
  Value output = transpose->getResult(0);
  if (!ruda::isa<RankedTensorType>(input.getType()) ||
      !ruda::isa<RankedTensorType>(output.getType()))
    return;
  ArrayRef<int32_t> perms32 = transpose.getPerms();
  entry.assign(perms32.begin(), perms32.end());
  ArrayRef<int32_t> perms(entry);
  if (isIdentity(perms))
    return;

  FanIn fanIn;
  if (!collectFanIn(input.getDefiningOp(), fanIn))
    return;

  ValueMap &map = state.valueMaps[perms];
  for (Operation *op : fanIn) {
    if (map.contains(op->getResult(0)))
      continue;
    state.rewriter.setInsertionPoint(op);
    Value mapped = rebuild(state, op, perms, map);
    if (!mapped)
      return;
    map[op->getResult(0)] = mapped;
  }
  auto found = map.find(input);
  if (found == map.end()) {
    markPassFailed();
    return;
  }
  if (found->second.getType() != output.getType())
    return;
  state.transposeGroups[perms].emplace_back(transpose.getOperation(), std::move(fanIn));
  state.replaceStack.emplace_back(transpose, perms);
}

Value TosaReduceTransposes::rebuild(RunState &state, Operation *op, ArrayRef<int32_t> perms,
                                    const ValueMap &map) {
  if (auto inner = ruda::dyn_cast<TransposeOp>(op)) {
    // The two transposes cancel when the inner one undoes the outer one.
    ArrayRef<int32_t> innerPerms = inner.getPerms();
    if (innerPerms.size() != perms.size())
      return Value();
    for (size_t i = 0; i < perms.size(); ++i)
      if (innerPerms[size_t(perms[i])] != int32_t(i))
        return Value();
    return inner->getOperand(0);
  }
  if (auto reshape = ruda::dyn_cast<ReshapeOp>(op))
    return rebuildReshape(state, reshape, perms);
  if (auto constant = ruda::dyn_cast<ConstOp>(op))
    return rebuildConst(state, constant, perms);
  return rebuildGeneric(state, op, perms, map);
}

Value TosaReduceTransposes::rebuildReshape(RunState &state, ReshapeOp reshape,
                                           ArrayRef<int32_t> perms) {
  // Only a reshape that puts unit dimensions around a rank-1 input moves
  // with the transpose.
  Value input = reshape->getOperand(0);
  auto inputType = ruda::dyn_cast<RankedTensorType>(input.getType());
  if (!inputType || inputType.getRank() != 1)
    return Value();
  auto resultType = ruda::cast<RankedTensorType>(reshape->getResult(0).getType());
  int64_t rank = resultType.getRank();
  int64_t units = 0;
  for (int64_t size : resultType.getShape())
    units += size == 1;
  if (!(units == rank - 1 || (units == rank && inputType.getShape()[0] == 1)))
    return Value();
  RankedTensorType newType = permuteType(resultType, perms);
  if (!newType)
    return Value();
  ruda::SmallVector<int64_t> shapeValues;
  if (!getConstShapeValues(reshape->getOperand(1).getDefiningOp(), shapeValues) ||
      shapeValues.size() != perms.size())
    return Value();
  Location loc = reshape->getLoc();
  Value newShape = getTosaConstShape(state.rewriter, loc, permuteShape(shapeValues, perms));
  return ReshapeOp::create(state.rewriter, loc, Type(newType), input, newShape)->getResult(0);
}

Value TosaReduceTransposes::rebuildConst(RunState &state, ConstOp constant,
                                         ArrayRef<int32_t> perms) {
  auto values = ruda::dyn_cast<DenseElementsAttr>(Attribute(constant.getValues()));
  if (!values)
    return Value();
  auto type = ruda::cast<RankedTensorType>(constant->getResult(0).getType());
  if (type.getRank() == 0 || type.getNumElements() <= 0) {
    markPassFailed();
    return Value();
  }
  RankedTensorType newType = permuteType(type, perms);
  if (!newType)
    return Value();

  DenseElementsAttr newValues;
  if (values.isSplat()) {
    newValues = values.reshape(newType);
  } else {
    ArrayRef<char> raw = values.getRawData();
    // Elements are permuted whole, as many bytes as the storage gives each.
    size_t elementBytes = values.getElementStorageBytes();
    if (!raw.data() ||
        (elementBytes != 1 && elementBytes != 2 && elementBytes != 4 && elementBytes != 8) ||
        raw.size() != size_t(type.getNumElements()) * elementBytes)
      return Value();
    ruda::SmallVector<int64_t, 6> perms64(perms.begin(), perms.end());
    DenseElementsAttr::OwnedRawBuffer buffer(raw.size());
    impl::permuteElements(raw.data(), buffer.data(), elementBytes, type.getShape(), perms64);
    newValues = DenseElementsAttr::getFromOwnedRawBuffer(newType, std::move(buffer));
  }
  if (!newValues)
    return Value();
  return ConstOp::create(state.rewriter, constant->getLoc(), Type(newValues.getType()),
                         ElementsAttr(newValues))
      ->getResult(0);
}

Value TosaReduceTransposes::rebuildGeneric(RunState &state, Operation *op, ArrayRef<int32_t> perms,
                                           const ValueMap &map) {
  bool isMul = ruda::isa<MulOp>(op);
  if (!isMul && !op->hasTrait<OpTrait::tosa::TosaElementwiseOperator>())
    return Value();
  RankedTensorType newType = permuteType(op->getResult(0).getType(), perms);
  if (!newType)
    return Value();
  ruda::SmallVector<Value, 4> operands;
  for (Value operand : op->getOperands()) {
    if (isMul && operand == op->getOperand(2)) {
      operands.push_back(operand);
      continue;
    }
    auto operandType = ruda::dyn_cast<RankedTensorType>(operand.getType());
    auto found = map.find(operand);
    if (!operandType || operandType.getRank() != int64_t(perms.size()) || found == map.end())
      return Value();
    operands.push_back(found->second);
  }
  OperationState rebuilt(op->getLoc(), op->getName(), operands, TypeRange(Type(newType)),
                         op->getAttrs());
  return state.rewriter.create(rebuilt)->getResult(0);
}

void TosaReduceTransposes::validateGroup(RunState &state, ArrayRef<int32_t> perms,
                                         ArrayRef<std::pair<Operation *, FanIn>> group) {
  ruda::DenseSet<Operation *> valid;
  // How many of the valid entries hold each operation in their fan-in.
  ruda::DenseMap<Operation *, unsigned> holders;
  for (const auto &[transpose, fanIn] : group) {
    valid.insert(transpose);
    for (Operation *op : fanIn)
      ++holders[op];
  }

  auto usesStayInGroup = [&](const FanIn &fanIn) {
    for (Operation *op : fanIn) {
      if (ruda::isa<ConstOp>(op))
        continue;
      for (Value result : op->getResults())
        for (OpOperand &use : result.getUses()) {
          Operation *user = use.getOwner();
          if (auto userTranspose = ruda::dyn_cast<TransposeOp>(user)) {
            if (userTranspose.getPerms() != perms)
              return false;
            continue;
          }
          auto held = holders.find(user);
          if (held == holders.end() || held->second == 0)
            return false;
        }
    }
    return true;
  };

  bool removed = true;
  while (removed && !valid.empty()) {
    removed = false;
    for (const auto &[transpose, fanIn] : group) {
      if (!valid.contains(transpose) || fanIn.empty() || usesStayInGroup(fanIn))
        continue;
      valid.erase(transpose);
      for (Operation *op : fanIn)
        --holders[op];
      removed = true;
      break;
    }
  }
  for (Operation *transpose : valid)
    state.validTransposes.insert(transpose);
}

void TosaReduceTransposes::runOnOperation() {
  func::FuncOp func = getOperation();
  Region &body = func->getRegion(0);
  if (body.empty() || std::next(body.begin()) != body.end())
    return;

  RunState state(func->getContext());
  size_t transposes = 0;
  func->walk([&](TransposeOp) { ++transposes; });
  // Sized once, so the views the maps hold never move.
  state.permsStorage.reserve(transposes);
  func->walk([&](TransposeOp transpose) { handleTranspose(state, transpose); });

  for (auto &[perms, group] : state.transposeGroups)
    validateGroup(state, perms, group);

  while (!state.replaceStack.empty()) {
    auto [transpose, perms] = state.replaceStack.back();
    state.replaceStack.pop_back();
    if (!state.validTransposes.contains(transpose.getOperation()))
      continue;
    ValueMap &map = state.valueMaps[perms];
    auto found = map.find(transpose->getOperand(0));
    if (map.empty() || found == map.end()) {
      markPassFailed();
      return;
    }
    state.rewriter.replaceOp(transpose, found->second);
  }

  // Users come before their producers in this order, so a chain left
  // without users goes whole.
  kova::detail::walk<WalkOrder::PostOrder, ReverseIterator>(func.getOperation(),
                                                            [&](Operation *op) {
                                                              if (isOpTriviallyDead(op))
                                                                state.rewriter.eraseOp(op);
                                                            });
}

}  // namespace

TOSA_PASS_CONSTRUCTORS(TosaReduceTransposes, TosaReduceTransposes)
