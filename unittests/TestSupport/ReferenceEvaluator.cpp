// The reference evaluator: one function per operation, each computing its
// output element by element from the operator's definition.
#include "ReferenceEvaluator.h"

#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/DenseElementsAttr.h"
#include "ruda/APFloat.h"
#include "ruda/DenseMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace kova;
using namespace kova::testing;
using namespace kova::tosa;

// Interprets a function of TOSA operations on tensors whose elements are doubles in row-major
// order. The entry point binds the arguments, then the evaluator walks the entry block in order:
// it looks up the operands of an operation, computes its one result and stores that for later
// operations, until func.return copies the results out. Results are brought back to their element
// type with roundTo where arithmetic could leave it. A failure travels up as a LogicalResult, with
// its message in the caller's error string. Sampling of repeatable inputs and printing of tensors
// complete the file.
int64_t TensorValue::getNumElements() const {
  int64_t n = 1;
  for (int64_t s : shape)
    n *= s;
  return n;
}

namespace {

//===----------------------------------------------------------------------===//
// Element types and indexing
//===----------------------------------------------------------------------===//

Type elementTypeOf(Value value) {
  auto shaped = ruda::dyn_cast<ShapedType>(value.getType());
  return shaped ? shaped.getElementType() : Type();
}

bool isUnsigned(Type type) {
  return type.isUnsignedInteger();
}

/// The smallest and largest value of an integer type.
std::pair<double, double> integerRange(IntegerType type) {
  unsigned width = type.getWidth();
  // The signed formula below would give -1 to 0 for one bit; here true is 1.
  if (width == 1)
    return {0, 1};
  if (isUnsigned(type))
    return {0, std::ldexp(1.0, int(width)) - 1};
  // For 8 bits this is -128 to 127, and the unsigned range above is 0 to 255.
  return {-std::ldexp(1.0, int(width - 1)), std::ldexp(1.0, int(width - 1)) - 1};
}

/// `value` in `type`: floats rounded to nearest, ties to even; integers
/// wrapped to their width.
double roundTo(double value, Type type) {
  if (auto intType = ruda::dyn_cast<IntegerType>(type)) {
    unsigned width = intType.getWidth();
    if (width == 1)
      return value != 0 ? 1 : 0;
    // Left as it is: a double has 53 bits of precision and cannot represent every 64-bit integer.
    if (width >= 64)
      return value;
    double modulus = std::ldexp(1.0, int(width));
    // fmod keeps the sign of its first argument, so a negative remainder is first moved into [0,
    // modulus). For signed 8 bits, 200 is at least 128 and becomes -56, while -200 becomes 56.
    double wrapped = std::fmod(value, modulus);
    if (wrapped < 0)
      wrapped += modulus;
    if (!isUnsigned(intType) && wrapped >= modulus / 2)
      wrapped -= modulus;
    return wrapped;
  }
  // A double already has f64 precision, and a NaN is passed on without a conversion.
  if (type.isF64() || std::isnan(value))
    return value;
  if (type.isF32())
    return double(float(value));
  if (auto floatType = ruda::dyn_cast<FloatType>(type)) {
    // The remaining float formats go through their own semantics and back to double. The
    // information loss is expected, so that flag is not looked at.
    ruda::APFloat v(value);
    bool losesInfo = false;
    (void)v.convert(floatType.getFloatSemantics(), ruda::RoundingMode::NearestTiesToEven,
                    &losesInfo);
    return v.convertToDouble();
  }
  return value;
}

/// tosa.mul of `a` and `b` into `type`: for integers the product in 64 bits,
/// rounded and shifted right by `shift` when that is positive, then wrapped
/// to 32 bits; for floats the product (the shift is zero).
double multiply(double a, double b, double shift, Type type) {
  if (!ruda::isa<IntegerType>(type))
    return a * b;
  int64_t product = int64_t(a) * int64_t(b);
  if (shift > 0) {
    // Half of the divisor, added before the shift, rounds halves upward. With a shift of 2, a
    // product of 10 gives (10 + 2) >> 2 = 3, and -10 gives -8 >> 2 = -2.
    int64_t round = int64_t(1) << (int64_t(shift) - 1);
    product = (product + round) >> int64_t(shift);
  }
  // Keeps the low 32 bits and reads them as signed: 65536 times 65536 is 2^32 and becomes 0.
  return double(int32_t(uint32_t(uint64_t(product))));
}

/// The multi-index of linear position `linear` in `shape`.
std::vector<int64_t> unflatten(int64_t linear, const std::vector<int64_t> &shape) {
  std::vector<int64_t> index(shape.size(), 0);
  // The last dimension varies fastest, so it is peeled off first: position 5 in [2, 3] gives 5 % 3
  // = 2, then 5 / 3 = 1, the index [1, 2].
  for (size_t i = shape.size(); i-- > 0;) {
    // A dimension of size 0 would otherwise divide by zero.
    index[i] = shape[i] ? linear % shape[i] : 0;
    linear = shape[i] ? linear / shape[i] : 0;
  }
  return index;
}

// The inverse of unflatten for indices inside the shape: [1, 2] in [2, 3] is 1 * 3 + 2 = 5. An
// empty shape gives 0, the one element of a scalar.
int64_t flatten(const std::vector<int64_t> &index, const std::vector<int64_t> &shape) {
  int64_t linear = 0;
  for (size_t i = 0; i < shape.size(); ++i)
    linear = linear * shape[i] + index[i];
  return linear;
}

//===----------------------------------------------------------------------===//
// The evaluator
//===----------------------------------------------------------------------===//

class Evaluator {
public:
  // Keeps a reference to the caller's string, which must outlive the evaluator.
  explicit Evaluator(std::string &error) : error(error) {}

  LogicalResult bind(Value value, TensorValue tensor) {
    values[value] = std::move(tensor);
    return success();
  }

  // Expects the block arguments to be bound already. Operations run in block order, so operands
  // are present by the time they are used. Results are appended in the order of the return's
  // operands.
  LogicalResult run(Block &block, std::vector<TensorValue> &results) {
    for (Operation &op : block) {
      if (op.getName().getStringRef() == "func.return") {
        for (Value operand : op.getOperands()) {
          const TensorValue *v = lookup(operand);
          if (!v)
            return failure();
          // Copied rather than moved, since a function may return the same value twice.
          results.push_back(*v);
        }
        return success();
      }
      if (failed(evaluate(&op)))
        return failure();
    }
    return fail("the function does not end in func.return");
  }

private:
  // Returns failure so that callers can record the message and leave in one statement.
  LogicalResult fail(const std::string &message) {
    error = message;
    return failure();
  }

  // The pointer refers to an entry of the map, so it must not be held across an insertion into it.
  const TensorValue *lookup(Value value) {
    auto it = values.find(value);
    if (it == values.end()) {
      (void)fail("a value used before it is defined");
      return nullptr;
    }
    return &it->second;
  }

  LogicalResult evaluate(Operation *op);
  LogicalResult evaluateConst(ElementsAttr attr, TensorValue &out);
  LogicalResult readResource(DenseResourceElementsAttr attr, std::vector<double> &read);
  LogicalResult evaluateCast(Operation *op, const TensorValue &in, TensorValue &out);
  LogicalResult evaluateGatherScatter(bool scatter, const std::vector<const TensorValue *> &inputs,
                                      TensorValue &out);
  LogicalResult evaluateClamp(ClampOp op, const TensorValue &in, TensorValue &out);
  LogicalResult evaluateBroadcast(Operation *op, std::vector<const TensorValue *> inputs,
                                  TensorValue &out);
  LogicalResult evaluatePool(Operation *op, const TensorValue &in, bool isMax, TensorValue &out);
  LogicalResult evaluateReduce(Operation *op, const TensorValue &in, TensorValue &out);
  LogicalResult evaluatePad(Operation *op, std::vector<const TensorValue *> inputs,
                            TensorValue &out);
  LogicalResult evaluateConvolution(Operation *op, std::vector<const TensorValue *> inputs,
                                    TensorValue &out);

  /// The first element of a constant operand (a zero point).
  FailureOr<double> scalarOperand(Value value) {
    const TensorValue *v = lookup(value);
    if (!v || v->elements.empty())
      return failure();
    return v->elements[0];
  }

  std::string &error;
  // The arguments and results computed so far. Entries are kept until the evaluator goes away, as
  // a later operation may use any of them.
  ruda::DenseMap<Value, TensorValue> values;
};

LogicalResult Evaluator::evaluateConst(ElementsAttr attr, TensorValue &out) {
  ShapedType type = attr.getShapedType();
  // The element count is needed below to size the output and to expand a splat.
  if (!type.hasStaticShape())
    return fail("a constant of a dynamic shape");
  ArrayRef<int64_t> shape = type.getShape();
  out.shape.assign(shape.begin(), shape.end());
  int64_t count = out.getNumElements();
  Type elementType = type.getElementType();
  std::vector<double> read;
  // Tested before the element type, because the branches below would also match a resource of
  // integers or floats.
  if (auto resource = ruda::dyn_cast<DenseResourceElementsAttr>(Attribute(attr))) {
    if (failed(readResource(resource, read)))
      return failure();
  } else if (ruda::isa<IntegerType>(elementType) || elementType.isIndex()) {
    auto ints = attr.tryGetValues<ruda::APInt>();
    if (failed(ints))
      return fail("an integer constant whose values cannot be read");
    for (const ruda::APInt &v : *ints)
      read.push_back(isUnsigned(elementType) ? double(v.getZExtValue()) : double(v.getSExtValue()));
  } else if (ruda::isa<FloatType>(elementType)) {
    auto floats = attr.tryGetValues<ruda::APFloat>();
    if (failed(floats))
      return fail("a float constant whose values cannot be read");
    for (const ruda::APFloat &v : *floats)
      read.push_back(v.convertToDouble());
  } else {
    return fail("a constant of an element type the evaluator does not read");
  }
  // An empty list of values is accepted only for a shape with no elements.
  if (read.empty() && count != 0)
    return fail("a constant without values");
  // One value read stands for the whole tensor: a single 3 for the shape [2, 2] gives 3, 3, 3, 3.
  // Otherwise the values are taken position by position.
  out.elements.resize(size_t(count));
  for (int64_t i = 0; i < count; ++i)
    out.elements[size_t(i)] = read.size() == 1 ? read[0] : read[size_t(i)];
  return success();
}

/// The elements of a resource constant, read from the blob's bytes as
/// little-endian values of the element type's storage size (integers of up
/// to 64 bits, in their signedness, and floats).
LogicalResult Evaluator::readResource(DenseResourceElementsAttr attr, std::vector<double> &read) {
  const AsmResourceBlob *blob = attr.getRawHandle().getBlob();
  if (!blob)
    return fail("a resource constant without data");
  Type elementType = attr.getElementType();
  auto intType = ruda::dyn_cast<IntegerType>(elementType);
  auto floatType = ruda::dyn_cast<FloatType>(elementType);
  if ((!intType && !floatType) || elementType.getIntOrFloatBitWidth() > 64)
    return fail("a resource constant of an element type the evaluator does not read");
  unsigned width = elementType.getIntOrFloatBitWidth();
  // Rounded up to whole bytes: an i4 takes one byte per element and an i48 takes six.
  size_t bytes = (width + 7) / 8;
  ArrayRef<char> data = blob->getData();
  // This also guarantees that the loop below reads whole elements and stays inside the blob.
  if (data.size() != size_t(attr.getNumElements()) * bytes)
    return fail("a resource constant whose data does not match its type");
  for (size_t i = 0; i < data.size(); i += bytes) {
    uint64_t bits = 0;
    // The lowest byte comes first: 0x34, 0x12 is 0x1234. The cast to uint8_t keeps a char with its
    // top bit set from spreading ones into the higher bytes.
    for (size_t b = 0; b < bytes; ++b)
      bits |= uint64_t(uint8_t(data[i + b])) << (8 * b);
    // Drops padding bits above the element. At 64 bits there are none, and shifting by the full
    // width would be undefined.
    if (width < 64)
      bits &= (uint64_t(1) << width) - 1;
    if (floatType) {
      read.push_back(
          ruda::APFloat(floatType.getFloatSemantics(), ruda::APInt(width, bits)).convertToDouble());
    } else if (isUnsigned(intType) || width == 1) {
      // i1 belongs here because sign extension would turn true into -1, while the evaluator
      // represents it as 1.
      read.push_back(double(bits));
    } else {
      // Sign-extend from the top bit of the element.
      if (width < 64 && (bits >> (width - 1)) & 1)
        bits |= ~((uint64_t(1) << width) - 1);
      // The byte 0xFE of a signed 8-bit element is 254, has its top bit set and is read as -2.
      read.push_back(double(int64_t(bits)));
    }
  }
  return success();
}

LogicalResult Evaluator::evaluateCast(Operation *op, const TensorValue &in, TensorValue &out) {
  Type from = elementTypeOf(op->getOperand(0));
  Type to = elementTypeOf(op->getResult(0));
  out.shape = in.shape;
  out.elements.clear();
  for (double x : in.elements) {
    double y;
    if (auto intType = ruda::dyn_cast<IntegerType>(to)) {
      // Must come before the numeric cases: 2 cast to i1 is true, whereas keeping its lowest bit
      // would give 0.
      if (intType.getWidth() == 1) {
        y = x != 0 ? 1 : 0;
      } else if (ruda::isa<FloatType>(from)) {
        // Float to integer rounds to nearest, ties to even, and saturates.
        auto [lo, hi] = integerRange(intType);
        // NaN becomes 0. For a signed 8-bit target, 2.5 gives 2, 3.5 gives 4 and 300 saturates to
        // 127.
        y = std::isnan(x) ? 0 : std::clamp(std::nearbyint(x), lo, hi);
      } else {
        // Between integers the value wraps instead: 300 to signed 8 bits gives 44.
        y = roundTo(x, to);
      }
    } else {
      y = roundTo(x, to);
    }
    out.elements.push_back(y);
  }
  return success();
}

/// gather: values [N, K, C] and indices [N, W] give [N, W, C], each row
/// out[n, w] = values[n, indices[n, w]]. scatter: values_in [N, K, C],
/// indices [N, W] and input [N, W, C] give values_in with each row
/// values_in[n, indices[n, w]] replaced by input[n, w]. An index outside
/// [0, K), and a scatter writing one row twice, are errors.
LogicalResult Evaluator::evaluateGatherScatter(bool scatter,
                                               const std::vector<const TensorValue *> &inputs,
                                               TensorValue &out) {
  const TensorValue &values = *inputs[0], &indices = *inputs[1];
  if (values.shape.size() != 3 || indices.shape.size() != 2 || indices.shape[0] != values.shape[0])
    return fail("a gather or scatter of unexpected shapes");
  int64_t n = values.shape[0], k = values.shape[1], c = values.shape[2], w = indices.shape[1];
  const TensorValue *input = scatter ? inputs[2] : nullptr;
  if (input && input->shape != std::vector<int64_t>{n, w, c})
    return fail("a scatter input of an unexpected shape");
  // A scatter starts from a copy of its values, so rows that no index names keep their contents.
  if (scatter)
    out = values;
  else
    out.shape = {n, w, c};
  out.elements.resize(size_t(out.getNumElements()));
  // One flag per batch and row, used by scatter to detect a second write, for which the result
  // would depend on the order.
  std::vector<bool> written(size_t(n * k), false);
  for (int64_t b = 0; b < n; ++b) {
    for (int64_t j = 0; j < w; ++j) {
      double index = indices.elements[size_t(b * w + j)];
      // Compared as a double before the conversion, so that an out-of-range index never becomes an
      // offset.
      if (index < 0 || index >= double(k))
        return fail("a gather or scatter index out of range");
      int64_t row = int64_t(index);
      if (scatter) {
        if (written[size_t(b * k + row)])
          return fail("a scatter that writes one position twice");
        written[size_t(b * k + row)] = true;
      }
      for (int64_t e = 0; e < c; ++e) {
        // The inner offset runs over the indexed rows [N, W, C], the outer one over [N, K, C]. In
        // batch 0 with C = 2, if index 0 names row 2, elements 0 and 1 of the inner tensor pair
        // with 4 and 5 of the outer.
        size_t inner = size_t((b * w + j) * c + e), outer = size_t((b * k + row) * c + e);
        if (scatter)
          out.elements[outer] = input->elements[inner];
        else
          out.elements[inner] = values.elements[outer];
      }
    }
  }
  return success();
}

LogicalResult Evaluator::evaluateClamp(ClampOp op, const TensorValue &in, TensorValue &out) {
  // Yields nothing for an absent attribute or one of another kind, which the check below turns
  // into an error.
  auto bound = [](Attribute attr) -> std::optional<double> {
    if (auto i = ruda::dyn_cast_if_present<IntegerAttr>(attr))
      return i.getType().isUnsignedInteger() ? double(i.getUInt()) : double(i.getInt());
    if (auto f = ruda::dyn_cast_if_present<FloatAttr>(attr))
      return f.getValueAsDouble();
    return std::nullopt;
  };
  std::optional<double> lo = bound(op.getMinVal()), hi = bound(op.getMaxVal());
  if (!lo || !hi)
    return fail("a clamp without bounds");
  bool ignoreNaN = op.getNanMode() == NanPropagationMode::IGNORE;
  out.shape = in.shape;
  out.elements.clear();
  for (double x : in.elements) {
    // Under IGNORE a NaN becomes the lower bound; otherwise it passes through. For numbers the
    // upper bound is applied last, so it would win if the bounds were crossed.
    if (std::isnan(x))
      out.elements.push_back(ignoreNaN ? *lo : x);
    else
      out.elements.push_back(std::min(std::max(x, *lo), *hi));
  }
  return success();
}

/// The elementwise operations of several inputs, each size 1 broadcasting.
LogicalResult Evaluator::evaluateBroadcast(Operation *op, std::vector<const TensorValue *> inputs,
                                           TensorValue &out) {
  // Operands of a lower rank broadcast as if 1s were prepended to their
  // shapes (trailing dimensions align).
  size_t rank = 0;
  for (const TensorValue *in : inputs)
    rank = std::max(rank, in->shape.size());
  std::vector<TensorValue> aligned;
  // The loop keeps pointers into this vector. Reserving room for every input keeps push_back from
  // reallocating and leaving them dangling.
  aligned.reserve(inputs.size());
  // The reference replaces the entry in this function's own list, so the stored tensor keeps its
  // shape.
  for (const TensorValue *&in : inputs) {
    if (in->shape.size() == rank)
      continue;
    TensorValue copy = *in;
    // With rank 3, [4] becomes [1, 1, 4]. Leading 1s do not change row-major order, so the
    // elements stay as they are.
    copy.shape.insert(copy.shape.begin(), rank - in->shape.size(), 1);
    aligned.push_back(std::move(copy));
    in = &aligned.back();
  }
  out.shape.assign(rank, 1);
  for (const TensorValue *in : inputs) {
    for (size_t d = 0; d < rank; ++d) {
      // A size other than 1 decides the dimension, and two such sizes must agree: [2, 1] with [1,
      // 3] gives [2, 3].
      if (in->shape[d] != 1 && out.shape[d] != 1 && in->shape[d] != out.shape[d])
        return fail("elementwise operands that do not broadcast");
      if (in->shape[d] != 1)
        out.shape[d] = in->shape[d];
    }
  }
  StringRef name = op->getName().getStringRef();
  bool ignoreNaN = false;
  // Operations without this attribute leave the flag false.
  if (Attribute mode = op->getAttrDictionary().get("nan_mode"))
    ignoreNaN = ruda::cast<NanPropagationModeAttr>(mode).getValue() == NanPropagationMode::IGNORE;
  Type resultType = elementTypeOf(op->getResult(0));
  int64_t count = out.getNumElements();
  out.elements.assign(size_t(count), 0);
  std::vector<double> x(inputs.size());
  for (int64_t linear = 0; linear < count; ++linear) {
    std::vector<int64_t> index = unflatten(linear, out.shape);
    for (size_t k = 0; k < inputs.size(); ++k) {
      // An input of size 1 in a dimension is read at index 0 there, which repeats its element
      // along the output.
      std::vector<int64_t> at(rank);
      for (size_t d = 0; d < rank; ++d)
        at[d] = inputs[k]->shape[d] == 1 ? 0 : index[d];
      x[k] = inputs[k]->elements[size_t(flatten(at, inputs[k]->shape))];
    }
    double y;
    if (name == "tosa.select") {
      y = x[0] != 0 ? x[1] : x[2];
    } else if (name == "tosa.add") {
      y = x[0] + x[1];
    } else if (name == "tosa.sub") {
      y = x[0] - x[1];
    } else if (name == "tosa.equal") {
      // NaN equals nothing.
      y = x[0] == x[1] ? 1 : 0;
    } else if (name == "tosa.mul") {
      // The shift is the third operand and broadcasts like the factors.
      y = multiply(x[0], x[1], x[2], resultType);
    } else {
      // What remains is maximum or minimum, as evaluate() sends no other names here.
      bool isMax = name == "tosa.maximum";
      // NaN is handled before the comparison, because std::max and std::min would return one
      // operand or the other depending on their order. Under IGNORE the other operand is taken, so
      // two NaNs still give NaN.
      if (std::isnan(x[0]) || std::isnan(x[1]))
        y = !ignoreNaN ? std::nan("") : std::isnan(x[0]) ? x[1] : x[0];
      else
        y = isMax ? std::max(x[0], x[1]) : std::min(x[0], x[1]);
    }
    // Wraps or rounds the sum, difference or choice: 100 + 100 in signed 8 bits is stored as -56.
    out.elements[size_t(linear)] = roundTo(y, resultType);
  }
  return success();
}

/// max_pool2d and avg_pool2d over [N, H, W, C]: padding takes no part (the
/// average divides by the count of input elements in the window).
LogicalResult Evaluator::evaluatePool(Operation *op, const TensorValue &in, bool isMax,
                                      TensorValue &out) {
  DictionaryAttr attrs = op->getAttrDictionary();
  // A missing attribute gives an empty list, which the size check below rejects before anything is
  // indexed.
  auto array = [&](StringRef name) {
    auto a = ruda::dyn_cast_if_present<DenseI64ArrayAttr>(attrs.get(name));
    return a ? std::vector<int64_t>(a.asArrayRef().begin(), a.asArrayRef().end())
             : std::vector<int64_t>();
  };
  std::vector<int64_t> kernel = array("kernel"), stride = array("stride"), pad = array("pad");
  if (in.shape.size() != 4 || kernel.size() != 2 || stride.size() != 2 || pad.size() != 4)
    return fail("a pool of an unexpected shape or attributes");
  double inputZp = 0, outputZp = 0;
  // Only the average has zero points, as its second and third operands.
  if (!isMax) {
    FailureOr<double> a = scalarOperand(op->getOperand(1)), b = scalarOperand(op->getOperand(2));
    if (failed(a) || failed(b))
      return failure();
    inputZp = *a;
    outputZp = *b;
  }
  bool ignoreNaN = false;
  if (Attribute mode = attrs.get("nan_mode"))
    ignoreNaN = ruda::cast<NanPropagationModeAttr>(mode).getValue() == NanPropagationMode::IGNORE;
  int64_t n = in.shape[0], h = in.shape[1], w = in.shape[2], c = in.shape[3];
  // The padding is ordered top, bottom, left, right. A height of 5 with padding 1 and 1, kernel 3
  // and stride 2 gives (5 + 2 - 3) / 2 + 1 = 3 rows.
  int64_t oh = (h + pad[0] + pad[1] - kernel[0]) / stride[0] + 1;
  int64_t ow = (w + pad[2] + pad[3] - kernel[1]) / stride[1] + 1;
  Type resultType = elementTypeOf(op->getResult(0));
  auto intType = ruda::dyn_cast<IntegerType>(resultType);
  out.shape = {n, oh, ow, c};
  out.elements.clear();
  for (int64_t b = 0; b < n; ++b)
    for (int64_t y = 0; y < oh; ++y)
      for (int64_t x = 0; x < ow; ++x)
        for (int64_t ch = 0; ch < c; ++ch) {
          // Minus infinity lets the first number in the window win the maximum.
          double acc = isMax ? -std::numeric_limits<double>::infinity() : 0;
          int64_t count = 0;
          bool sawNaN = false, sawNumber = false;
          for (int64_t ky = 0; ky < kernel[0]; ++ky)
            for (int64_t kx = 0; kx < kernel[1]; ++kx) {
              // Window coordinates are moved back by the top and left padding, so with a padding
              // of 1 the first window starts at -1 and its outer positions are skipped.
              int64_t iy = y * stride[0] + ky - pad[0], ix = x * stride[1] + kx - pad[2];
              if (iy < 0 || iy >= h || ix < 0 || ix >= w)
                continue;
              double v = in.elements[size_t(((b * h + iy) * w + ix) * c + ch)];
              // Counts input elements only: a 3 by 3 window with padding 1 covers four of them at
              // a corner of a large enough input.
              ++count;
              if (isMax) {
                if (std::isnan(v)) {
                  sawNaN = true;
                } else {
                  sawNumber = true;
                  acc = std::max(acc, v);
                }
              } else {
                acc += v - inputZp;
              }
            }
          double result;
          if (isMax) {
            // A NaN decides the result when it propagates, and also under IGNORE when the window
            // held no number at all.
            result = sawNaN && (!ignoreNaN || !sawNumber) ? std::nan("") : acc;
          } else if (intType) {
            // Integer averages round half up, then move to the output zero
            // point and saturate.
            auto [lo, hi] = integerRange(intType);
            // A sum of 5 over 2 elements gives floor(2.5 + 0.5) = 3, and -5 gives -2. The zero
            // point is added before the clamp, so saturation applies to the final value.
            result = std::clamp(std::floor(acc / double(count) + 0.5) + outputZp, lo, hi);
          } else {
            result = acc / double(count);
          }
          out.elements.push_back(roundTo(result, resultType));
        }
  return success();
}

/// reduce_all, reduce_any, reduce_max, reduce_min, reduce_product and
/// reduce_sum of integers or floats along `axis`: the result keeps the axis
/// with size 1. Integer sums and products wrap to the element width after
/// every step (64-bit arithmetic, exact for every width up to 32 bits); all
/// and any are bitwise; maximum and minimum compare the values as the
/// element type reads them (unsigned types as unsigned).
LogicalResult Evaluator::evaluateReduce(Operation *op, const TensorValue &in, TensorValue &out) {
  StringRef name = op->getName().getStringRef();
  auto axisAttr = ruda::dyn_cast_if_present<IntegerAttr>(op->getAttrDictionary().get("axis"));
  // The sign is tested before the cast to size_t, which would turn a negative axis into a huge
  // one.
  if (!axisAttr || axisAttr.getInt() < 0 || size_t(axisAttr.getInt()) >= in.shape.size())
    return fail("a reduction axis out of range");
  size_t axis = size_t(axisAttr.getInt());
  Type elementType = elementTypeOf(op->getResult(0));
  bool integer = ruda::isa<IntegerType>(elementType);
  bool ignoreNaN = false;
  if (Attribute mode = op->getAttrDictionary().get("nan_mode"))
    ignoreNaN = ruda::cast<NanPropagationModeAttr>(mode).getValue() == NanPropagationMode::IGNORE;
  out.shape = in.shape;
  out.shape[axis] = 1;
  int64_t count = out.getNumElements();
  out.elements.assign(size_t(count), 0);
  for (int64_t linear = 0; linear < count; ++linear) {
    std::vector<int64_t> index = unflatten(linear, out.shape);
    double acc = 0;
    bool first = true;
    for (int64_t k = 0; k < in.shape[axis]; ++k) {
      // The output index has 0 on the reduced axis; replacing that entry walks the input along the
      // axis with the other coordinates fixed.
      index[axis] = k;
      double x = in.elements[size_t(flatten(index, in.shape))];
      // Starting from the first element avoids a neutral value per operation, such as 1 for
      // products or all ones for the bitwise and.
      if (first) {
        acc = x;
        first = false;
        continue;
      }
      // All and any are bitwise on the two's-complement bits (logical on i1).
      if (name == "tosa.reduce_all") {
        acc = double(int64_t(acc) & int64_t(x));
      } else if (name == "tosa.reduce_any") {
        acc = double(int64_t(acc) | int64_t(x));
      } else if (name == "tosa.reduce_max" || name == "tosa.reduce_min") {
        bool isMax = name == "tosa.reduce_max";
        // Under IGNORE an accumulated NaN gives way to the next number, so the result is NaN only
        // if the whole axis is.
        if (std::isnan(acc) || std::isnan(x))
          acc = !ignoreNaN ? std::nan("") : std::isnan(acc) ? x : acc;
        else
          acc = isMax ? std::max(acc, x) : std::min(acc, x);
      } else if (name == "tosa.reduce_product") {
        // Multiplied as unsigned, where overflow wraps; on signed operands it would be undefined.
        acc = integer ? double(int64_t(uint64_t(int64_t(acc)) * uint64_t(int64_t(x)))) : acc * x;
      } else {
        acc = integer ? double(int64_t(uint64_t(int64_t(acc)) + uint64_t(int64_t(x)))) : acc + x;
      }
      // Wrapping at every step keeps the accumulator small enough for a double. In signed 8 bits,
      // 100 + 100 becomes -56, and adding 100 gives 44, the same as 300 wrapped once.
      acc = roundTo(acc, elementType);
    }
    // Without a first element there is nothing to return. If another dimension is empty as well,
    // this loop does not run and the result is empty.
    if (first)
      return fail("a reduction along an empty axis");
    out.elements[size_t(linear)] = roundTo(acc, elementType);
  }
  return success();
}

/// pad: each dimension extended by (before, after) of the shape operand,
/// the new elements the pad constant's (0 without one).
LogicalResult Evaluator::evaluatePad(Operation *op, std::vector<const TensorValue *> inputs,
                                     TensorValue &out) {
  const TensorValue &in = *inputs[0];
  // Two entries per dimension, before and after. The input [a, b] padded by (1, 2) becomes [p, a,
  // b, p, p].
  std::vector<int64_t> padding(inputs[1]->elements.begin(), inputs[1]->elements.end());
  if (padding.size() != 2 * in.shape.size())
    return fail("a pad of another rank");
  double padValue = 0;
  if (inputs.size() > 2) {
    if (inputs[2]->elements.empty())
      return fail("a pad constant without values");
    padValue = inputs[2]->elements[0];
  }
  out.shape = in.shape;
  for (size_t d = 0; d < in.shape.size(); ++d) {
    out.shape[d] += padding[2 * d] + padding[2 * d + 1];
    if (padding[2 * d] < 0 || padding[2 * d + 1] < 0)
      return fail("a negative padding");
  }
  (void)op;
  // Elements are appended, so the output must arrive empty, as evaluate() passes it.
  for (int64_t linear = 0; linear < out.getNumElements(); ++linear) {
    std::vector<int64_t> index = unflatten(linear, out.shape);
    bool inside = true;
    for (size_t d = 0; d < index.size(); ++d) {
      // Moves the output index into input coordinates. With 1 before, output position 0 becomes -1
      // and takes the pad value; the input is read only when every coordinate is inside.
      index[d] -= padding[2 * d];
      inside = inside && index[d] >= 0 && index[d] < in.shape[d];
    }
    out.elements.push_back(inside ? in.elements[size_t(flatten(index, in.shape))] : padValue);
  }
  return success();
}

/// conv2d, depthwise_conv2d and transpose_conv2d over [N, H, W, C]: every
/// product (input − input zero point) · (weight − weight zero point) is
/// added to an accumulator of the accumulator type (rounded or wrapped to
/// it after every step), padding contributes nothing, and the bias (one
/// value per output channel, or one for all) is added to the accumulator
/// converted to the result type.
LogicalResult Evaluator::evaluateConvolution(Operation *op, std::vector<const TensorValue *> inputs,
                                             TensorValue &out) {
  StringRef name = op->getName().getStringRef();
  DictionaryAttr attrs = op->getAttrDictionary();
  auto array = [&](StringRef attrName) {
    auto a = ruda::dyn_cast_if_present<DenseI64ArrayAttr>(attrs.get(attrName));
    return a ? std::vector<int64_t>(a.asArrayRef().begin(), a.asArrayRef().end())
             : std::vector<int64_t>();
  };
  const TensorValue &in = *inputs[0], &weight = *inputs[1], &bias = *inputs[2];
  // The operands are input, weight, bias, input zero point and weight zero point, in this order.
  FailureOr<double> inputZp = scalarOperand(op->getOperand(3));
  FailureOr<double> weightZp = scalarOperand(op->getOperand(4));
  if (failed(inputZp) || failed(weightZp))
    return failure();
  auto accAttr = ruda::dyn_cast_if_present<TypeAttr>(attrs.get("acc_type"));
  if (!accAttr)
    return fail("a convolution without an accumulator type");
  Type accType = accAttr.getValue();
  Type resultType = elementTypeOf(op->getResult(0));
  std::vector<int64_t> stride = array("stride");
  if (in.shape.size() != 4 || weight.shape.size() != 4 || stride.size() != 2)
    return fail("a convolution of an unexpected shape or attributes");
  int64_t n = in.shape[0], ih = in.shape[1], iw = in.shape[2], ic = in.shape[3];
  bool transposed = name == "tosa.transpose_conv2d";
  bool depthwise = name == "tosa.depthwise_conv2d";
  // The weight's layout: [OC, KH, KW, IC], depthwise [KH, KW, C, M].
  int64_t kh = depthwise ? weight.shape[0] : weight.shape[1];
  int64_t kw = depthwise ? weight.shape[1] : weight.shape[2];
  int64_t wc = depthwise ? weight.shape[2] : weight.shape[3];
  int64_t multiplier = depthwise ? weight.shape[3] : 1;
  // A depthwise convolution yields M outputs for each input channel: 3 channels with M = 2 give 6.
  int64_t oc = depthwise ? ic * multiplier : weight.shape[0];
  if (wc != ic)
    return fail("a convolution whose weight has other input channels");
  // A transposed convolution pads its output rather than its input and is evaluated without
  // dilation.
  std::vector<int64_t> pad = transposed ? array("out_pad") : array("pad");
  std::vector<int64_t> dilation = transposed ? std::vector<int64_t>{1, 1} : array("dilation");
  if (pad.size() != 4 || dilation.size() != 2)
    return fail("a convolution of an unexpected shape or attributes");
  int64_t oh, ow;
  if (transposed) {
    // The last input row lands at (ih - 1) * stride and spreads over the kernel: 2 rows, stride 2,
    // kernel 3 and no padding give 2 + 3 = 5.
    oh = (ih - 1) * stride[0] + pad[0] + pad[1] + kh;
    ow = (iw - 1) * stride[1] + pad[2] + pad[3] + kw;
  } else {
    // A dilated kernel spans (kh - 1) * dilation + 1 rows. Height 5, padding 1 and 1, kernel 3,
    // dilation 1 and stride 2 give (4 + 2 - 2) / 2 + 1 = 3.
    oh = (ih - 1 + pad[0] + pad[1] - (kh - 1) * dilation[0]) / stride[0] + 1;
    ow = (iw - 1 + pad[2] + pad[3] - (kw - 1) * dilation[1]) / stride[1] + 1;
  }
  if (oh < 1 || ow < 1)
    return fail("a convolution without output");
  if (bias.elements.size() != 1 && int64_t(bias.elements.size()) != oc)
    return fail("a bias of another channel count");
  out.shape = {n, oh, ow, oc};
  std::vector<double> acc(size_t(out.getNumElements()), 0);
  // Subtracts the zero point on each read, so an input equal to it contributes nothing.
  auto inputAt = [&](int64_t b, int64_t y, int64_t x, int64_t c) {
    return in.elements[size_t(((b * ih + y) * iw + x) * ic + c)] - *inputZp;
  };
  auto accumulate = [&](int64_t b, int64_t y, int64_t x, int64_t c, double product) {
    double &a = acc[size_t(((b * oh + y) * ow + x) * oc + c)];
    // Rounding after every addition makes a float result depend on the order of additions, so
    // reordering the loops below can change the last bits.
    a = roundTo(a + product, accType);
  };
  for (int64_t b = 0; b < n; ++b)
    for (int64_t o = 0; o < oc; ++o)
      for (int64_t ky = 0; ky < kh; ++ky)
        for (int64_t kx = 0; kx < kw; ++kx) {
          if (transposed) {
            for (int64_t c = 0; c < ic; ++c) {
              double w = weight.elements[size_t(((o * kh + ky) * kw + kx) * ic + c)] - *weightZp;
              for (int64_t y = 0; y < ih; ++y)
                for (int64_t x = 0; x < iw; ++x) {
                  // Here an input element is spread over the output: with stride 2 and no padding,
                  // input row 1 starts at output row 2. Overlapping products add up, and positions
                  // that a negative padding moves off the output are dropped.
                  int64_t oy = y * stride[0] + pad[0] + ky, ox = x * stride[1] + pad[2] + kx;
                  if (oy >= 0 && oy < oh && ox >= 0 && ox < ow)
                    accumulate(b, oy, ox, o, roundTo(inputAt(b, y, x, c) * w, accType));
                }
            }
            continue;
          }
          for (int64_t y = 0; y < oh; ++y)
            for (int64_t x = 0; x < ow; ++x) {
              // The reverse direction: for an output position, the input position under this
              // kernel element. With padding 1 the first one is at -1 and is skipped below,
              // without any zero point entering the sum.
              int64_t iy = y * stride[0] + ky * dilation[0] - pad[0];
              int64_t ix = x * stride[1] + kx * dilation[1] - pad[2];
              if (iy < 0 || iy >= ih || ix < 0 || ix >= iw)
                continue;
              if (depthwise) {
                // Output channels are grouped by input channel: with a multiplier of 2, channel 5
                // is input channel 2, second multiple.
                int64_t c = o / multiplier, m = o % multiplier;
                double w =
                    weight.elements[size_t(((ky * kw + kx) * ic + c) * multiplier + m)] - *weightZp;
                accumulate(b, y, x, o, roundTo(inputAt(b, iy, ix, c) * w, accType));
              } else {
                for (int64_t c = 0; c < ic; ++c) {
                  double w =
                      weight.elements[size_t(((o * kh + ky) * kw + kx) * ic + c)] - *weightZp;
                  accumulate(b, y, x, o, roundTo(inputAt(b, iy, ix, c) * w, accType));
                }
              }
            }
        }
  out.elements.resize(acc.size());
  for (size_t i = 0; i < acc.size(); ++i) {
    // Channels are the last dimension, so the position modulo the channel count is the output
    // channel. A single bias value serves all of them.
    double biasValue = bias.elements[bias.elements.size() == 1 ? 0 : i % size_t(oc)];
    // Converted to the result type before the bias is added, then rounded again, since the sum may
    // leave that type.
    out.elements[i] = roundTo(roundTo(acc[i], resultType) + biasValue, resultType);
  }
  return success();
}

// Collects the operands, dispatches on the operation and stores the result. A new operation needs
// a branch here; one without a branch ends in the error at the bottom.
LogicalResult Evaluator::evaluate(Operation *op) {
  StringRef name = op->getName().getStringRef();
  std::vector<const TensorValue *> inputs;
  for (Value operand : op->getOperands()) {
    const TensorValue *v = lookup(operand);
    if (!v)
      return failure();
    inputs.push_back(v);
  }
  if (op->getNumResults() != 1)
    return fail("an operation with other than one result: " + name.str());
  TensorValue out;
  Value result = op->getResult(0);
  DictionaryAttr attrs = op->getAttrDictionary();
  // Shape operands are ordinary tensors whose elements are the sizes, so they are read from the
  // values and not from the type.
  auto shapeOf = [](const TensorValue &v) {
    return std::vector<int64_t>(v.elements.begin(), v.elements.end());
  };

  if (auto constOp = ruda::dyn_cast<ConstOp>(op)) {
    if (failed(evaluateConst(constOp.getValues(), out)))
      return failure();
  } else if (auto constShape = ruda::dyn_cast<ConstShapeOp>(op)) {
    if (failed(evaluateConst(ElementsAttr(constShape.getValues()), out)))
      return failure();
  } else if (name == "tosa.identity") {
    out = *inputs[0];
  } else if (name == "tosa.cast") {
    if (failed(evaluateCast(op, *inputs[0], out)))
      return failure();
  } else if (auto clamp = ruda::dyn_cast<ClampOp>(op)) {
    if (failed(evaluateClamp(clamp, *inputs[0], out)))
      return failure();
  } else if (name == "tosa.select" || name == "tosa.add" || name == "tosa.sub" ||
             name == "tosa.mul" || name == "tosa.maximum" || name == "tosa.minimum" ||
             name == "tosa.equal") {
    if (failed(evaluateBroadcast(op, inputs, out)))
      return failure();
  } else if (name == "tosa.reshape") {
    out.elements = inputs[0]->elements;
    out.shape = shapeOf(*inputs[1]);
    // The product of the given sizes, with -1 left out: 12 elements reshaped to [3, -1] give 12 /
    // 3 = 4. If the division is not exact, as with 10 elements, the count check below fails.
    int64_t known = 1;
    for (int64_t s : out.shape)
      known *= s == -1 ? 1 : s;
    for (int64_t &s : out.shape)
      if (s == -1)
        s = known ? inputs[0]->getNumElements() / known : 0;
    if (out.getNumElements() != inputs[0]->getNumElements())
      return fail("a reshape that changes the element count");
  } else if (name == "tosa.reverse" || name == "tosa.transpose") {
    const TensorValue &in = *inputs[0];
    // Both operations share the copy loop: a reverse keeps the identity permutation, and a
    // transpose keeps axis at -1, which switches the mirroring off.
    std::vector<int64_t> perms(in.shape.size());
    for (size_t i = 0; i < perms.size(); ++i)
      perms[i] = int64_t(i);
    int64_t axis = -1;
    if (name == "tosa.transpose") {
      auto p = ruda::cast<DenseI32ArrayAttr>(attrs.get("perms")).asArrayRef();
      if (p.size() != perms.size())
        return fail("a transpose of another rank");
      perms.assign(p.begin(), p.end());
    } else {
      axis = ruda::cast<IntegerAttr>(attrs.get("axis")).getInt();
    }
    out.shape.resize(in.shape.size());
    // Output dimension i is input dimension perms[i]: [2, 3, 4] with [2, 0, 1] becomes [4, 2, 3].
    // The index is mapped back the same way below.
    for (size_t i = 0; i < perms.size(); ++i)
      out.shape[i] = in.shape[size_t(perms[i])];
    out.elements.resize(in.elements.size());
    for (int64_t linear = 0; linear < out.getNumElements(); ++linear) {
      std::vector<int64_t> index = unflatten(linear, out.shape);
      std::vector<int64_t> from(index.size());
      for (size_t i = 0; i < perms.size(); ++i)
        from[size_t(perms[i])] = index[i];
      // Mirrors the coordinate: on an axis of size 4, output index 0 reads input index 3.
      if (axis >= 0)
        from[size_t(axis)] = in.shape[size_t(axis)] - 1 - from[size_t(axis)];
      out.elements[size_t(linear)] = in.elements[size_t(flatten(from, in.shape))];
    }
  } else if (name == "tosa.slice") {
    const TensorValue &in = *inputs[0];
    std::vector<int64_t> start = shapeOf(*inputs[1]), size = shapeOf(*inputs[2]);
    if (start.size() != in.shape.size() || size.size() != in.shape.size())
      return fail("a slice of another rank");
    // Checked up front, so the loop below can add the start to an index without leaving the input.
    for (size_t i = 0; i < start.size(); ++i)
      if (start[i] < 0 || size[i] < 0 || start[i] + size[i] > in.shape[i])
        return fail("a slice outside its input");
    out.shape = size;
    for (int64_t linear = 0; linear < out.getNumElements(); ++linear) {
      std::vector<int64_t> index = unflatten(linear, out.shape);
      for (size_t i = 0; i < index.size(); ++i)
        index[i] += start[i];
      out.elements.push_back(in.elements[size_t(flatten(index, in.shape))]);
    }
  } else if (name == "tosa.concat") {
    int64_t axis = ruda::cast<IntegerAttr>(attrs.get("axis")).getInt();
    out.shape = inputs[0]->shape;
    if (axis < 0 || size_t(axis) >= out.shape.size())
      return fail("a concat axis out of range");
    // Reset to 0 so that the sum over the inputs includes the first one once.
    out.shape[size_t(axis)] = 0;
    for (const TensorValue *in : inputs)
      out.shape[size_t(axis)] += in->shape[size_t(axis)];
    for (int64_t linear = 0; linear < out.getNumElements(); ++linear) {
      std::vector<int64_t> index = unflatten(linear, out.shape);
      // Finds the input that holds this position by subtracting the sizes passed so far. With
      // sizes 2 and 3, index 3 is not in the first input and becomes index 1 of the second.
      for (const TensorValue *in : inputs) {
        if (index[size_t(axis)] < in->shape[size_t(axis)]) {
          out.elements.push_back(in->elements[size_t(flatten(index, in->shape))]);
          break;
        }
        index[size_t(axis)] -= in->shape[size_t(axis)];
      }
    }
  } else if (name == "tosa.logical_not") {
    out.shape = inputs[0]->shape;
    for (double x : inputs[0]->elements)
      out.elements.push_back(x != 0 ? 0 : 1);
  } else if (name == "tosa.gather" || name == "tosa.scatter") {
    if (failed(evaluateGatherScatter(name == "tosa.scatter", inputs, out)))
      return failure();
  } else if (name.starts_with("tosa.reduce_")) {
    if (failed(evaluateReduce(op, *inputs[0], out)))
      return failure();
  } else if (name == "tosa.reciprocal") {
    Type elementType = elementTypeOf(result);
    out.shape = inputs[0]->shape;
    // Computed in double and then rounded to the element type; an input of 0 gives an infinity
    // under IEEE arithmetic.
    for (double x : inputs[0]->elements)
      out.elements.push_back(roundTo(1.0 / x, elementType));
  } else if (name == "tosa.pad") {
    if (failed(evaluatePad(op, inputs, out)))
      return failure();
  } else if (name == "tosa.conv2d" || name == "tosa.depthwise_conv2d" ||
             name == "tosa.transpose_conv2d") {
    if (failed(evaluateConvolution(op, inputs, out)))
      return failure();
  } else if (name == "tosa.max_pool2d" || name == "tosa.avg_pool2d") {
    if (failed(evaluatePool(op, *inputs[0], name == "tosa.max_pool2d", out)))
      return failure();
  } else {
    return fail(std::string("the evaluator does not know '").append(name.str()).append("'"));
  }
  (void)result;
  // Stored last, because the insertion may move the map entries that the input pointers refer to.
  values[result] = std::move(out);
  return success();
}

}  // namespace

ruda::FailureOr<std::vector<TensorValue>> kova::testing::evaluate(
    func::FuncOp function, const std::vector<TensorValue> &arguments, std::string &error) {
  // Tested before front(), which needs a block to return.
  if (function.isDeclaration()) {
    error = "a function without a body";
    return failure();
  }
  // Only this block is run, so the function has to return from it.
  Block &entry = function.front();
  if (entry.getNumArguments() != arguments.size()) {
    error = "the argument count does not match the function";
    return failure();
  }
  Evaluator evaluator(error);
  for (unsigned i = 0; i < entry.getNumArguments(); ++i)
    (void)evaluator.bind(entry.getArgument(i), arguments[i]);
  std::vector<TensorValue> results;
  if (failed(evaluator.run(entry, results)))
    return failure();
  return results;
}

// The same count, seed and range give the same values on each call. The range includes both ends
// and needs lo <= hi.
std::vector<double> kova::testing::sampleValues(int64_t count, unsigned seed, double lo, double hi,
                                                bool integers) {
  std::vector<double> values;
  uint64_t state = 0x9E3779B97F4A7C15ull ^ (uint64_t(seed) * 0xBF58476D1CE4E5B9ull);
  // Integers from -8 to 8 give 17 choices. Floats move in steps of 1/8, which gives 129 choices
  // for that range, all exact in binary.
  int64_t steps = integers ? int64_t(hi - lo) + 1 : int64_t((hi - lo) * 8) + 1;
  for (int64_t i = 0; i < count; ++i) {
    // A 64-bit linear congruential step; the high bits pick the value.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    int64_t pick = int64_t((state >> 33) % uint64_t(steps));
    values.push_back(integers ? lo + double(pick) : lo + double(pick) / 8.0);
  }
  return values;
}

ruda::FailureOr<std::vector<TensorValue>> kova::testing::sampleArguments(func::FuncOp function,
                                                                         unsigned seed) {
  std::vector<TensorValue> arguments;
  // The values need a fixed element count, so an argument that is not a ranked tensor of static
  // shape fails the whole call.
  for (BlockArgument argument : function.getArguments()) {
    auto type = ruda::dyn_cast<RankedTensorType>(argument.getType());
    if (!type || !type.hasStaticShape())
      return failure();
    TensorValue value;
    value.shape.assign(type.getShape().begin(), type.getShape().end());
    Type elementType = type.getElementType();
    bool integers = ruda::isa<IntegerType>(elementType);
    // Small magnitudes by default; i1 is narrowed to 0 and 1, and unsigned types start at 0.
    double lo = -8, hi = 8;
    if (integers && elementType.isInteger(1)) {
      lo = 0;
      hi = 1;
    } else if (integers && elementType.isUnsignedInteger()) {
      lo = 0;
    }
    // The seed advances with each argument, so two arguments of the same type get different
    // sequences.
    value.elements = sampleValues(value.getNumElements(), seed++, lo, hi, integers);
    arguments.push_back(std::move(value));
  }
  return arguments;
}

// Prints the shape and then the elements in row-major order: [2] {1, 2.5}.
std::string kova::testing::toString(const TensorValue &value) {
  std::string text = "[";
  for (size_t i = 0; i < value.shape.size(); ++i) {
    if (i)
      text += ", ";
    text += std::to_string(value.shape[i]);
  }
  text += "] {";
  for (size_t i = 0; i < value.elements.size(); ++i) {
    char buffer[32];
    // Six significant digits, so values that differ beyond them print alike.
    std::snprintf(buffer, sizeof(buffer), "%g", value.elements[i]);
    if (i)
      text += ", ";
    text += buffer;
  }
  return text + "}";
}
