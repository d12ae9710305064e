// Names of the TOSA enumerations, both ways, from their tables.
#include "kova/Dialect/Tosa/TosaEnums.h"

namespace kova::tosa {
namespace {

// Translates enumerators to names and back by a linear scan of each enumeration's table, with the
// public function pairs generated from the .def file. An enumerator missing from its table yields
// an empty name, which the target environment check relies on to detect unknown values.
template <typename EnumT>
ruda::StringRef lookupName(EnumT value) {
  for (const EnumEntry<EnumT> &entry : EnumTable<EnumT>::entries)
    if (entry.value == value)
      return entry.name;
  return {};
}

// The match is exact, including case; an unknown name gives nullopt and leaves the error message
// to the caller.
template <typename EnumT>
std::optional<EnumT> lookupValue(ruda::StringRef name) {
  for (const EnumEntry<EnumT> &entry : EnumTable<EnumT>::entries)
    if (name == entry.name)
      return entry.value;
  return std::nullopt;
}

}  // namespace

#define TOSA_ENUM(Enum, Enumerators)                          \
  ruda::StringRef stringify##Enum(Enum value) {               \
    return lookupName(value);                                 \
  }                                                           \
  std::optional<Enum> symbolize##Enum(ruda::StringRef name) { \
    return lookupValue<Enum>(name);                           \
  }
#include "kova/Dialect/Tosa/TosaEnums.def"

}  // namespace kova::tosa
