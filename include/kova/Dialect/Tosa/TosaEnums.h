// The TOSA enumerations (TosaEnums.def): profiles, extensions, levels,
// specification versions, and the enumerated attribute values of the
// operations (rounding, NaN propagation, resize mode, block size). Each has
// `stringify<Enum>`, giving its printed name, and `symbolize<Enum>`, giving
// the value of a name or nothing for a name the dialect does not know. Names
// are exact and case-sensitive. EnumTable<Enum> lists the enumerators in
// table order with their names.
#ifndef KOVA_DIALECT_TOSA_TOSAENUMS_H
#define KOVA_DIALECT_TOSA_TOSAENUMS_H

#include "kova/IR/Export.h"
#include "ruda/StringRef.h"

#include <cstdint>
#include <optional>

namespace kova::tosa {

#define TOSA_ENUM(Enum, Enumerators) enum class Enum : uint32_t { TOSA_ENUMS_UNPAREN Enumerators };
#define TOSA_ENUMS_UNPAREN(...) __VA_ARGS__
#define ENUMERATOR(name, value, spelling) name = value,
#include "kova/Dialect/Tosa/TosaEnums.def"

/// One enumerator and its printed name.
template <typename EnumT>
struct EnumEntry {
  EnumT value;
  ruda::StringRef name;
};

/// The enumerators of EnumT in table order: `entries`.
template <typename EnumT>
struct EnumTable;

template <typename EnumT>
std::optional<EnumT> symbolizeEnum(ruda::StringRef name);

// For each enumeration: its table, the printed name of a value (the empty
// string for a value outside the enumeration, a cast from an arbitrary
// integer), the value of a name, and the same two functions under one name
// for code generic over the enumeration.
#define TOSA_ENUM(Enum, Enumerators)                                               \
  template <>                                                                      \
  struct EnumTable<Enum> {                                                         \
    using E = Enum;                                                                \
    static constexpr EnumEntry<Enum> entries[] = {TOSA_ENUMS_UNPAREN Enumerators}; \
  };                                                                               \
  KOVA_EXPORT ruda::StringRef stringify##Enum(Enum value);                         \
  KOVA_EXPORT std::optional<Enum> symbolize##Enum(ruda::StringRef name);           \
  inline ruda::StringRef stringifyEnum(Enum value) {                               \
    return stringify##Enum(value);                                                 \
  }                                                                                \
  template <>                                                                      \
  inline std::optional<Enum> symbolizeEnum<Enum>(ruda::StringRef name) {           \
    return symbolize##Enum(name);                                                  \
  }
#define ENUMERATOR(name, value, spelling) {E::name, spelling},
#include "kova/Dialect/Tosa/TosaEnums.def"
#undef TOSA_ENUMS_UNPAREN

}  // namespace kova::tosa

#endif  // KOVA_DIALECT_TOSA_TOSAENUMS_H
