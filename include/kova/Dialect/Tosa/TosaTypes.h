// The TOSA dialect's types: `!tosa.shape<N>`, a shape value of N dimension
// sizes (a list of integers, not a tensor, so not a ShapedType), and
// `!tosa.mxint8`, the 8-bit integer element of the MX block-scaled formats.
#ifndef KOVA_DIALECT_TOSA_TOSATYPES_H
#define KOVA_DIALECT_TOSA_TOSATYPES_H

#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Types.h"

namespace kova::tosa {

namespace detail {
struct ShapeTypeStorage : public TypeStorage {
  using KeyTy = unsigned;
  explicit ShapeTypeStorage(unsigned rank) : rank(rank) {}
  bool operator==(const KeyTy &key) const { return rank == key; }
  static ShapeTypeStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<ShapeTypeStorage>()) ShapeTypeStorage(key);
  }
  unsigned rank;
};
}  // namespace detail

/// `!tosa.shape<rank>`: a list of `rank` dimension sizes.
class KOVA_EXPORT shapeType : public Type::TypeBase<shapeType, Type, detail::ShapeTypeStorage> {
public:
  using Base::Base;
  static constexpr ruda::StringRef name = "tosa.shape";
  static shapeType get(KovaContext *context, unsigned rank) { return Base::get(context, rank); }
  unsigned getRank() const { return getImpl()->rank; }
};

/// `!tosa.mxint8`.
class KOVA_EXPORT mxint8Type : public Type::TypeBase<mxint8Type, Type, TypeStorage> {
public:
  using Base::Base;
  static constexpr ruda::StringRef name = "tosa.mxint8";
  static mxint8Type get(KovaContext *context) { return Base::get(context); }
};

/// The width of an element type as the TOSA tables see it: integers their
/// width, f16/bf16 16, f32 32, f64 64, the fp8 formats 8, the fp6 formats 6,
/// f4E2M1FN 4, mxint8 8; 0 for any other type.
KOVA_EXPORT unsigned getBitWidth(Type type);

}  // namespace kova::tosa

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::shapeType)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::mxint8Type)

#endif  // KOVA_DIALECT_TOSA_TOSATYPES_H
