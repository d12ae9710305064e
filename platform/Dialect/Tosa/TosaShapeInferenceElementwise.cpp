// Shape inference of the operations that keep or broadcast their input's
// shape without belonging to the elementwise family (mul, negate, table),
// of the reductions and of argmax.
#include "TosaShapeInferenceUtils.h"

using namespace kova;
using namespace kova::tosa;
using namespace kova::tosa::detail;

// mul: input1 and input2 broadcast; the shift operand takes no part. The
// result's element type follows the inputs' only for floats (integers
// multiply into i32), so it is left to the declared type.
LogicalResult kova::tosa::detail::inferShapes(OpTag<MulOp>, const InferenceInput &input,
                                              Components &results) {
  Dims shapes[] = {input.getDims(0), input.getDims(1)};
  Dims shape;
  if (failed(broadcastShapes(shapes, shape)))
    return failure();
  pushDims(results, shape);
  return success();
}

// negate: the shape and type of input1.
LogicalResult kova::tosa::detail::inferShapes(OpTag<NegateOp>, const InferenceInput &input,
                                              Components &results) {
  pushDims(results, input.getDims(0), input.getElementType(0));
  return success();
}

// table: the shape of input1; i16 inputs look up into i32 results.
LogicalResult kova::tosa::detail::inferShapes(OpTag<TableOp>, const InferenceInput &input,
                                              Components &results) {
  pushDims(results, input.getDims(0));
  return success();
}

// argmax: the input's shape without dimension `axis`.
LogicalResult kova::tosa::detail::inferShapes(OpTag<ArgMaxOp>, const InferenceInput &input,
                                              Components &results) {
  FailureOr<int64_t> axis = input.getInteger("axis");
  if (failed(axis) || *axis < 0)
    return failure();
  Dims in = input.getDims(0);
  if (!in.ranked) {
    pushDims(results, in);
    return success();
  }
  if (*axis >= in.rank())
    return failure();
  Dims out = in;
  out.sizes.erase(out.sizes.begin() + *axis);
  pushDims(results, out);
  return success();
}

namespace {

/// The reductions: the input's shape with dimension `axis` reduced to 1.
LogicalResult inferReduction(const InferenceInput &input, Components &results) {
  FailureOr<int64_t> axis = input.getInteger("axis");
  if (failed(axis) || *axis < 0)
    return failure();
  Dims shape = input.getDims(0);
  if (shape.ranked) {
    if (*axis >= shape.rank())
      return failure();
    shape.sizes[size_t(*axis)] = 1;
  }
  pushDims(results, shape, input.getElementType(0));
  return success();
}

}  // namespace

#define REDUCTION(Class)                                                                   \
  LogicalResult kova::tosa::detail::inferShapes(OpTag<Class>, const InferenceInput &input, \
                                                Components &results) {                     \
    return inferReduction(input, results);                                                 \
  }
REDUCTION(ReduceAllOp)
REDUCTION(ReduceAnyOp)
REDUCTION(ReduceMaxOp)
REDUCTION(ReduceMinOp)
REDUCTION(ReduceProductOp)
REDUCTION(ReduceSumOp)
#undef REDUCTION
