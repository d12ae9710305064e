// A reference evaluator for tests: runs a func.func of TOSA operations on
// given input tensors and gives the values it returns. It computes each
// operation directly from the operator definitions, one element at a time,
// with no shortcuts shared with the rewrites under test, so that running a
// graph before and after a rewrite on the same inputs checks that the
// rewrite kept its meaning.
//
// Values are held as doubles, which represent every integer of up to 53
// bits and every value of the float formats exactly; each result is rounded
// to its element type (floats to nearest, ties to even; integers wrapped to
// their width, or saturated where the operation says so).
//
// Operations: tosa.const, tosa.const_shape, tosa.identity, tosa.cast,
// tosa.clamp, tosa.select, tosa.add, tosa.sub, tosa.mul (with its shift),
// tosa.maximum, tosa.minimum, tosa.equal, tosa.logical_not, tosa.gather,
// tosa.scatter, tosa.reshape, tosa.reverse, tosa.transpose, tosa.slice, tosa.concat,
// tosa.max_pool2d, tosa.avg_pool2d, tosa.reduce_all, tosa.reduce_any,
// tosa.reduce_max, tosa.reduce_min, tosa.reduce_product, tosa.reduce_sum,
// tosa.reciprocal, tosa.pad, tosa.conv2d, tosa.depthwise_conv2d,
// tosa.transpose_conv2d (with their zero points and accumulator types), and
// func.return. Anything else is an error that names
// the operation. Operands of elementwise operations with a lower rank
// broadcast as if 1s were prepended to their shapes. A constant's values
// may be dense or live in a resource blob, read as little-endian elements
// of the constant's type.
#ifndef KOVA_UNITTESTS_EVALUATOR_REFERENCEEVALUATOR_H
#define KOVA_UNITTESTS_EVALUATOR_REFERENCEEVALUATOR_H

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/IR/Types.h"
#include "ruda/LogicalResult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kova::testing {

/// A tensor's shape and its elements in row-major order.
struct TensorValue {
  std::vector<int64_t> shape;
  std::vector<double> elements;

  int64_t getNumElements() const;
  bool operator==(const TensorValue &other) const {
    return shape == other.shape && elements == other.elements;
  }
};

/// Runs `function` on `arguments` (one per function argument). Fails, with
/// `error` set, on an operation it does not know or values that do not fit
/// the operation.
ruda::FailureOr<std::vector<TensorValue>> evaluate(func::FuncOp function,
                                                   const std::vector<TensorValue> &arguments,
                                                   std::string &error);

/// `count` values of a deterministic sequence seeded by `seed`, integers in
/// [lo, hi] (for integer element types) or multiples of 1/8 in [lo, hi].
std::vector<double> sampleValues(int64_t count, unsigned seed, double lo, double hi, bool integers);

/// Inputs for every argument of `function`, its types' shapes filled by
/// sampleValues (integers for integer element types); fails on an argument
/// that is not a statically shaped tensor.
ruda::FailureOr<std::vector<TensorValue>> sampleArguments(func::FuncOp function, unsigned seed);

/// Renders a tensor for test messages: "[2, 2] {1, 2, 3, 4}".
std::string toString(const TensorValue &value);

}  // namespace kova::testing

#endif  // KOVA_UNITTESTS_EVALUATOR_REFERENCEEVALUATOR_H
