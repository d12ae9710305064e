// Tensor constants: DenseElementsAttr (raw little-endian data uniqued in the
// context, splats stored as one element) and DenseResourceElementsAttr (a
// handle into the resource blob manager) with its typed views.
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinDialect.h"
#include "kova/IR/KovaContext.h"
#include "ruda/MemAlloc.h"

#include <cstring>

namespace kova {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "dense element data is stored in host order, which must be little-endian");

namespace {
/// Writes the low `bytes` bytes of `bits` (zero-filled above 8 bytes).
void writeBits(char *dst, uint64_t bits, size_t bytes) {
  // The first bytes of a uint64_t are its low-order bytes because the host is little-endian, as
  // asserted above. 0x1234 written with bytes = 2 becomes 34 12.
  std::memcpy(dst, &bits, bytes < 8 ? bytes : 8);
  if (bytes > 8)
    std::memset(dst + 8, 0, bytes - 8);
}

bool isUnsignedElement(Type type) {
  return type.isUnsignedInteger();
}

/// The number of elements of a static shaped type; -1 otherwise.
int64_t staticNumElements(ShapedType type) {
  if (!type || !type.hasStaticShape())
    return -1;
  return type.getNumElements();
}
}  // namespace

//===----------------------------------------------------------------------===//
// Storage rules
//===----------------------------------------------------------------------===//

unsigned DenseElementsAttr::getElementBitWidth(Type elementType) {
  // 0 is the answer for types that cannot be stored here, null and complex among them.
  // storageBytesForWidth turns it into 0 bytes, which isValidRawBuffer and ElementWriter reject.
  if (!elementType)
    return 0;
  if (auto intTy = ruda::dyn_cast<IntegerType>(elementType))
    return intTy.getWidth();
  if (elementType.isIndex())
    return IndexType::kInternalStorageBitWidth;
  if (auto floatTy = ruda::dyn_cast<FloatType>(elementType))
    return floatTy.getWidth();
  return 0;
}

namespace {
/// The bytes an element of `width` bits occupies: i1 one byte, other
/// widths whole bytes; 0 for an unsupported type (width 0).
size_t storageBytesForWidth(unsigned width) {
  if (width == 0)
    return 0;
  // Rounds up to whole bytes: 6 bits take 1, 12 bits take 2 and 32 bits take 4.
  return width == 1 ? 1 : (width + 7) / 8;
}
}  // namespace

size_t DenseElementsAttr::getElementStorageBytes(Type elementType) {
  return storageBytesForWidth(getElementBitWidth(elementType));
}

// Accepts exactly two sizes, the whole data or a single element. For four f32 elements, 16 bytes
// is full data, 4 bytes is a splat and 8 is refused. A one-element type fits both sizes and is
// reported as a splat.
bool DenseElementsAttr::isValidRawBuffer(ShapedType type, ArrayRef<char> rawBuffer,
                                         bool &detectedSplat) {
  detectedSplat = false;
  int64_t numElements = staticNumElements(type);
  size_t bytes = getElementStorageBytes(type ? type.getElementType() : Type());
  if (numElements < 0 || bytes == 0)
    return false;
  size_t total;
  // The product could wrap around to a small number that matches a short buffer, so overflow is a
  // refusal.
  if (__builtin_mul_overflow(static_cast<size_t>(numElements), bytes, &total))
    return false;
  // Compared before the full size, so with zero elements a buffer of one element is accepted as a
  // splat, while an empty buffer passes the last test as full data.
  if (rawBuffer.size() == bytes) {
    detectedSplat = true;
    return true;
  }
  return rawBuffer.size() == total;
}

detail::DenseElementsAttrStorage *detail::DenseElementsAttrStorage::construct(
    StorageUniquer::StorageAllocator &a, const KeyTy &key) {
  // The key holds type, data, splat flag and offered buffer, in that order. The buffer is adopted
  // only if the data begins at its first byte. Otherwise the bytes are copied, so the attribute
  // does not depend on the caller's memory; empty data leaves copy null.
  const ArrayRef<char> &data = std::get<1>(key);
  char *copy = nullptr;
  char *owned = std::get<3>(key);
  if (owned && owned == data.data()) {
    // The caller's buffer becomes the storage's.
    a.adopt(owned, data.size());
    copy = owned;
  } else if (!data.empty()) {
    copy = static_cast<char *>(a.allocate(data.size(), 16));
    std::memcpy(copy, data.data(), data.size());
  }
  return new (a.allocate<DenseElementsAttrStorage>()) DenseElementsAttrStorage(
      std::get<0>(key), ArrayRef<char>(copy, data.size()), std::get<2>(key));
}

namespace {
/// The attribute over a buffer that `isValidRawBuffer` accepted; full data
/// whose elements are all equal becomes a splat. New storage takes over
/// `owned` (which must hold `data`) when it keeps the whole data.
DenseElementsAttr getUniquedDense(ShapedType type, ArrayRef<char> data, bool isSplat,
                                  char *owned = nullptr) {
  // Equal constants should reach the uniquer with the same key, however they were supplied. Full
  // i8 data 7, 7, 7 is cut to the single byte 7 and flagged as a splat, the same key that a
  // one-byte buffer produces.
  size_t bytes = DenseElementsAttr::getElementStorageBytes(type.getElementType());
  // The size test keeps the subtraction from wrapping on empty data. The comparison is on bytes,
  // so 0.0 and -0.0 differ, and NaNs count as equal only when their bit patterns match.
  if (!isSplat && data.size() > bytes &&
      std::memcmp(data.data(), data.data() + bytes, data.size() - bytes) == 0) {
    // Equal to itself shifted by one element: every element is the first.
    isSplat = true;
  }
  if (isSplat)
    data = data.take_front(bytes);
  // For a splat the larger buffer is not offered: construct would see the matching start address
  // and adopt it with the shortened size.
  return detail::AttributeUniquer::get<DenseElementsAttr>(type.getContext(), Type(type), data,
                                                          isSplat, isSplat ? nullptr : owned);
}
}  // namespace

DenseElementsAttr DenseElementsAttr::getFromRawBuffer(ShapedType type, ArrayRef<char> rawBuffer) {
  bool splat;
  if (!isValidRawBuffer(type, rawBuffer, splat))
    return DenseElementsAttr();
  return getUniquedDense(type, rawBuffer, splat);
}

// Size 0 allocates nothing and leaves bytes null, which the destructor takes as nothing to free.
// The destructor must pass the same size and alignment as this allocation.
DenseElementsAttr::OwnedRawBuffer::OwnedRawBuffer(size_t size)
    : bytes(size ? static_cast<char *>(ruda::allocate_buffer(size, alignof(std::max_align_t)))
                 : nullptr),
      count(size) {}

DenseElementsAttr::OwnedRawBuffer::~OwnedRawBuffer() {
  if (bytes)
    ruda::deallocate_buffer(bytes, count, alignof(std::max_align_t));
}

// The buffer is passed by value, so its destructor frees the memory on each path where ownership
// was not handed over: a refused size, a splat, or data equal to that of an attribute that already
// exists.
DenseElementsAttr DenseElementsAttr::getFromOwnedRawBuffer(ShapedType type, OwnedRawBuffer buffer) {
  ArrayRef<char> data(buffer.bytes, buffer.count);
  bool splat;
  if (!isValidRawBuffer(type, data, splat))
    return DenseElementsAttr();
  // Adoption is read back from the result: only storage that took the buffer over has a data
  // pointer equal to buffer.bytes. If both are null, clearing the field changes nothing.
  DenseElementsAttr attr = getUniquedDense(type, data, splat, buffer.bytes);
  // Taken over by new storage: no longer the buffer's to free.
  if (attr.getRawData().data() == buffer.bytes)
    buffer.bytes = nullptr;
  return attr;
}

DenseElementsAttr DenseElementsAttr::getRawIntOrFloat(ShapedType type, ArrayRef<char> data,
                                                      int64_t dataEltSize, bool isInt,
                                                      bool isSigned) {
  if (!type)
    return DenseElementsAttr();
  Type elementType = type.getElementType();
  // Index counts as an integer here. The element size must equal the storage size exactly, so no
  // value is converted; getFromRawBuffer checks the total size.
  bool classMatches = isInt ? elementType.isIntOrIndex() : ruda::isa<FloatType>(elementType);
  if (!classMatches || dataEltSize <= 0 ||
      getElementStorageBytes(elementType) != static_cast<size_t>(dataEltSize))
    return DenseElementsAttr();
  return getFromRawBuffer(type, data);
}

//===----------------------------------------------------------------------===//
// Construction from values
//===----------------------------------------------------------------------===//

namespace {
/// Collects elements into the storage format of `type`, then builds the
/// attribute; `count` values must be the element count or 1 (a splat).
class ElementWriter {
public:
  // A count of 1 is accepted for any static shape and makes a splat. A null type leaves valid
  // false, so callers must test isValid before getElementType.
  ElementWriter(ShapedType type, size_t count) : type(type) {
    int64_t numElements = staticNumElements(type);
    bytes = type ? DenseElementsAttr::getElementStorageBytes(type.getElementType()) : 0;
    valid =
        numElements >= 0 && bytes != 0 && (count == static_cast<size_t>(numElements) || count == 1);
    if (valid)
      data.resize(count * bytes);
  }
  bool isValid() const { return valid; }
  Type getElementType() const { return type.getElementType(); }
  // Does no range check: the writer must be valid, since data is sized only then, and index must
  // be below the constructor's count.
  void set(size_t index, uint64_t bits) { writeBits(data.data() + index * bytes, bits, bytes); }
  void fail() { valid = false; }
  DenseElementsAttr finish() {
    if (!valid)
      return DenseElementsAttr();
    return getUniquedDense(type, ArrayRef<char>(data.data(), data.size()), data.size() == bytes);
  }

private:
  ShapedType type;
  size_t bytes = 0;
  bool valid = false;
  std::vector<char> data;
};

// Fits a value of any width to the element type. An 8-bit 0xFF becomes 0xFFFF for i16, which is
// sign-extended like si16 and index, but 0x00FF for ui16. A 32-bit 300 cut to i8 becomes 44.
uint64_t integerBits(Type elementType, const ruda::APInt &value) {
  unsigned width = DenseElementsAttr::getElementBitWidth(elementType);
  width = width > 64 ? 64 : width;
  ruda::APInt adjusted = value.getBitWidth() == width     ? value
                         : isUnsignedElement(elementType) ? value.zextOrTrunc(width)
                                                          : value.sextOrTrunc(width);
  // Zero extension leaves the bits above the element width clear: -1 as i12 returns 0x0FFF.
  return adjusted.getZExtValue();
}

uint64_t floatBits(FloatType elementType, const ruda::APFloat &value) {
  const ruda::fltSemantics &semantics = elementType.getFloatSemantics();
  // Each APFloat format is one shared object, so comparing addresses compares formats. A match
  // keeps the exact bits, with no rounding.
  if (&value.getSemantics() == &semantics)
    return value.bitcastToAPInt().getZExtValue();
  ruda::APFloat converted = value;
  // Precision loss is allowed and not reported: the double 0.1 becomes 0x3DCCCCCD for f32.
  bool losesInfo = false;
  (void)converted.convert(semantics, ruda::APFloat::rmNearestTiesToEven, &losesInfo);
  return converted.bitcastToAPInt().getZExtValue();
}
}  // namespace

DenseElementsAttr DenseElementsAttr::get(ShapedType type, ArrayRef<Attribute> values) {
  ElementWriter writer(type, values.size());
  if (!writer.isValid())
    return DenseElementsAttr();
  Type elementType = writer.getElementType();
  auto floatTy = ruda::dyn_cast<FloatType>(elementType);
  for (size_t i = 0; i < values.size(); ++i) {
    if (floatTy) {
      // A null entry or one of the wrong kind refuses the entire list. Formats and widths need not
      // match, since floatBits and integerBits convert.
      auto floatAttr = ruda::dyn_cast_if_present<FloatAttr>(values[i]);
      if (!floatAttr)
        return DenseElementsAttr();
      writer.set(i, floatBits(floatTy, floatAttr.getValue()));
    } else {
      auto intAttr = ruda::dyn_cast_if_present<IntegerAttr>(values[i]);
      if (!intAttr || !elementType.isIntOrIndex())
        return DenseElementsAttr();
      writer.set(i, integerBits(elementType, intAttr.getValue()));
    }
  }
  return writer.finish();
}

DenseElementsAttr DenseElementsAttr::get(ShapedType type, ArrayRef<bool> values) {
  ElementWriter writer(type, values.size());
  if (!writer.isValid() || !writer.getElementType().isIntOrIndex())
    return DenseElementsAttr();
  for (size_t i = 0; i < values.size(); ++i)
    writer.set(i, values[i] ? 1 : 0);
  return writer.finish();
}

DenseElementsAttr DenseElementsAttr::get(ShapedType type, ArrayRef<ruda::APInt> values) {
  ElementWriter writer(type, values.size());
  if (!writer.isValid() || !writer.getElementType().isIntOrIndex())
    return DenseElementsAttr();
  Type elementType = writer.getElementType();
  for (size_t i = 0; i < values.size(); ++i)
    writer.set(i, integerBits(elementType, values[i]));
  return writer.finish();
}

DenseElementsAttr DenseElementsAttr::get(ShapedType type, ArrayRef<ruda::APFloat> values) {
  ElementWriter writer(type, values.size());
  // Validity is tested before the element type is read; an invalid writer yields a null floatTy
  // and so the same refusal as a non-float type.
  auto floatTy =
      writer.isValid() ? ruda::dyn_cast<FloatType>(writer.getElementType()) : FloatType();
  if (!floatTy)
    return DenseElementsAttr();
  for (size_t i = 0; i < values.size(); ++i)
    writer.set(i, floatBits(floatTy, values[i]));
  return writer.finish();
}

DenseElementsAttr DenseElementsAttr::getFromHostValues(ShapedType type, ArrayRef<char> data,
                                                       size_t dataEltSize, bool isInt,
                                                       bool isSigned) {
  if (!type || dataEltSize == 0)
    return DenseElementsAttr();
  Type elementType = type.getElementType();
  size_t count = data.size() / dataEltSize;
  // Host values already in storage form take the raw path. i1 is kept out so that integerBits
  // reduces each byte to one bit, making 0xFF a 1.
  bool sameClass = isInt ? elementType.isIntOrIndex() : ruda::isa<FloatType>(elementType);
  if (sameClass && getElementStorageBytes(elementType) == dataEltSize &&
      !(isInt && elementType.isInteger(1)))
    return getFromRawBuffer(type, data);

  ElementWriter writer(type, count);
  if (!writer.isValid())
    return DenseElementsAttr();
  auto floatTy = ruda::dyn_cast<FloatType>(elementType);
  for (size_t i = 0; i < count; ++i) {
    const char *src = data.data() + i * dataEltSize;
    if (isInt) {
      uint64_t raw = 0;
      std::memcpy(&raw, src, dataEltSize < 8 ? dataEltSize : 8);
      int64_t value = static_cast<int64_t>(raw);
      // Extends the sign of narrow signed values by hand. For the byte 0xFE, raw >> 7 is 1, so
      // bits 8 to 63 are set and value is -2; with isSigned false it stays 254. Eight-byte values
      // are skipped, as a shift by 64 would be undefined.
      if (isSigned && dataEltSize < 8 && (raw >> (dataEltSize * 8 - 1)) & 1)
        value = static_cast<int64_t>(raw | ~((uint64_t(1) << (dataEltSize * 8)) - 1));
      if (floatTy) {
        ruda::APFloat f(static_cast<double>(value));
        writer.set(i, floatBits(floatTy, f));
      } else if (elementType.isIntOrIndex()) {
        writer.set(i, integerBits(elementType, ruda::APInt(64, static_cast<uint64_t>(value))));
      } else {
        return DenseElementsAttr();
      }
    } else {
      double value;
      // Only 4-byte and 8-byte floating-point values are converted. Two-byte formats can pass
      // through the raw path above when the element type is also two bytes wide, but are refused
      // here.
      if (dataEltSize == sizeof(float)) {
        float f;
        std::memcpy(&f, src, sizeof(float));
        value = f;
      } else if (dataEltSize == sizeof(double)) {
        std::memcpy(&value, src, sizeof(double));
      } else {
        return DenseElementsAttr();
      }
      // A float target rounds through floatBits, while an integer target drops the fraction: 2.75
      // becomes 2 and -1.5 becomes -1.
      if (floatTy)
        writer.set(i, floatBits(floatTy, ruda::APFloat(value)));
      else if (elementType.isIntOrIndex())
        writer.set(
            i, integerBits(elementType,
                           ruda::APInt(64, static_cast<uint64_t>(static_cast<int64_t>(value)))));
      else
        return DenseElementsAttr();
    }
  }
  return writer.finish();
}

//===----------------------------------------------------------------------===//
// Reading
//===----------------------------------------------------------------------===//

detail::DenseElementReader DenseElementsAttr::getReader() const {
  detail::DenseElementReader reader;
  Type elementType = getElementType();
  reader.data = getRawData().data();
  reader.elementType = elementType;
  reader.splat = isSplat();
  // One look at the element type: integers first, the commonest and the
  // cheapest to recognise.
  unsigned width = 0;
  if (auto intTy = ruda::dyn_cast<IntegerType>(elementType)) {
    width = intTy.getWidth();
    // Signless integers are marked for sign extension too, matching how integerBits widens them.
    reader.signExtend = !intTy.isUnsigned();
  } else if (elementType.isIndex()) {
    width = IndexType::kInternalStorageBitWidth;
    reader.signExtend = true;
  } else if (auto floatTy = ruda::dyn_cast<FloatType>(elementType)) {
    width = floatTy.getWidth();
    reader.isFloat = true;
    reader.semantics = &floatTy.getFloatSemantics();
  }
  // The stride uses the full width while bitWidth is capped at 64: a 128-bit element has a stride
  // of 16 bytes and a bitWidth of 64.
  reader.bytesPerElement = static_cast<uint32_t>(storageBytesForWidth(width));
  reader.bitWidth = width > 64 ? 64 : width;
  return reader;
}

template <>
Attribute detail::readDenseElement<Attribute>(const DenseElementReader &reader, ptrdiff_t index) {
  if (reader.isFloat)
    return FloatAttr::get(reader.elementType, reader.readFloat(index));
  return IntegerAttr::get(reader.elementType, ruda::APInt(reader.bitWidth, reader.readBits(index)));
}

DenseElementsAttr DenseElementsAttr::reshape(ShapedType newType) const {
  // The element type and count must stay the same, so the bytes and the splat flag can be reused
  // unchanged; 2x6 can become 3x4 or 12.
  if (!newType || newType.getElementType() != getElementType() || !newType.hasStaticShape() ||
      newType.getNumElements() != getNumElements())
    return DenseElementsAttr();
  return detail::AttributeUniquer::get<DenseElementsAttr>(getContext(), Type(newType), getRawData(),
                                                          isSplat(), static_cast<char *>(nullptr));
}

DenseElementsAttr DenseElementsAttr::resizeSplat(ShapedType newType) const {
  // Only a splat can change its element count without new data, since its one stored element
  // serves for every position.
  if (!isSplat() || !newType || newType.getElementType() != getElementType() ||
      !newType.hasStaticShape())
    return DenseElementsAttr();
  return detail::AttributeUniquer::get<DenseElementsAttr>(getContext(), Type(newType), getRawData(),
                                                          true, static_cast<char *>(nullptr));
}

DenseElementsAttr DenseElementsAttr::mapValues(
    Type newElementType, ruda::function_ref<ruda::APInt(const ruda::APInt &)> mapping) const {
  ShapedType newType = getType().clone(newElementType);
  detail::ElementsAttrRange<ruda::APInt> values = getValues<ruda::APInt>();
  // A splat calls mapping once, so mapping must depend on the value alone, not on position or
  // number of calls.
  size_t count = isSplat() ? 1 : values.size();
  ElementWriter writer(newType, count);
  if (!writer.isValid() || !getElementType().isIntOrIndex())
    return DenseElementsAttr();
  for (size_t i = 0; i < count; ++i) {
    ruda::APInt mapped = mapping(values[i]);
    // For a float result, mapping must return the bit pattern, not a number: 0x3F800000 gives 1.0
    // in f32. An integer result is resized by integerBits.
    if (ruda::isa<FloatType>(newElementType))
      writer.set(i, mapped.getZExtValue());
    else
      writer.set(i, integerBits(newElementType, mapped));
  }
  return writer.finish();
}

DenseElementsAttr DenseElementsAttr::mapValues(
    Type newElementType, ruda::function_ref<ruda::APInt(const ruda::APFloat &)> mapping) const {
  ShapedType newType = getType().clone(newElementType);
  detail::ElementsAttrRange<ruda::APFloat> values = getValues<ruda::APFloat>();
  size_t count = isSplat() ? 1 : values.size();
  ElementWriter writer(newType, count);
  if (!writer.isValid() || !ruda::isa<FloatType>(getElementType()))
    return DenseElementsAttr();
  for (size_t i = 0; i < count; ++i) {
    ruda::APInt mapped = mapping(values[i]);
    // The result is read as in the integer overload: bits for a float target, a value for an
    // integer one.
    if (ruda::isa<FloatType>(newElementType))
      writer.set(i, mapped.getZExtValue());
    else
      writer.set(i, integerBits(newElementType, mapped));
  }
  return writer.finish();
}

bool DenseIntElementsAttr::classof(Attribute attr) {
  auto dense = ruda::dyn_cast<DenseElementsAttr>(attr);
  return dense && dense.getElementType().isIntOrIndex();
}

bool DenseFPElementsAttr::classof(Attribute attr) {
  auto dense = ruda::dyn_cast<DenseElementsAttr>(attr);
  return dense && ruda::isa<FloatType>(dense.getElementType());
}

// A one-element constant qualifies as well, because isValidRawBuffer and ElementWriter flag it as
// a splat.
bool SplatElementsAttr::classof(Attribute attr) {
  auto dense = ruda::dyn_cast<DenseElementsAttr>(attr);
  return dense && dense.isSplat();
}

//===----------------------------------------------------------------------===//
// DenseResourceElementsAttr
//===----------------------------------------------------------------------===//

DenseResourceElementsAttr DenseResourceElementsAttr::get(ShapedType type,
                                                         DenseResourceElementsHandle handle) {
  return Base::get(type.getContext(), Type(type), handle);
}

DenseResourceElementsAttr DenseResourceElementsAttr::get(ShapedType type, StringRef blobName,
                                                         AsmResourceBlob blob) {
  // The blob goes to the context's manager and the attribute keeps only the handle, so the bytes
  // are not part of its key.
  DenseResourceElementsHandle handle =
      DenseResourceElementsHandle::getManagerInterface(type.getContext())
          .insert(blobName, std::move(blob));
  return get(type, handle);
}

namespace detail {
template <typename T>
bool DenseResourceElementsAttrBase<T>::isValidElementType(Type elementType) {
  if (!elementType)
    return false;
  // The char view accepts any element type. Integer views compare width only, so int32_t and
  // uint32_t both accept i32, si32 and ui32; index is accepted by the char view alone.
  if constexpr (std::is_same_v<T, char>)
    return true;
  else if constexpr (std::is_same_v<T, bool>)
    return elementType.isInteger(1);
  else if constexpr (std::is_same_v<T, float>)
    return elementType.isF32();
  else if constexpr (std::is_same_v<T, double>)
    return elementType.isF64();
  else
    return elementType.isInteger(sizeof(T) * 8);
}

template <typename T>
bool DenseResourceElementsAttrBase<T>::classof(Attribute attr) {
  auto resource = ruda::dyn_cast<DenseResourceElementsAttr>(attr);
  // Only the element type decides; blob presence and alignment are checked later, by
  // tryGetAsArrayRef.
  return resource && isValidElementType(resource.getElementType());
}

template <typename T>
DenseResourceElementsAttrBase<T> DenseResourceElementsAttrBase<T>::get(ShapedType type,
                                                                       StringRef blobName,
                                                                       AsmResourceBlob blob) {
  // Checked before the insert, so a mismatched type leaves the resource manager unchanged.
  if (!type || !isValidElementType(type.getElementType()))
    return DenseResourceElementsAttrBase<T>();
  return DenseResourceElementsAttrBase<T>(
      DenseResourceElementsAttr::get(type, blobName, std::move(blob)).getImpl());
}

template <typename T>
std::optional<ArrayRef<T>> DenseResourceElementsAttrBase<T>::tryGetAsArrayRef() const {
  AsmResourceBlob *blob = getRawHandle().getBlob();
  if (!blob)
    return std::nullopt;
  ArrayRef<char> data = blob->getData();
  // Reading through a misaligned T pointer is undefined, so such a blob gives nullopt rather than
  // a copy.
  if (reinterpret_cast<uintptr_t>(data.data()) % alignof(T) != 0)
    return std::nullopt;
  if constexpr (std::is_same_v<T, bool>) {
    // A bool object must hold 0 or 1; reading a byte such as 2 as bool would be undefined.
    for (char c : data)
      if (static_cast<unsigned char>(c) > 1)
        return std::nullopt;
  }
  return ArrayRef<T>(reinterpret_cast<const T *>(data.data()), data.size() / sizeof(T));
}

// The member templates are defined in this source file, so other files can link only against the
// types listed here; a new T needs its own line.
template class DenseResourceElementsAttrBase<bool>;
template class DenseResourceElementsAttrBase<int8_t>;
template class DenseResourceElementsAttrBase<int16_t>;
template class DenseResourceElementsAttrBase<int32_t>;
template class DenseResourceElementsAttrBase<int64_t>;
template class DenseResourceElementsAttrBase<uint8_t>;
template class DenseResourceElementsAttrBase<uint16_t>;
template class DenseResourceElementsAttrBase<uint32_t>;
template class DenseResourceElementsAttrBase<uint64_t>;
template class DenseResourceElementsAttrBase<float>;
template class DenseResourceElementsAttrBase<double>;
template class DenseResourceElementsAttrBase<char>;
}  // namespace detail

}  // namespace kova
