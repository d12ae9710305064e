// Shape inference of tosa.cond_if and tosa.while_loop. A result may be any
// of the values that reach it (what either branch yields; the loop's
// initial value or what its body yields), so its shape keeps only what they
// all agree on.
#include "TosaShapeInferenceUtils.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

namespace {

/// What several values that may reach one result agree on.
struct Agreement {
  bool first = true;
  Dims dims;
  Type elementType;

  void add(Type type) {
    auto shaped = type ? ruda::dyn_cast<ShapedType>(type) : ShapedType();
    Dims next;
    if (shaped && shaped.hasRank()) {
      next.ranked = true;
      ArrayRef<int64_t> shape = shaped.getShape();
      next.sizes.assign(shape.begin(), shape.end());
    }
    add(next, shaped ? shaped.getElementType() : Type());
  }

  void add(const Dims &next, Type nextElementType) {
    if (first) {
      first = false;
      dims = next;
      elementType = nextElementType;
      return;
    }
    if (elementType != nextElementType)
      elementType = Type();
    if (!dims.ranked || !next.ranked || dims.rank() != next.rank()) {
      dims = Dims::unranked();
      return;
    }
    for (size_t i = 0; i < dims.sizes.size(); ++i)
      if (dims.sizes[i] != next.sizes[i])
        dims.sizes[i] = dynamicSize;
  }
};

/// The tosa.yield terminators of the blocks of `region`; failure when there
/// are none or they yield different numbers of values.
LogicalResult collectYields(Region &region, ruda::SmallVectorImpl<YieldOp> &yields) {
  size_t before = yields.size();
  for (Block &block : region) {
    auto yield = ruda::dyn_cast_if_present<YieldOp>(block.getTerminator());
    if (yield)
      yields.push_back(yield);
  }
  if (yields.size() == before)
    return failure();
  for (YieldOp yield : yields)
    if (yield->getNumOperands() != yields.front()->getNumOperands())
      return failure();
  return success();
}

}  // namespace

// cond_if: each result is what the then- or the else-graph yields.
LogicalResult kova::tosa::detail::inferShapes(OpTag<IfOp>, const InferenceInput &input,
                                              Components &results) {
  ruda::MutableArrayRef<Region> regions = input.getRegions();
  ruda::SmallVector<YieldOp, 2> yields;
  if (regions.size() != 2 || failed(collectYields(regions[0], yields)) ||
      failed(collectYields(regions[1], yields)))
    return failure();
  unsigned numResults = yields.front()->getNumOperands();
  for (unsigned i = 0; i < numResults; ++i) {
    Agreement agreement;
    for (YieldOp yield : yields)
      agreement.add(yield->getOperand(i).getType());
    pushDims(results, agreement.dims, agreement.elementType);
  }
  return success();
}

// while_loop: each result is the loop-carried value as it enters, or as the
// body yields it.
LogicalResult kova::tosa::detail::inferShapes(OpTag<WhileOp>, const InferenceInput &input,
                                              Components &results) {
  ruda::MutableArrayRef<Region> regions = input.getRegions();
  ruda::SmallVector<YieldOp, 2> yields;
  if (regions.size() != 2 || failed(collectYields(regions[1], yields)) ||
      yields.front()->getNumOperands() != input.getNumOperands())
    return failure();
  for (unsigned i = 0; i < input.getNumOperands(); ++i) {
    Agreement agreement;
    agreement.add(input.getDims(i), input.getElementType(i));
    for (YieldOp yield : yields)
      agreement.add(yield->getOperand(i).getType());
    pushDims(results, agreement.dims, agreement.elementType);
  }
  return success();
}
