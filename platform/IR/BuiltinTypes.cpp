// The builtin types: construction, the common predicates of Type, and the
// FloatType and ShapedType interface methods.
#include "KovaContextImpl.h"

#include "kova/IR/BuiltinTypes.h"
#include "ruda/APFloat.h"

#include <algorithm>

namespace kova {

//===----------------------------------------------------------------------===//
// Type predicates
//===----------------------------------------------------------------------===//

bool Type::isIndex() const {
  return ruda::isa<IndexType>(*this);
}
bool Type::isBF16() const {
  return ruda::isa<BFloat16Type>(*this);
}
bool Type::isF16() const {
  return ruda::isa<Float16Type>(*this);
}
bool Type::isF32() const {
  return ruda::isa<Float32Type>(*this);
}
bool Type::isF64() const {
  return ruda::isa<Float64Type>(*this);
}
bool Type::isFloat8E4M3FN() const {
  return ruda::isa<Float8E4M3FNType>(*this);
}
bool Type::isFloat8E5M2() const {
  return ruda::isa<Float8E5M2Type>(*this);
}

bool Type::isInteger() const {
  return ruda::isa<IntegerType>(*this);
}
// Ignores signedness: i32, si32 and ui32 all satisfy isInteger(32). The signless, signed and
// unsigned variants below narrow that to one kind.
bool Type::isInteger(unsigned width) const {
  // A non-integer type gives a null intTy, and testing it before && keeps getWidth from being
  // called on it.
  auto intTy = ruda::dyn_cast<IntegerType>(*this);
  return intTy && intTy.getWidth() == width;
}
bool Type::isSignlessInteger() const {
  auto intTy = ruda::dyn_cast<IntegerType>(*this);
  return intTy && intTy.isSignless();
}
bool Type::isSignlessInteger(unsigned width) const {
  auto intTy = ruda::dyn_cast<IntegerType>(*this);
  return intTy && intTy.isSignless() && intTy.getWidth() == width;
}
bool Type::isSignedInteger() const {
  auto intTy = ruda::dyn_cast<IntegerType>(*this);
  return intTy && intTy.isSigned();
}
bool Type::isSignedInteger(unsigned width) const {
  auto intTy = ruda::dyn_cast<IntegerType>(*this);
  return intTy && intTy.isSigned() && intTy.getWidth() == width;
}
bool Type::isUnsignedInteger() const {
  auto intTy = ruda::dyn_cast<IntegerType>(*this);
  return intTy && intTy.isUnsigned();
}
bool Type::isUnsignedInteger(unsigned width) const {
  auto intTy = ruda::dyn_cast<IntegerType>(*this);
  return intTy && intTy.isUnsigned() && intTy.getWidth() == width;
}
bool Type::isIntOrIndex() const {
  return isInteger() || isIndex();
}
// Looks at the type itself, not inside it, so a tensor or vector of f32 gives false.
bool Type::isIntOrFloat() const {
  return isInteger() || ruda::isa<FloatType>(*this);
}
bool Type::isIntOrIndexOrFloat() const {
  return isIntOrFloat() || isIndex();
}
bool Type::isSignlessIntOrIndex() const {
  return isSignlessInteger() || isIndex();
}
bool Type::isSignlessIntOrFloat() const {
  return isSignlessInteger() || ruda::isa<FloatType>(*this);
}
bool Type::isSignlessIntOrIndexOrFloat() const {
  return isSignlessIntOrFloat() || isIndex();
}

unsigned Type::getIntOrFloatBitWidth() const {
  // Index falls through to 0 here, unlike in DenseElementsAttr::getElementBitWidth, which gives it
  // a storage width. A shaped type also gives 0; its element type is not looked at.
  if (auto intTy = ruda::dyn_cast<IntegerType>(*this))
    return intTy.getWidth();
  if (auto floatTy = ruda::dyn_cast<FloatType>(*this))
    return floatTy.getWidth();
  return 0;
}

//===----------------------------------------------------------------------===//
// Integer, index, none
//===----------------------------------------------------------------------===//

IntegerType IntegerType::get(KovaContext *context, unsigned width, SignednessSemantics signedness) {
  // Signless widths 1, 8, 16, 32 and 64 are answered from fields of the context. Signed and
  // unsigned types, and other widths such as i24, go to Base::get. So does a listed width whose
  // field is still null, which is why each case tests the field before returning it.
  if (signedness == Signless) {
    KovaContextImpl &impl = context->getImpl();
    switch (width) {
      case 1:
        if (impl.int1Ty)
          return impl.int1Ty;
        break;
      case 8:
        if (impl.int8Ty)
          return impl.int8Ty;
        break;
      case 16:
        if (impl.int16Ty)
          return impl.int16Ty;
        break;
      case 32:
        if (impl.int32Ty)
          return impl.int32Ty;
        break;
      case 64:
        if (impl.int64Ty)
          return impl.int64Ty;
        break;
      default:
        break;
    }
  }
  return Base::get(context, width, static_cast<unsigned>(signedness));
}

// Bounds the width from above only: kMaxWidth itself passes, and so does 0. Signedness is not
// examined.
LogicalResult IntegerType::verifyInvariants(ruda::function_ref<InFlightDiagnostic()> emitError,
                                            unsigned width, SignednessSemantics signedness) {
  if (width > kMaxWidth)
    return emitError() << "integer bitwidth is limited to " << kMaxWidth << " bits";
  return success();
}

// The cached instance is used once the context has set it; before that, Base::get supplies the
// type. NoneType and the float types follow the same pattern.
IndexType IndexType::get(KovaContext *context) {
  KovaContextImpl &impl = context->getImpl();
  return impl.indexTy ? impl.indexTy : Base::get(context);
}

NoneType NoneType::get(KovaContext *context) {
  KovaContextImpl &impl = context->getImpl();
  return impl.noneTy ? impl.noneTy : Base::get(context);
}

//===----------------------------------------------------------------------===//
// Float types
//===----------------------------------------------------------------------===//

#define KOVA_FLOAT_TYPE_IMPL(CLASS, FIELD, SEMANTICS)               \
  CLASS CLASS::get(KovaContext *context) {                          \
    KovaContextImpl &impl = context->getImpl();                     \
    return impl.FIELD ? impl.FIELD : Base::get(context);            \
  }                                                                 \
  const ruda::fltSemantics &CLASS::getFloatSemantics() const {      \
    return ruda::APFloat::SEMANTICS();                              \
  }                                                                 \
  unsigned CLASS::getWidth() const {                                \
    return ruda::APFloat::semanticsSizeInBits(getFloatSemantics()); \
  }
// Each line defines get, getFloatSemantics and getWidth for one class. The second argument must be
// a field of KovaContextImpl and the third a static function of ruda::APFloat. The width is
// computed from the semantics, so no bit count is written by hand: IEEEhalf gives 16 and
// Float6E2M3FN gives 6.
KOVA_FLOAT_TYPE_IMPL(BFloat16Type, bf16Ty, BFloat)
KOVA_FLOAT_TYPE_IMPL(Float16Type, f16Ty, IEEEhalf)
KOVA_FLOAT_TYPE_IMPL(Float32Type, f32Ty, IEEEsingle)
KOVA_FLOAT_TYPE_IMPL(Float64Type, f64Ty, IEEEdouble)
KOVA_FLOAT_TYPE_IMPL(Float8E4M3FNType, f8E4M3FNTy, Float8E4M3FN)
KOVA_FLOAT_TYPE_IMPL(Float8E5M2Type, f8E5M2Ty, Float8E5M2)
KOVA_FLOAT_TYPE_IMPL(Float6E2M3FNType, f6E2M3FNTy, Float6E2M3FN)
KOVA_FLOAT_TYPE_IMPL(Float6E3M2FNType, f6E3M2FNTy, Float6E3M2FN)
KOVA_FLOAT_TYPE_IMPL(Float4E2M1FNType, f4E2M1FNTy, Float4E2M1FN)
KOVA_FLOAT_TYPE_IMPL(Float8E8M0FNUType, f8E8M0FNUTy, Float8E8M0FNU)
#undef KOVA_FLOAT_TYPE_IMPL

unsigned FloatType::getWidth() const {
  return ruda::APFloat::semanticsSizeInBits(getFloatSemantics());
}
// Counts the implicit leading bit as well as the stored fraction: 24 for f32, 11 for f16 and 53
// for f64.
unsigned FloatType::getFPMantissaWidth() const {
  return ruda::APFloat::semanticsPrecision(getFloatSemantics());
}

//===----------------------------------------------------------------------===//
// ShapedType
//===----------------------------------------------------------------------===//

int64_t ShapedType::getNumElements(ArrayRef<int64_t> shape) {
  // Starting at 1 makes a rank-0 shape count as one element. {2, 3, 4} gives 24 and {4, 0} gives
  // 0.
  int64_t num = 1;
  for (int64_t dim : shape) {
    if (dim < 0)
      return -1;
    // Overflow of int64_t gives -1, the same answer as a negative extent, so callers must test for
    // a negative count before using it in arithmetic.
    if (__builtin_mul_overflow(num, dim, &num))
      return -1;
  }
  return num;
}

bool ShapedType::isDynamicShape(ArrayRef<int64_t> shape) {
  return std::any_of(shape.begin(), shape.end(), [](int64_t d) { return isDynamic(d); });
}

int64_t ShapedType::getNumDynamicDims() const {
  ArrayRef<int64_t> shape = getShape();
  return std::count_if(shape.begin(), shape.end(), [](int64_t d) { return isDynamic(d); });
}

//===----------------------------------------------------------------------===//
// Complex, vector, tensors
//===----------------------------------------------------------------------===//

ComplexType ComplexType::get(Type elementType) {
  // The context is taken from the element type, as in the vector and tensor get methods below.
  return Base::get(elementType.getContext(), elementType);
}

VectorType VectorType::get(ArrayRef<int64_t> shape, Type elementType) {
  // The typed null stands where RankedTensorType::get passes its encoding; a vector has none.
  return Base::get(elementType.getContext(), shape, elementType,
                   static_cast<const void *>(nullptr));
}

VectorType VectorType::cloneWith(std::optional<ArrayRef<int64_t>> shape, Type elementType) const {
  // No shape means keep the current one; the element type is replaced in either case.
  return get(shape ? *shape : getShape(), elementType);
}

bool TensorType::classof(Type type) {
  return type && ruda::isa<RankedTensorType, UnrankedTensorType>(type);
}

TensorType TensorType::cloneWith(std::optional<ArrayRef<int64_t>> shape, Type elementType) const {
  // classof admits just these two kinds, so a tensor that is not ranked must be unranked, and the
  // cast below holds.
  if (auto ranked = ruda::dyn_cast<RankedTensorType>(Type(*this)))
    return ranked.cloneWith(shape, elementType);
  return ruda::cast<UnrankedTensorType>(Type(*this)).cloneWith(shape, elementType);
}

bool TensorType::isValidElementType(Type type) {
  // Tensors cannot nest, and none and function types are refused; other types, vectors and complex
  // included, pass.
  return type && !ruda::isa<NoneType, FunctionType, RankedTensorType, UnrankedTensorType>(type);
}

RankedTensorType RankedTensorType::get(ArrayRef<int64_t> shape, Type elementType,
                                       Attribute encoding) {
  return Base::get(elementType.getContext(), shape, elementType, encoding.getAsOpaquePointer());
}

TensorType RankedTensorType::cloneWith(std::optional<ArrayRef<int64_t>> shape,
                                       Type elementType) const {
  // The encoding is carried over even when the shape changes.
  return TensorType(RankedTensorType::get(shape ? *shape : getShape(), elementType, getEncoding()));
}

UnrankedTensorType UnrankedTensorType::get(Type elementType) {
  return Base::get(elementType.getContext(), elementType);
}

TensorType UnrankedTensorType::cloneWith(std::optional<ArrayRef<int64_t>> shape,
                                         Type elementType) const {
  // Supplying a shape makes the result ranked; without one it stays unranked. The TensorType
  // return type covers both.
  if (shape)
    return TensorType(RankedTensorType::get(*shape, elementType));
  return TensorType(UnrankedTensorType::get(elementType));
}

//===----------------------------------------------------------------------===//
// Function type
//===----------------------------------------------------------------------===//

detail::FunctionTypeStorage *detail::FunctionTypeStorage::construct(
    StorageUniquer::StorageAllocator &a, const KeyTy &key) {
  // Inputs and results share one array, inputs first, and the input count marks the boundary. With
  // two inputs and one result, total is 3 and the result is copied to types + 2.
  size_t total = key.first.size() + key.second.size();
  Type *types = nullptr;
  // With neither inputs nor results nothing is allocated, and the storage holds an empty range
  // with a null pointer.
  if (total) {
    types = static_cast<Type *>(a.allocate(sizeof(Type) * total, alignof(Type)));
    std::copy(key.first.begin(), key.first.end(), types);
    std::copy(key.second.begin(), key.second.end(), types + key.first.size());
  }
  return new (a.allocate<FunctionTypeStorage>())
      FunctionTypeStorage(unsigned(key.first.size()), ArrayRef<Type>(types, total));
}

FunctionType FunctionType::get(KovaContext *context, TypeRange inputs, TypeRange results) {
  // Base::get is given contiguous arrays, so both ranges are flattened into local vectors. These
  // die on return; construct copies the types into the allocator's memory, so the stored type does
  // not point at them.
  ruda::SmallVector<Type, 8> in(inputs.begin(), inputs.end());
  ruda::SmallVector<Type, 4> out(results.begin(), results.end());
  return Base::get(context, ArrayRef<Type>(in), ArrayRef<Type>(out));
}

}  // namespace kova
