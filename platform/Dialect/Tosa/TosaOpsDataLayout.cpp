// Hooks of the data-layout operations: the permutation of tosa.transpose
// and the builder of tosa.pad without a pad constant.
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/Dialect/Tosa/TosaUtils.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

// The checks run in a fixed order because the last loop indexes the input's sizes with perms[i]:
// by then perms is known to be a permutation as long as the input rank. Result dimension i takes
// input dimension perms[i], so perms [2, 0, 1] turns a 4x5x6 input into 6x4x5.
template <typename ConcreteOp>
LogicalResult TransposeHooks<ConcreteOp>::verifyHook(const FoundAttrs &attrs) {
  ConcreteOp op(this->getOperation());
  ArrayRef<int32_t> perms = AttrKindInfo<AttrKind::I32Array>::value(
      checkedAttr<AttrKind::I32Array>(attrs, findAttr(ConcreteOp::getSchema().attrs, "perms")));
  auto inputType = ruda::dyn_cast<RankedTensorType>(op.getInput1().getType());
  if (inputType && int64_t(perms.size()) != inputType.getRank())
    return op.emitOpError() << "expected perms attribute to have size " << inputType.getRank()
                            << " (the input rank), got " << unsigned(perms.size());

  // Each index once, all below the length.
  ruda::SmallVector<bool, 6> seen(perms.size(), false);
  for (int32_t p : perms) {
    // The sign test comes before the cast to size_t, and the range test before seen is indexed.
    // Since n distinct values below n must cover every index, no final scan for gaps is needed;
    // [0, 0, 1] fails at its second 0.
    if (p < 0 || size_t(p) >= perms.size() || seen[size_t(p)])
      return op.emitOpError() << "expected perms to be a permutation of 0.."
                              << int64_t(perms.size()) - 1 << ", got [" << perms << "]";
    seen[size_t(p)] = true;
  }

  auto resultType = ruda::dyn_cast<RankedTensorType>(op.getOutput().getType());
  if (!resultType)
    return success();
  if (resultType.getRank() != int64_t(perms.size()))
    return op.emitOpError() << "expected result rank " << unsigned(perms.size())
                            << " (the size of perms), got " << resultType.getRank();
  // An unranked input has no sizes to compare, but the result rank has still been held against
  // perms.
  if (!inputType)
    return success();
  for (size_t i = 0; i < perms.size(); ++i) {
    int64_t resultDim = resultType.getDimSize(unsigned(i));
    int64_t inputDim = inputType.getDimSize(unsigned(perms[i]));
    // A dynamic size on either side matches anything; only two known, different sizes are an
    // error.
    if (resultDim != dynamicSize && inputDim != dynamicSize && resultDim != inputDim)
      return op.emitOpError() << "result dimension " << unsigned(i) << " (" << resultDim
                              << ") does not match input dimension " << perms[i] << " (" << inputDim
                              << ")";
  }
  return success();
}

// The order of the pushes fixes the operand numbers: input is 0, padding is 1 and the constant,
// when there is one, is 2.
template <typename ConcreteOp>
void PadHooks<ConcreteOp>::build(OpBuilder &builder, OperationState &state, Type resultType,
                                 Value input, Value padding) {
  state.types.push_back(resultType);
  state.operands.push_back(input);
  state.operands.push_back(padding);
  // Without a constant of the input's element type the operation keeps two
  // operands, which its verifier reports.
  if (Value padConst = createPadConstTensor(builder, state.location, input, 0))
    state.operands.push_back(padConst);
}

namespace kova::tosa::detail {
template class TransposeHooks<TransposeOp>;
template class PadHooks<PadOp>;
}  // namespace kova::tosa::detail
