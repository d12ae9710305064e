// The TOSA dialect's attributes: one enumeration attribute per operation
// enumeration (`#tosa.rounding_mode<DOUBLE_ROUND>`, `#tosa.nan_mode<IGNORE>`,
// `#tosa.resize_mode<BILINEAR>`, `#tosa.block_size<BLOCK_SIZE_32>`) and the
// stored target environment `#tosa.target_env<...>`.
#ifndef KOVA_DIALECT_TOSA_TOSAATTRIBUTES_H
#define KOVA_DIALECT_TOSA_TOSAATTRIBUTES_H

#include "kova/Dialect/Tosa/TosaEnums.h"
#include "kova/IR/Attributes.h"

#include <tuple>

namespace kova::tosa {

namespace detail {
// Stores TOSA enumeration values and target environments as attributes whose contents live in
// storage objects built from a key. A `get` call turns typed enumerators into `uint32_t` keys,
// `operator==` compares a key with existing storage, and `construct` builds new storage in the
// allocator. The getters read that storage and cast the integers back. One storage struct serves
// every enumeration attribute, while the target environment has its own because it also carries
// two lists.
struct EnumAttrStorage : public AttributeStorage {
  using KeyTy = uint32_t;
  explicit EnumAttrStorage(uint32_t value) : value(value) {}
  // The key is the bare number and does not say which enumeration it came from; only the ConcreteT
  // given to AttrBase carries that.
  bool operator==(const KeyTy &key) const { return value == key; }
  static EnumAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    return new (a.allocate<EnumAttrStorage>()) EnumAttrStorage(key);
  }
  uint32_t value;
};

/// An attribute holding one value of the enumeration EnumT; `mnemonic` is the
/// name in its text form `#tosa.<mnemonic><NAME>`.
template <typename ConcreteT, typename EnumT>
class EnumAttrBase : public Attribute::AttrBase<ConcreteT, Attribute, EnumAttrStorage> {
public:
  using Super = Attribute::AttrBase<ConcreteT, Attribute, EnumAttrStorage>;
  using Super::Super;
  using ValueType = EnumT;
  // No range check is made: the enumerations have `uint32_t` as underlying type, so the cast keeps
  // any value, even one that names no enumerator.
  static ConcreteT get(KovaContext *context, EnumT value) {
    return Super::get(context, static_cast<uint32_t>(value));
  }
  // Reads through the storage, so the attribute must not be null. EnumKindInfo::value tests for
  // null before calling this.
  EnumT getValue() const { return static_cast<EnumT>(this->getImpl()->value); }
};
}  // namespace detail

// One attribute class per enumeration row of TosaEnums.def that names one.
#define TOSA_ENUM_ATTR(Enum, Attr, Mnemonic, Enumerators)            \
  class KOVA_EXPORT Attr : public detail::EnumAttrBase<Attr, Enum> { \
  public:                                                            \
    using EnumAttrBase::EnumAttrBase;                                \
    static constexpr ruda::StringRef name = "tosa." #Mnemonic;       \
    static constexpr ruda::StringRef mnemonic = #Mnemonic;           \
  };
#include "kova/Dialect/Tosa/TosaEnums.def"

namespace detail {
struct KOVA_EXPORT TargetEnvAttrStorage : public AttributeStorage {
  using KeyTy = std::tuple<uint32_t, uint32_t, ruda::ArrayRef<Profile>, ruda::ArrayRef<Extension>>;
  // Keeps the two lists as views without copying elements, so the arrays passed in must live as
  // long as the storage.
  TargetEnvAttrStorage(uint32_t version, uint32_t level, ruda::ArrayRef<Profile> profiles,
                       ruda::ArrayRef<Extension> extensions)
      : version(version), level(level), profiles(profiles), extensions(extensions) {}
  // List order and repeats count, because nothing sorts or merges the lists before they become
  // part of the key.
  bool operator==(const KeyTy &key) const {
    return version == std::get<0>(key) && level == std::get<1>(key) &&
           profiles == std::get<2>(key) && extensions == std::get<3>(key);
  }
  // Must agree with `operator==`: keys that compare equal have to hash equally, so a field added
  // to one belongs in the other.
  static ruda::hash_code hashKey(const KeyTy &key);
  static TargetEnvAttrStorage *construct(StorageUniquer::StorageAllocator &a, const KeyTy &key) {
    // The key's lists still point at the caller's arrays. Copying them into the allocator lets
    // `get` take temporary lists.
    return new (a.allocate<TargetEnvAttrStorage>())
        TargetEnvAttrStorage(std::get<0>(key), std::get<1>(key), a.copyInto(std::get<2>(key)),
                             a.copyInto(std::get<3>(key)));
  }
  uint32_t version;
  uint32_t level;
  ruda::ArrayRef<Profile> profiles;
  ruda::ArrayRef<Extension> extensions;
};
}  // namespace detail

/// `#tosa.target_env<specification_version = "1.0", level = "8k",
/// profiles = ["pro_int"], extensions = ["int16"]>`: the lists in the order
/// given, duplicates kept.
class KOVA_EXPORT TargetEnvAttr
    : public Attribute::AttrBase<TargetEnvAttr, Attribute, detail::TargetEnvAttrStorage> {
public:
  using Base::Base;
  static constexpr ruda::StringRef name = "tosa.target_env";
  static constexpr ruda::StringRef mnemonic = "target_env";

  static TargetEnvAttr get(KovaContext *context, SpecificationVersion version, Level level,
                           ruda::ArrayRef<Profile> profiles, ruda::ArrayRef<Extension> extensions) {
    return Base::get(context, static_cast<uint32_t>(version), static_cast<uint32_t>(level),
                     profiles, extensions);
  }

  SpecificationVersion getSpecificationVersion() const {
    return static_cast<SpecificationVersion>(getImpl()->version);
  }
  Level getLevel() const { return static_cast<Level>(getImpl()->level); }
  // The view points into the attribute's storage, not at the array once given to `get`.
  ruda::ArrayRef<Profile> getProfiles() const { return getImpl()->profiles; }
  ruda::ArrayRef<Extension> getExtensions() const { return getImpl()->extensions; }
};

}  // namespace kova::tosa

// The table is expanded again out here because the macro spells each class with its full
// namespace.
#define TOSA_ENUM_ATTR(Enum, Attr, Mnemonic, Enumerators) \
  KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::Attr)
#include "kova/Dialect/Tosa/TosaEnums.def"
// Written by hand, as this class has no row in the enumeration table.
KOVA_DECLARE_EXPLICIT_TYPE_ID(kova::tosa::TargetEnvAttr)

#endif  // KOVA_DIALECT_TOSA_TOSAATTRIBUTES_H
