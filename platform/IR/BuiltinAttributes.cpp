// The builtin attributes other than the tensor constants: scalars, strings,
// types, arrays, dictionaries and named-attribute lists, dense arrays and
// symbol references.
#include "KovaContextImpl.h"

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/Dialect.h"

#include <algorithm>
#include <cstring>

namespace kova {

//===----------------------------------------------------------------------===//
// StringAttr
//===----------------------------------------------------------------------===//

StringAttr StringAttr::get(KovaContext *context, StringRef value) {
  // The cached empty attribute is null while the builtin dialect is still being set up. That first
  // call falls through to the uniquer, and its result is what the dialect stores in the cache.
  if (value.empty()) {
    KovaContextImpl &impl = context->getImpl();
    if (impl.emptyString)
      return impl.emptyString;
  }
  return Base::get(context, value);
}

StringAttr StringAttr::get(KovaContext *context) {
  return get(context, StringRef());
}

// Treats the text before the first dot as a dialect namespace, so "a.b.c" looks up "a". A name
// with no dot gives null, and so does a prefix whose dialect isn't loaded.
Dialect *StringAttr::getReferencedDialect() const {
  StringRef value = getValue();
  size_t dot = value.find('.');
  if (dot == StringRef::npos)
    return nullptr;
  return getContext()->getLoadedDialect(value.substr(0, dot));
}

//===----------------------------------------------------------------------===//
// IntegerAttr, BoolAttr
//===----------------------------------------------------------------------===//

namespace {
/// The bit width an integer attribute of `type` stores (64 for index,
/// capped at the 64 bits APInt holds).
unsigned getStoredIntegerWidth(Type type) {
  // Index has no width of its own, so it gets the fixed internal one. Integer widths are clamped
  // to 1..64: a zero-width type still stores 1 bit and a 128-bit type stores 64.
  if (type.isIndex())
    return IndexType::kInternalStorageBitWidth;
  if (auto intTy = ruda::dyn_cast<IntegerType>(type))
    return std::min(std::max(intTy.getWidth(), 1u), 64u);
  return 64;
}
}  // namespace

// Brings the value to the stored width of the type before uniquing, so that equal numbers passed
// in at different widths end up as the same attribute.
IntegerAttr IntegerAttr::get(Type type, const ruda::APInt &value) {
  unsigned width = getStoredIntegerWidth(type);
  if (value.getBitWidth() == width)
    return Base::get(type.getContext(), type, value);
  bool isUnsigned = type.isUnsignedInteger();
  // Signless and signed types both sign-extend; just the explicitly unsigned ones zero-extend. A
  // 32-bit 0xFFFFFFFF becomes -1 for i64 but 4294967295 for ui64.
  ruda::APInt adjusted = isUnsigned ? value.zextOrTrunc(width) : value.sextOrTrunc(width);
  return Base::get(type.getContext(), type, adjusted);
}

IntegerAttr IntegerAttr::get(Type type, int64_t value) {
  unsigned width = getStoredIntegerWidth(type);
  // The value is passed as a signed bit pattern, so -1 for an i8 is stored as 0xFF.
  return Base::get(type.getContext(), type, ruda::APInt(width, static_cast<uint64_t>(value), true));
}

// The type follows the value: a 16-bit unsigned APSInt yields ui16 and a signed one si16, not the
// signless i16. Attributes made here therefore differ from signless ones holding the same bits.
IntegerAttr IntegerAttr::get(KovaContext *context, const ruda::APSInt &value) {
  IntegerType type =
      IntegerType::get(context, value.getBitWidth(),
                       value.isUnsigned() ? IntegerType::Unsigned : IntegerType::Signed);
  return get(type, static_cast<const ruda::APInt &>(value));
}

ruda::APSInt IntegerAttr::getAPSInt() const {
  // Signless and index values are read as signed. The byte 0xFF comes back as -1 from an i8 and as
  // 255 from a ui8.
  return ruda::APSInt(getValue(), getType().isUnsignedInteger());
}

BoolAttr BoolAttr::get(KovaContext *context, bool value) {
  KovaContextImpl &impl = context->getImpl();
  // Both cached handles are null until the builtin dialect's constructor fills them, and its own
  // calls take the slow path below.
  BoolAttr cached = value ? impl.trueAttr : impl.falseAttr;
  if (cached)
    return cached;
  IntegerAttr attr = IntegerAttr::get(IntegerType::get(context, 1), ruda::APInt(1, value ? 1 : 0));
  // A bool has no storage class of its own: it wraps the storage of an i1 integer attribute. The
  // integer attribute 1 : i1 and `true` are thus the same object, which is why classof tests just
  // the type.
  return BoolAttr(attr.getImpl());
}

bool BoolAttr::classof(Attribute attr) {
  auto intAttr = ruda::dyn_cast<IntegerAttr>(attr);
  return intAttr && intAttr.getType().isSignlessInteger(1);
}

//===----------------------------------------------------------------------===//
// FloatAttr
//===----------------------------------------------------------------------===//

FloatAttr FloatAttr::get(Type type, const ruda::APFloat &value) {
  // A type that isn't a float yields a null attribute instead of an assertion, so callers with an
  // arbitrary type have to test the result.
  auto floatTy = ruda::dyn_cast<FloatType>(type);
  if (!floatTy)
    return FloatAttr();
  const ruda::fltSemantics &semantics = floatTy.getFloatSemantics();
  // Semantics are compared by address, since each float format is described by one shared object.
  // The value is kept as its raw bit pattern widened to 64 bits; 1.0 as f32 is stored as
  // 0x3F800000.
  if (&value.getSemantics() == &semantics)
    return Base::get(type.getContext(), type, value.bitcastToAPInt().getZExtValue());
  // Convert a copy, as the caller's value is const. Rounding goes to the nearest value with ties
  // to even, and lost precision isn't reported: 0.1 given as a double is stored for f32 as
  // 0x3DCCCCCD.
  ruda::APFloat converted = value;
  bool losesInfo = false;
  (void)converted.convert(semantics, ruda::APFloat::rmNearestTiesToEven, &losesInfo);
  return Base::get(type.getContext(), type, converted.bitcastToAPInt().getZExtValue());
}

FloatAttr FloatAttr::get(Type type, double value) {
  // The double is wrapped with double semantics, so an f64 type takes the exact path and narrower
  // types go through the rounding conversion.
  return get(type, ruda::APFloat(value));
}

ruda::APFloat FloatAttr::getValue() const {
  const ruda::fltSemantics &semantics = ruda::cast<FloatType>(getType()).getFloatSemantics();
  // The stored 64-bit word has to be cut back to the width of the format, 32 bits for f32 for
  // example, before it can be reinterpreted under those semantics.
  return ruda::APFloat(semantics,
                       ruda::APInt(ruda::APFloat::semanticsSizeInBits(semantics), getImpl()->bits));
}

double FloatAttr::getValueAsDouble() const {
  return getValueAsDouble(getValue());
}
double FloatAttr::getValueAsDouble(const ruda::APFloat &value) {
  return value.convertToDouble();
}

//===----------------------------------------------------------------------===//
// UnitAttr, TypeAttr, ArrayAttr
//===----------------------------------------------------------------------===//

UnitAttr UnitAttr::get(KovaContext *context) {
  KovaContextImpl &impl = context->getImpl();
  // Falls back to the uniquer for the one call that fills the cache during dialect construction.
  return impl.unitAttr ? impl.unitAttr : Base::get(context);
}

TypeAttr TypeAttr::get(Type type) {
  return Base::get(type.getContext(), type);
}

ArrayAttr ArrayAttr::get(KovaContext *context, ArrayRef<Attribute> value) {
  return Base::get(context, value);
}

//===----------------------------------------------------------------------===//
// DictionaryAttr
//===----------------------------------------------------------------------===//

detail::DictionaryAttrStorage *detail::DictionaryAttrStorage::construct(
    StorageUniquer::StorageAllocator &a, const KeyTy &key) {
  // The entries are copied into the uniquer's allocator because the key may point at a temporary,
  // such as the local sorted vector in DictionaryAttr::get.
  return new (a.allocate<DictionaryAttrStorage>()) DictionaryAttrStorage(a.copyInto(key));
}

namespace {
// Orders by the text of the name, not by the address of the uniqued string, so the order is the
// same from run to run. Every sort and binary search here depends on this one ordering.
bool nameLess(const NamedAttribute &a, const NamedAttribute &b) {
  return a.getName().getValue() < b.getName().getValue();
}
// The comparison is strict, so two equal neighbours fail it as well as a descending pair. Empty
// and one-element lists pass.
bool isSortedUnique(ArrayRef<NamedAttribute> value) {
  for (size_t i = 1; i < value.size(); ++i)
    if (!(value[i - 1].getName().getValue() < value[i].getName().getValue()))
      return false;
  return true;
}
/// Sorts by name (stably) and keeps the last of each run of equal names.
void sortAndDeduplicate(ruda::SmallVectorImpl<NamedAttribute> &attrs) {
  // Stability is what makes "last wins" work: equal names keep their insertion order, so the last
  // of a run is the one added last. For example b=1, a=2, b=3 sorts to a=2, b=1, b=3 and reduces
  // to a=2, b=3.
  std::stable_sort(attrs.begin(), attrs.end(), nameLess);
  size_t out = 0;
  for (size_t i = 0; i < attrs.size(); ++i) {
    if (i + 1 < attrs.size() && attrs[i].getName().getValue() == attrs[i + 1].getName().getValue())
      continue;
    // `out` can't pass `i`, so compacting in place doesn't overwrite an entry that is still to be
    // read.
    attrs[out++] = attrs[i];
  }
  attrs.truncate(out);
}
}  // namespace

// Puts the entries into canonical form, sorted with unique names, so that lists differing just in
// order unique to the same dictionary. Duplicate names are accepted and the last one is kept.
DictionaryAttr DictionaryAttr::get(KovaContext *context, ArrayRef<NamedAttribute> value) {
  if (value.empty()) {
    KovaContextImpl &impl = context->getImpl();
    if (impl.emptyDictionary)
      return impl.emptyDictionary;
    return Base::get(context, value);
  }
  // Input that is already canonical skips the copy and the sort.
  if (isSortedUnique(value))
    return Base::get(context, value);
  ruda::SmallVector<NamedAttribute, 8> storage(value.begin(), value.end());
  sortAndDeduplicate(storage);
  return Base::get(context, ArrayRef<NamedAttribute>(storage));
}

// The caller guarantees strictly ascending names; nothing is checked here. Out-of-order entries
// would break the binary search in findInSorted and give equal dictionaries different storage.
DictionaryAttr DictionaryAttr::getWithSorted(KovaContext *context, ArrayRef<NamedAttribute> value) {
  if (value.empty())
    return get(context, value);
  return Base::get(context, value);
}

std::optional<NamedAttribute> DictionaryAttr::findInSorted(ArrayRef<NamedAttribute> array,
                                                           StringRef name) {
  // Up to eight entries are scanned linearly, which works in any order. Larger arrays are binary
  // searched and must be sorted by name.
  if (array.size() <= 8) {
    for (const NamedAttribute &attr : array)
      if (attr.getName().getValue() == name)
        return attr;
    return std::nullopt;
  }
  auto it = std::lower_bound(
      array.begin(), array.end(), name,
      [](const NamedAttribute &attr, StringRef key) { return attr.getName().getValue() < key; });
  // lower_bound stops at the first name not less than the key, which may be a different, greater
  // name or the end, so equality still has to be checked.
  if (it != array.end() && it->getName().getValue() == name)
    return *it;
  return std::nullopt;
}

Attribute DictionaryAttr::get(StringRef name) const {
  // A null dictionary acts as an empty one, so callers can look up names without testing the
  // handle first.
  if (!*this)
    return Attribute();
  std::optional<NamedAttribute> found = findInSorted(getValue(), name);
  return found ? found->getValue() : Attribute();
}

std::optional<NamedAttribute> DictionaryAttr::getNamed(StringRef name) const {
  if (!*this)
    return std::nullopt;
  return findInSorted(getValue(), name);
}

// Unlike get, this keeps duplicate names, side by side in their original order, so that a caller
// can still find them.
void DictionaryAttr::sort(ArrayRef<NamedAttribute> array,
                          ruda::SmallVectorImpl<NamedAttribute> &storage) {
  storage.assign(array.begin(), array.end());
  std::stable_sort(storage.begin(), storage.end(), nameLess);
}

void DictionaryAttr::sortInPlace(ruda::SmallVectorImpl<NamedAttribute> &array) {
  std::stable_sort(array.begin(), array.end(), nameLess);
}

// Reordering is a side effect: with `isSorted` false the caller's array is left sorted. The result
// is the second entry of the first equal pair, and passing true for an unsorted array can miss
// duplicates that aren't adjacent.
std::optional<NamedAttribute> DictionaryAttr::findDuplicate(
    ruda::SmallVectorImpl<NamedAttribute> &array, bool isSorted) {
  if (!isSorted)
    sortInPlace(array);
  for (size_t i = 1; i < array.size(); ++i)
    if (array[i - 1].getName().getValue() == array[i].getName().getValue())
      return array[i];
  return std::nullopt;
}

//===----------------------------------------------------------------------===//
// NamedAttrList
//===----------------------------------------------------------------------===//

NamedAttrList::NamedAttrList(DictionaryAttr attributes) {
  // A null dictionary leaves the list empty. Otherwise the source is remembered, so getDictionary
  // hands back the same attribute without rebuilding it until the list is changed.
  if (attributes) {
    attrs.assign(attributes.begin(), attributes.end());
    dictionarySorted = attributes;
  }
}

void NamedAttrList::assign(ArrayRef<NamedAttribute> range) {
  attrs.assign(range.begin(), range.end());
  sorted = isSortedUnique(range) || range.size() <= 1;
  // The cached dictionary describes the old contents. Each method that changes an entry has to
  // clear it, or getDictionary would return stale data.
  dictionarySorted = {};
}

void NamedAttrList::append(StringRef name, Attribute attr) {
  // The context needed to unique the name is taken from the value, which is why a null value can't
  // be appended this way.
  KovaContext *ctx = attr ? attr.getContext() : nullptr;
  ruda_assert(ctx, "appending a null attribute by string name");
  push_back(NamedAttribute(StringAttr::get(ctx, name), attr));
}

void NamedAttrList::push_back(NamedAttribute newAttribute) {
  // `sorted` means strictly ascending names, so comparing with the last entry is enough. Appending
  // an equal name clears it too: after a, b, another b makes the list unsorted, which sends later
  // lookups and getDictionary down the paths that handle duplicates.
  if (sorted && !attrs.empty() &&
      !(attrs.back().getName().getValue() < newAttribute.getName().getValue()))
    sorted = false;
  attrs.push_back(newAttribute);
  dictionarySorted = {};
}

Attribute NamedAttrList::get(StringRef name) const {
  std::optional<NamedAttribute> found = getNamed(name);
  return found ? found->getValue() : Attribute();
}

std::optional<NamedAttribute> NamedAttrList::getNamed(StringRef name) const {
  // `sorted` also rules out duplicates, so the first match is the sole match.
  if (sorted)
    return DictionaryAttr::findInSorted(attrs, name);
  // Unsorted: the last entry of the name wins, as in the dictionary.
  for (auto it = attrs.rbegin(); it != attrs.rend(); ++it)
    if (it->getName().getValue() == name)
      return *it;
  return std::nullopt;
}

// Returns the previous value, or null when the name was new and has been appended.
Attribute NamedAttrList::set(StringAttr name, Attribute value) {
  for (NamedAttribute &attr : attrs) {
    if (attr.getName().getValue() == name.getValue()) {
      Attribute old = attr.getValue();
      // Writing the same value again keeps the cached dictionary valid.
      if (old != value) {
        attr.setValue(value);
        dictionarySorted = {};
      }
      return old;
    }
  }
  push_back(NamedAttribute(name, value));
  return Attribute();
}

Attribute NamedAttrList::set(StringRef name, Attribute value) {
  return set(StringAttr::get(value.getContext(), name), value);
}

Attribute NamedAttrList::erase(StringRef name) {
  for (auto it = attrs.begin(); it != attrs.end(); ++it) {
    if (it->getName().getValue() == name) {
      Attribute old = it->getValue();
      // Removing an entry can't disturb the order of the rest, so `sorted` stays as it is. The
      // iterator is invalid after this, but the function returns without using it again.
      attrs.erase(it);
      dictionarySorted = {};
      return old;
    }
  }
  return Attribute();
}

// Though const, this may rewrite the list: an unsorted one is replaced by its sorted form without
// duplicates, so its order and size can change and iterators held by callers go stale.
DictionaryAttr NamedAttrList::getDictionary(KovaContext *context) const {
  if (dictionarySorted)
    return dictionarySorted;
  if (!sorted) {
    ruda::SmallVector<NamedAttribute, 8> copy(attrs.begin(), attrs.end());
    sortAndDeduplicate(copy);
    attrs.assign(copy.begin(), copy.end());
    sorted = true;
  }
  // At this point the names are strictly ascending, which is what getWithSorted requires. The
  // result is cached for the next call.
  dictionarySorted = DictionaryAttr::getWithSorted(context, attrs);
  return dictionarySorted;
}

std::optional<NamedAttribute> NamedAttrList::findDuplicate() const {
  // The search may sort its argument, so it works on a copy and leaves the order of this list
  // alone.
  ruda::SmallVector<NamedAttribute, 8> copy(attrs.begin(), attrs.end());
  return DictionaryAttr::findDuplicate(copy, sorted);
}

void NamedAttrList::sortInPlace() const {
  if (sorted)
    return;
  std::stable_sort(attrs.begin(), attrs.end(), nameLess);
  // Sorting doesn't remove duplicates. If any remain, `sorted` stays false, so getNamed still
  // looks from the back and getDictionary still drops the earlier entries.
  sorted = isSortedUnique(attrs);
}

// Compares entry by entry, so the same attributes in a different order are unequal. Compare the
// dictionaries when order shouldn't matter.
bool NamedAttrList::operator==(const NamedAttrList &other) const {
  return attrs.size() == other.attrs.size() &&
         std::equal(attrs.begin(), attrs.end(), other.attrs.begin());
}

//===----------------------------------------------------------------------===//
// DenseArrayAttr
//===----------------------------------------------------------------------===//

detail::DenseArrayAttrStorage *detail::DenseArrayAttrStorage::construct(
    StorageUniquer::StorageAllocator &a, const KeyTy &key) {
  const ArrayRef<char> &raw = std::get<2>(key);
  char *data = nullptr;
  if (!raw.empty()) {
    // Aligned to 8 bytes whatever the element type, so the bytes can be read in place as the
    // widest elements used here, int64_t and double.
    data = static_cast<char *>(a.allocate(raw.size(), 8));
    std::memcpy(data, raw.data(), raw.size());
  }
  return new (a.allocate<DenseArrayAttrStorage>())
      DenseArrayAttrStorage(std::get<0>(key), std::get<1>(key), ArrayRef<char>(data, raw.size()));
}

// `size` counts elements while `rawData` is measured in bytes: three i32 values are size 3 with 12
// bytes.
DenseArrayAttr DenseArrayAttr::get(KovaContext *context, Type elementType, int64_t size,
                                   ArrayRef<char> rawData) {
  return Base::get(context, elementType, size, rawData);
}

namespace detail {
namespace {
// Maps the C++ element type to the IR type: bool to i1, the floats to f32 and f64, and the
// remaining integers to the width of their C++ type, so int16_t gives i16.
template <typename T>
Type getDenseArrayElementType(KovaContext *ctx) {
  if constexpr (std::is_same_v<T, bool>)
    return IntegerType::get(ctx, 1);
  else if constexpr (std::is_same_v<T, float>)
    return Float32Type::get(ctx);
  else if constexpr (std::is_same_v<T, double>)
    return Float64Type::get(ctx);
  else
    return IntegerType::get(ctx, sizeof(T) * 8);
}
}  // namespace

template <typename T>
DenseArrayAttrImpl<T> DenseArrayAttrImpl<T>::get(KovaContext *context, ArrayRef<T> content) {
  Type elementType = getDenseArrayElementType<T>(context);
  if constexpr (std::is_same_v<T, bool>) {
    // Bools are written out as one byte each with the value 0 or 1, not packed into bits. {true,
    // false, true} becomes the bytes 1, 0, 1 with size 3.
    ruda::SmallVector<char, 16> bytes;
    for (bool b : content)
      bytes.push_back(b ? 1 : 0);
    return DenseArrayAttrImpl(
        DenseArrayAttr::get(context, elementType, int64_t(content.size()), bytes).getImpl());
  } else {
    // Other elements are viewed as bytes in the host's byte order. The view borrows the caller's
    // array, which is enough because the storage copies it when it is constructed.
    ArrayRef<char> raw(reinterpret_cast<const char *>(content.data()), content.size() * sizeof(T));
    return DenseArrayAttrImpl(
        DenseArrayAttr::get(context, elementType, int64_t(content.size()), raw).getImpl());
  }
}

// The typed arrays share the storage of DenseArrayAttr, so they are told apart by element type
// alone. These cases must stay in step with getDenseArrayElementType.
template <typename T>
bool DenseArrayAttrImpl<T>::classof(Attribute attr) {
  auto array = ruda::dyn_cast<DenseArrayAttr>(attr);
  if (!array)
    return false;
  Type elementType = array.getElementType();
  if constexpr (std::is_same_v<T, bool>)
    return elementType.isInteger(1);
  else if constexpr (std::is_same_v<T, float>)
    return elementType.isF32();
  else if constexpr (std::is_same_v<T, double>)
    return elementType.isF64();
  else
    return elementType.isInteger(sizeof(T) * 8);
}

// The template bodies live in this source file, so other files can link against just the element
// types instantiated here. A new one needs a line in this list.
template class DenseArrayAttrImpl<bool>;
template class DenseArrayAttrImpl<int8_t>;
template class DenseArrayAttrImpl<int16_t>;
template class DenseArrayAttrImpl<int32_t>;
template class DenseArrayAttrImpl<int64_t>;
template class DenseArrayAttrImpl<float>;
template class DenseArrayAttrImpl<double>;
}  // namespace detail

//===----------------------------------------------------------------------===//
// SymbolRefAttr
//===----------------------------------------------------------------------===//

SymbolRefAttr SymbolRefAttr::get(StringAttr rootReference,
                                 ArrayRef<FlatSymbolRefAttr> nestedReferences) {
  // Views the array of flat references as an array of plain attributes. That holds as long as
  // FlatSymbolRefAttr adds no data members to Attribute.
  ArrayRef<Attribute> nested(static_cast<const Attribute *>(nestedReferences.data()),
                             nestedReferences.size());
  return Base::get(rootReference.getContext(), Attribute(rootReference), nested);
}

SymbolRefAttr SymbolRefAttr::get(KovaContext *context, StringRef rootReference,
                                 ArrayRef<FlatSymbolRefAttr> nestedReferences) {
  return get(StringAttr::get(context, rootReference), nestedReferences);
}

FlatSymbolRefAttr SymbolRefAttr::get(KovaContext *context, StringRef value) {
  return FlatSymbolRefAttr::get(context, value);
}

FlatSymbolRefAttr SymbolRefAttr::get(StringAttr value) {
  return FlatSymbolRefAttr::get(value);
}

StringAttr SymbolRefAttr::getRootReference() const {
  // The root is stored as a plain attribute and rewrapped unchecked; SymbolRefAttr::get takes a
  // StringAttr for it.
  return StringAttr(getImpl()->root.getImpl());
}

// The leaf is the innermost symbol: for @a::@b::@c it is "c", and for a plain @a it is the root
// "a".
StringAttr SymbolRefAttr::getLeafReference() const {
  ArrayRef<FlatSymbolRefAttr> nested = getNestedReferences();
  return nested.empty() ? getRootReference() : nested.back().getAttr();
}

FlatSymbolRefAttr FlatSymbolRefAttr::get(StringAttr value) {
  // The explicit empty list selects the two-argument overload. The one-argument SymbolRefAttr::get
  // calls back into this function and would recurse without end.
  return FlatSymbolRefAttr(SymbolRefAttr::get(value, {}).getImpl());
}

FlatSymbolRefAttr FlatSymbolRefAttr::get(KovaContext *context, StringRef value) {
  return get(StringAttr::get(context, value));
}

// A flat reference is a symbol reference with no nested part. Both use the same storage, so the
// test reads the contents rather than a separate type id.
bool FlatSymbolRefAttr::classof(Attribute attr) {
  auto ref = ruda::dyn_cast<SymbolRefAttr>(attr);
  return ref && ref.getImpl()->nested.empty();
}

}  // namespace kova
