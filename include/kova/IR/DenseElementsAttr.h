// Tensor constants: the ElementsAttr interface and its two implementations,
// DenseElementsAttr (the data uniqued in the context) and
// DenseResourceElementsAttr (a handle to a blob of the resource manager).
//
// DenseElementsAttr storage rules: raw little-endian data; i1 one byte per
// element; other integer and float types ceil(width / 8) bytes per element
// (i4 and the f4/f6/f8 formats one byte, i48 six); index eight bytes. A
// splat stores one element, and every constructor that sees all elements
// equal makes a splat. Only integer, index and float element types are
// supported; construction with another element type or with a buffer of the
// wrong size gives a null attribute.
//
// Included from BuiltinAttributes.h; include that header instead.
#ifndef KOVA_IR_DENSEELEMENTSATTR_H
#define KOVA_IR_DENSEELEMENTSATTR_H

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/DialectResourceBlobManager.h"
#include "kova/IR/ValueRange.h"

#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

namespace kova {

class DenseElementsAttr;

namespace detail {

/// Where and how the elements of a dense attribute are read.
struct DenseElementReader {
  const char *data = nullptr;
  Type elementType;
  const ruda::fltSemantics *semantics = nullptr;  // float element types only
  uint32_t bytesPerElement = 0;
  uint32_t bitWidth = 0;
  bool splat = false;
  bool signExtend = false;  // signless and signed integers, index
  bool isFloat = false;

  const char *elementAt(ptrdiff_t index) const {
    return splat ? data : data + index * ptrdiff_t(bytesPerElement);
  }
  uint64_t readBits(ptrdiff_t index) const {
    uint64_t value = 0;
    std::memcpy(&value, elementAt(index), bytesPerElement < 8 ? bytesPerElement : 8);
    if (bitWidth < 64)
      value &= (uint64_t(1) << bitWidth) - 1;
    return value;
  }
  int64_t readSigned(ptrdiff_t index) const {
    uint64_t value = readBits(index);
    if (bitWidth > 0 && bitWidth < 64 && (value >> (bitWidth - 1)) & 1)
      value |= ~((uint64_t(1) << bitWidth) - 1);
    return static_cast<int64_t>(value);
  }
  int64_t readInteger(ptrdiff_t index) const {
    return signExtend ? readSigned(index) : static_cast<int64_t>(readBits(index));
  }
  ruda::APFloat readFloat(ptrdiff_t index) const {
    return ruda::APFloat(*semantics, ruda::APInt(bitWidth, readBits(index)));
  }
};

/// Reads element `index` as a T (see DenseElementsAttr::getValues).
template <typename T>
T readDenseElement(const DenseElementReader &reader, ptrdiff_t index);

template <>
inline bool readDenseElement<bool>(const DenseElementReader &reader, ptrdiff_t index) {
  return reader.readBits(index) != 0;
}
template <>
inline ruda::APInt readDenseElement<ruda::APInt>(const DenseElementReader &reader,
                                                 ptrdiff_t index) {
  return ruda::APInt(reader.bitWidth, reader.readBits(index));
}
template <>
inline ruda::APFloat readDenseElement<ruda::APFloat>(const DenseElementReader &reader,
                                                     ptrdiff_t index) {
  return reader.readFloat(index);
}
template <>
KOVA_EXPORT Attribute readDenseElement<Attribute>(const DenseElementReader &reader,
                                                  ptrdiff_t index);

template <typename T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) inline T
    readArithmeticElement(const DenseElementReader &reader, ptrdiff_t index) {
  if (reader.isFloat) {
    if constexpr (std::is_same_v<T, float>) {
      if (reader.bitWidth == 32 && reader.bytesPerElement == 4 &&
          reader.semantics == &ruda::APFloat::IEEEsingle()) {
        float f;
        std::memcpy(&f, reader.elementAt(index), 4);
        return f;
      }
    }
    if constexpr (std::is_same_v<T, double>) {
      if (reader.bitWidth == 64 && reader.semantics == &ruda::APFloat::IEEEdouble()) {
        double d;
        std::memcpy(&d, reader.elementAt(index), 8);
        return d;
      }
    }
    return static_cast<T>(reader.readFloat(index).convertToDouble());
  }
  if (reader.signExtend)
    return static_cast<T>(reader.readSigned(index));
  return static_cast<T>(reader.readBits(index));
}

/// A random-access range of the elements of a dense attribute read as T; a
/// splat presents its single value at every position.
template <typename T>
class ElementsAttrRange : public IndexedRange<ElementsAttrRange<T>, DenseElementReader, T> {
  using RangeBase = IndexedRange<ElementsAttrRange<T>, DenseElementReader, T>;

public:
  using RangeBase::RangeBase;

  static T dereference(const DenseElementReader &reader, ptrdiff_t index) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, ruda::APInt> ||
                  std::is_same_v<T, ruda::APFloat> || std::is_same_v<T, Attribute>)
      return readDenseElement<T>(reader, index);
    else
      return readArithmeticElement<T>(reader, index);
  }
  static DenseElementReader offsetBase(const DenseElementReader &reader, ptrdiff_t n) {
    DenseElementReader result = reader;
    if (!result.splat)
      result.data += n * ptrdiff_t(result.bytesPerElement);
    return result;
  }
};

struct DenseElementsAttrStorage : public AttributeStorage {
  /// The shaped type, the data, whether it is a splat, and the owned buffer
  /// the data lies in when new storage may take it over instead of copying
  /// it (null otherwise; not part of the key's identity).
  using KeyTy = std::tuple<Type, ArrayRef<char>, bool, char *>;
  DenseElementsAttrStorage(Type type, ArrayRef<char> data, bool isSplat)
      : type(type), data(data), isSplat(isSplat) {}
  bool operator==(const KeyTy &key) const {
    const ArrayRef<char> &other = std::get<1>(key);
    return type == std::get<0>(key) && isSplat == std::get<2>(key) && data.size() == other.size() &&
           (other.empty() || std::memcmp(data.data(), other.data(), other.size()) == 0);
  }
  static ruda::hash_code hashKey(const KeyTy &key) {
    const ArrayRef<char> &data = std::get<1>(key);
    return ruda::hash_combine(std::get<0>(key), std::get<2>(key),
                              ruda::hashing::detail::hashBytes(data.data(), data.size()));
  }
  static DenseElementsAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key);
  Type type;
  ArrayRef<char> data;  // aligned to 16 bytes
  bool isSplat;
};

struct DenseResourceElementsAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<Type, DenseResourceElementsHandle>;
  DenseResourceElementsAttrStorage(Type type, DenseResourceElementsHandle handle)
      : type(type), handle(handle) {}
  bool operator==(const KeyTy &key) const { return type == key.first && handle == key.second; }
  static DenseResourceElementsAttrStorage *construct(StorageUniquer::StorageAllocator &a,
                                                     const KeyTy &key) {
    return new (a.allocate<DenseResourceElementsAttrStorage>())
        DenseResourceElementsAttrStorage(key.first, key.second);
  }
  Type type;
  DenseResourceElementsHandle handle;
};

struct ElementsAttrInterfaceTraits {
  struct Concept {
    ShapedType (*getShapedType)(Attribute attr);
    bool (*isSplat)(Attribute attr);
  };
  template <typename ConcreteAttr>
  struct Model : Concept {
    Model()
        : Concept{
              [](Attribute attr) -> ShapedType { return ConcreteAttr(attr.getImpl()).getType(); },
              [](Attribute attr) { return ConcreteAttr(attr.getImpl()).isSplat(); }} {}
  };
};

}  // namespace detail

//===----------------------------------------------------------------------===//
// ElementsAttr
//===----------------------------------------------------------------------===//

/// The interface of attributes holding the elements of a shaped type.
class KOVA_EXPORT ElementsAttr
    : public AttributeInterface<ElementsAttr, detail::ElementsAttrInterfaceTraits> {
public:
  using Base::Base;

  ShapedType getShapedType() const { return getImpl()->getShapedType(*this); }
  ShapedType getType() const { return getShapedType(); }
  Type getElementType() const { return getShapedType().getElementType(); }
  int64_t getNumElements() const { return getShapedType().getNumElements(); }
  int64_t size() const { return getNumElements(); }
  bool isSplat() const { return getImpl()->isSplat(*this); }

  /// The values as T when T matches the stored kind exactly: bool for i1;
  /// int8_t..int64_t for integers (and index) of exactly that storage width;
  /// float for f32; double for f64; APInt for any integer or index; APFloat
  /// for any float; Attribute for any. A resource attribute gives none.
  template <typename T>
  FailureOr<detail::ElementsAttrRange<T>> tryGetValues() const;
};

//===----------------------------------------------------------------------===//
// DenseElementsAttr
//===----------------------------------------------------------------------===//

class KOVA_EXPORT DenseElementsAttr
    : public Attribute::AttrBase<DenseElementsAttr, Attribute, detail::DenseElementsAttrStorage,
                                 TypedAttr::Trait, ElementsAttr::Trait> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.dense_elements";

  /// Values as attributes (IntegerAttr/FloatAttr of the element type); one
  /// value gives a splat.
  static DenseElementsAttr get(ShapedType type, ArrayRef<Attribute> values);
  static DenseElementsAttr get(ShapedType type, ArrayRef<bool> values);
  /// Integer values (for integer or index element types), each truncated or
  /// extended to the element width; one value gives a splat.
  static DenseElementsAttr get(ShapedType type, ArrayRef<ruda::APInt> values);
  /// Float values, each converted to the element format; one value gives a
  /// splat.
  static DenseElementsAttr get(ShapedType type, ArrayRef<ruda::APFloat> values);
  /// Host values of an arithmetic C++ type; converted when their size or
  /// class differs from the element type's storage.
  template <typename T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) static DenseElementsAttr
      get(ShapedType type, ArrayRef<T> values) {
    return getFromHostValues(
        type,
        ArrayRef<char>(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T)),
        sizeof(T), std::is_integral_v<T>, std::is_signed_v<T>);
  }
  template <typename T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) static DenseElementsAttr
      get(ShapedType type, std::initializer_list<T> values) {
    return get(type, ArrayRef<T>(values));
  }

  /// The attribute over raw data in the storage format: the whole data, or
  /// one element for a splat. Null when `isValidRawBuffer` fails.
  static DenseElementsAttr getFromRawBuffer(ShapedType type, ArrayRef<char> rawBuffer);
  /// A buffer that a new attribute takes over instead of copying it: fill
  /// its bytes, then hand it to getFromOwnedRawBuffer. Freed if not taken.
  class KOVA_EXPORT OwnedRawBuffer {
  public:
    /// `size` uninitialised bytes, aligned as attribute data is.
    explicit OwnedRawBuffer(size_t size);
    OwnedRawBuffer(OwnedRawBuffer &&other) noexcept
        : bytes(std::exchange(other.bytes, nullptr)), count(std::exchange(other.count, 0)) {}
    OwnedRawBuffer &operator=(OwnedRawBuffer &&other) = delete;
    OwnedRawBuffer(const OwnedRawBuffer &) = delete;
    ~OwnedRawBuffer();

    char *data() { return bytes; }
    size_t size() const { return count; }

  private:
    friend class DenseElementsAttr;
    char *bytes;
    size_t count;
  };
  /// As getFromRawBuffer, over the bytes of `buffer`; when the attribute is
  /// new and not a splat it keeps the buffer as its data, so the bytes are
  /// hashed but not copied.
  static DenseElementsAttr getFromOwnedRawBuffer(ShapedType type, OwnedRawBuffer buffer);
  /// Host-order data of `dataEltSize`-byte elements, integer or float, which
  /// must match the element type's storage size and class; null otherwise.
  static DenseElementsAttr getRawIntOrFloat(ShapedType type, ArrayRef<char> data,
                                            int64_t dataEltSize, bool isInt, bool isSigned);
  /// Whether `rawBuffer` holds exactly the whole data of `type` or exactly
  /// one element (a splat, reported in `detectedSplat`).
  static bool isValidRawBuffer(ShapedType type, ArrayRef<char> rawBuffer, bool &detectedSplat);
  static bool isValidRawBuffer(ShapedType type, ArrayRef<char> rawBuffer) {
    bool splat;
    return isValidRawBuffer(type, rawBuffer, splat);
  }
  /// The bytes one element of `elementType` occupies; 0 for unsupported
  /// element types.
  static size_t getElementStorageBytes(Type elementType);
  /// The bit width of `elementType` as stored (64 for index); 0 when
  /// unsupported.
  static unsigned getElementBitWidth(Type elementType);

  ShapedType getType() const { return ShapedType(getImpl()->type); }
  Type getElementType() const { return getType().getElementType(); }
  int64_t getNumElements() const { return getType().getNumElements(); }
  int64_t size() const { return getNumElements(); }
  bool empty() const { return getNumElements() == 0; }
  bool isSplat() const { return getImpl()->isSplat; }
  ArrayRef<char> getRawData() const { return getImpl()->data; }
  size_t getElementStorageBytes() const { return getElementStorageBytes(getElementType()); }

  /// The elements read as T: bool, APInt, APFloat, Attribute, or an
  /// arithmetic C++ type (integers are sign-extended unless the element type
  /// is unsigned, then converted; floats converted). A T that cannot read
  /// the element class (APFloat of integers) gives an empty range.
  template <typename T>
  detail::ElementsAttrRange<T> getValues() const {
    detail::DenseElementReader reader = getReader();
    ptrdiff_t count = canRead<T>(reader) ? ptrdiff_t(getNumElements()) : 0;
    if (count < 0)
      count = 0;
    return detail::ElementsAttrRange<T>(reader, count);
  }
  /// The values when T matches the stored kind exactly (see ElementsAttr).
  template <typename T>
  FailureOr<detail::ElementsAttrRange<T>> tryGetValues() const {
    if (!matchesExactly<T>())
      return failure();
    return getValues<T>();
  }
  /// Float elements as APFloat in their own format; failure for other types.
  FailureOr<detail::ElementsAttrRange<ruda::APFloat>> tryGetFloatValues() const {
    return tryGetValues<ruda::APFloat>();
  }
  FailureOr<detail::ElementsAttrRange<ruda::APInt>> tryGetIntValues() const {
    return tryGetValues<ruda::APInt>();
  }

  /// The first element as T (the value of a splat).
  template <typename T>
  T getSplatValue() const {
    return detail::ElementsAttrRange<T>::dereference(getReader(), 0);
  }

  /// The same data with another shape of the same element type and count;
  /// null otherwise.
  DenseElementsAttr reshape(ShapedType newType) const;
  /// A splat of the same value with another shape of the same element
  /// type; null when this is not a splat.
  DenseElementsAttr resizeSplat(ShapedType newType) const;
  /// A new attribute of this shape with element type `newElementType`, each
  /// element mapped (integer elements).
  DenseElementsAttr mapValues(Type newElementType,
                              ruda::function_ref<ruda::APInt(const ruda::APInt &)> mapping) const;
  /// Same for float elements; the mapping gives the new bit pattern.
  DenseElementsAttr mapValues(Type newElementType,
                              ruda::function_ref<ruda::APInt(const ruda::APFloat &)> mapping) const;

  detail::DenseElementReader getReader() const;

private:
  static DenseElementsAttr getFromHostValues(ShapedType type, ArrayRef<char> data,
                                             size_t dataEltSize, bool isInt, bool isSigned);
  template <typename T>
  static bool canRead(const detail::DenseElementReader &reader) {
    if constexpr (std::is_same_v<T, ruda::APFloat>)
      return reader.isFloat;
    else
      return reader.bytesPerElement != 0;
  }
  template <typename T>
  bool matchesExactly() const;
};

/// A DenseElementsAttr of integer or index elements.
class KOVA_EXPORT DenseIntElementsAttr : public DenseElementsAttr {
public:
  using DenseElementsAttr::DenseElementsAttr;
  static bool classof(Attribute attr);
  using iterator = detail::ElementsAttrRange<ruda::APInt>::iterator;
  iterator begin() const { return getValues<ruda::APInt>().begin(); }
  iterator end() const { return getValues<ruda::APInt>().end(); }
  DenseElementsAttr mapValues(Type newElementType,
                              ruda::function_ref<ruda::APInt(const ruda::APInt &)> mapping) const {
    return DenseElementsAttr::mapValues(newElementType, mapping);
  }
};

/// A DenseElementsAttr of float elements.
class KOVA_EXPORT DenseFPElementsAttr : public DenseElementsAttr {
public:
  using DenseElementsAttr::DenseElementsAttr;
  static bool classof(Attribute attr);
  using iterator = detail::ElementsAttrRange<ruda::APFloat>::iterator;
  iterator begin() const { return getValues<ruda::APFloat>().begin(); }
  iterator end() const { return getValues<ruda::APFloat>().end(); }
  DenseElementsAttr mapValues(
      Type newElementType, ruda::function_ref<ruda::APInt(const ruda::APFloat &)> mapping) const {
    return DenseElementsAttr::mapValues(newElementType, mapping);
  }
};

/// A DenseElementsAttr that is a splat.
class KOVA_EXPORT SplatElementsAttr : public DenseElementsAttr {
public:
  using DenseElementsAttr::DenseElementsAttr;
  static bool classof(Attribute attr);
};

template <typename T>
bool DenseElementsAttr::matchesExactly() const {
  Type elementType = getElementType();
  if constexpr (std::is_same_v<T, Attribute>)
    return getElementStorageBytes(elementType) != 0;
  else if constexpr (std::is_same_v<T, bool>)
    return elementType.isInteger(1);
  else if constexpr (std::is_same_v<T, ruda::APInt>)
    return elementType.isIntOrIndex();
  else if constexpr (std::is_same_v<T, ruda::APFloat>)
    return ruda::isa<FloatType>(elementType);
  else if constexpr (std::is_same_v<T, float>)
    return elementType.isF32();
  else if constexpr (std::is_same_v<T, double>)
    return elementType.isF64();
  else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
    return elementType.isIntOrIndex() && !elementType.isInteger(1) &&
           getElementStorageBytes(elementType) == sizeof(T);
  else
    return false;
}

template <typename T>
FailureOr<detail::ElementsAttrRange<T>> ElementsAttr::tryGetValues() const {
  if (auto dense = ruda::dyn_cast<DenseElementsAttr>(Attribute(*this)))
    return dense.tryGetValues<T>();
  return failure();
}

//===----------------------------------------------------------------------===//
// DenseResourceElementsAttr
//===----------------------------------------------------------------------===//

/// A shaped type plus a handle to a blob of the context's resource manager.
/// Not a DenseElementsAttr: its bytes are read through the typed views below.
class KOVA_EXPORT DenseResourceElementsAttr
    : public Attribute::AttrBase<DenseResourceElementsAttr, Attribute,
                                 detail::DenseResourceElementsAttrStorage, TypedAttr::Trait,
                                 ElementsAttr::Trait> {
public:
  using Base::Base;
  static constexpr StringRef name = "builtin.dense_resource_elements";

  static DenseResourceElementsAttr get(ShapedType type, DenseResourceElementsHandle handle);
  /// Inserts `blob` into the manager under `blobName` (made unique) and
  /// gives the attribute referring to it.
  static DenseResourceElementsAttr get(ShapedType type, StringRef blobName, AsmResourceBlob blob);

  ShapedType getType() const { return ShapedType(getImpl()->type); }
  Type getElementType() const { return getType().getElementType(); }
  int64_t getNumElements() const { return getType().getNumElements(); }
  bool isSplat() const { return false; }
  DenseResourceElementsHandle getRawHandle() const { return getImpl()->handle; }
};

namespace detail {
/// A typed view of DenseResourceElementsAttr: integers of sizeof(T) bytes of
/// any signedness (bool: i1), f32 (float), f64 (double); T = char is the raw
/// view, accepting any element type.
template <typename T>
class KOVA_EXPORT DenseResourceElementsAttrBase : public DenseResourceElementsAttr {
public:
  using DenseResourceElementsAttr::DenseResourceElementsAttr;

  static DenseResourceElementsAttrBase get(ShapedType type, StringRef blobName,
                                           AsmResourceBlob blob);
  static bool classof(Attribute attr);
  /// Whether `elementType` is accepted by this view.
  static bool isValidElementType(Type elementType);

  /// The blob's bytes as T, when the blob exists and is aligned for T (and,
  /// for bool, every byte is 0 or 1); its length is the byte count divided
  /// by sizeof(T).
  std::optional<ArrayRef<T>> tryGetAsArrayRef() const;
};

extern template class DenseResourceElementsAttrBase<bool>;
extern template class DenseResourceElementsAttrBase<int8_t>;
extern template class DenseResourceElementsAttrBase<int16_t>;
extern template class DenseResourceElementsAttrBase<int32_t>;
extern template class DenseResourceElementsAttrBase<int64_t>;
extern template class DenseResourceElementsAttrBase<uint8_t>;
extern template class DenseResourceElementsAttrBase<uint16_t>;
extern template class DenseResourceElementsAttrBase<uint32_t>;
extern template class DenseResourceElementsAttrBase<uint64_t>;
extern template class DenseResourceElementsAttrBase<float>;
extern template class DenseResourceElementsAttrBase<double>;
extern template class DenseResourceElementsAttrBase<char>;
}  // namespace detail

using DenseBoolResourceElementsAttr = detail::DenseResourceElementsAttrBase<bool>;
using DenseI8ResourceElementsAttr = detail::DenseResourceElementsAttrBase<int8_t>;
using DenseI16ResourceElementsAttr = detail::DenseResourceElementsAttrBase<int16_t>;
using DenseI32ResourceElementsAttr = detail::DenseResourceElementsAttrBase<int32_t>;
using DenseI64ResourceElementsAttr = detail::DenseResourceElementsAttrBase<int64_t>;
using DenseUI8ResourceElementsAttr = detail::DenseResourceElementsAttrBase<uint8_t>;
using DenseUI16ResourceElementsAttr = detail::DenseResourceElementsAttrBase<uint16_t>;
using DenseUI32ResourceElementsAttr = detail::DenseResourceElementsAttrBase<uint32_t>;
using DenseUI64ResourceElementsAttr = detail::DenseResourceElementsAttrBase<uint64_t>;
using DenseF32ResourceElementsAttr = detail::DenseResourceElementsAttrBase<float>;
using DenseF64ResourceElementsAttr = detail::DenseResourceElementsAttrBase<double>;
using DenseRawResourceElementsAttr = detail::DenseResourceElementsAttrBase<char>;

}  // namespace kova

KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::ElementsAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::DenseElementsAttr)
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::DenseResourceElementsAttr)

#endif  // KOVA_IR_DENSEELEMENTSATTR_H
