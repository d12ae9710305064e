// The TOSA enumerations: profiles, extensions, levels, specification
// versions, and the enumerated attribute values of the operations (rounding,
// NaN propagation, resize mode, block size). Each has `stringify<Enum>`,
// giving its printed name, and `symbolize<Enum>`, giving the value of a name
// or nothing for a name the dialect does not know. Names are exact and
// case-sensitive.
#ifndef KOVA_DIALECT_TOSA_TOSAENUMS_H
#define KOVA_DIALECT_TOSA_TOSAENUMS_H

#include "kova/IR/Export.h"
#include "ruda/StringRef.h"

#include <cstdint>
#include <optional>

namespace kova::tosa {

enum class Profile : uint32_t {
  pro_int = 1,
  pro_fp = 2,
};

enum class Extension : uint32_t {
  int16 = 1,
  int4 = 2,
  bf16 = 3,
  fp8e4m3 = 4,
  fp8e5m2 = 5,
  fft = 6,
  variable = 7,
  controlflow = 8,
  doubleround = 9,
  inexactround = 10,
  dynamic = 11,
  mxfp = 12,
  int64 = 13,
  mxfp_conv = 14,
  shape = 15,
};

/// Printed "none" and "8k".
enum class Level : uint32_t {
  none = 0,
  eightK = 1,
};

/// Printed "1.0" and "1.1.draft".
enum class SpecificationVersion : uint32_t {
  V_1_0 = 0,
  V_1_1_DRAFT = 1,
};

enum class RoundingMode : uint32_t {
  SINGLE_ROUND = 1,
  INEXACT_ROUND = 2,
  DOUBLE_ROUND = 3,
};

enum class NanPropagationMode : uint32_t {
  PROPAGATE = 1,
  IGNORE = 2,
};

enum class ResizeMode : uint32_t {
  NEAREST_NEIGHBOR = 1,
  BILINEAR = 2,
};

enum class BlockSize : uint32_t {
  BLOCK_SIZE_1 = 1,
  BLOCK_SIZE_32 = 32,
};

/// The printed name of a value; the empty string for a value outside the
/// enumeration (a cast from an arbitrary integer).
KOVA_EXPORT ruda::StringRef stringifyProfile(Profile value);
KOVA_EXPORT ruda::StringRef stringifyExtension(Extension value);
KOVA_EXPORT ruda::StringRef stringifyLevel(Level value);
KOVA_EXPORT ruda::StringRef stringifySpecificationVersion(SpecificationVersion value);
KOVA_EXPORT ruda::StringRef stringifyRoundingMode(RoundingMode value);
KOVA_EXPORT ruda::StringRef stringifyNanPropagationMode(NanPropagationMode value);
KOVA_EXPORT ruda::StringRef stringifyResizeMode(ResizeMode value);
KOVA_EXPORT ruda::StringRef stringifyBlockSize(BlockSize value);

KOVA_EXPORT std::optional<Profile> symbolizeProfile(ruda::StringRef name);
KOVA_EXPORT std::optional<Extension> symbolizeExtension(ruda::StringRef name);
KOVA_EXPORT std::optional<Level> symbolizeLevel(ruda::StringRef name);
KOVA_EXPORT std::optional<SpecificationVersion> symbolizeSpecificationVersion(ruda::StringRef name);
KOVA_EXPORT std::optional<RoundingMode> symbolizeRoundingMode(ruda::StringRef name);
KOVA_EXPORT std::optional<NanPropagationMode> symbolizeNanPropagationMode(ruda::StringRef name);
KOVA_EXPORT std::optional<ResizeMode> symbolizeResizeMode(ruda::StringRef name);
KOVA_EXPORT std::optional<BlockSize> symbolizeBlockSize(ruda::StringRef name);

/// The same functions under one name, for code generic over the enumeration.
inline ruda::StringRef stringifyEnum(Profile v) { return stringifyProfile(v); }
inline ruda::StringRef stringifyEnum(Extension v) { return stringifyExtension(v); }
inline ruda::StringRef stringifyEnum(Level v) { return stringifyLevel(v); }
inline ruda::StringRef stringifyEnum(SpecificationVersion v) {
  return stringifySpecificationVersion(v);
}
inline ruda::StringRef stringifyEnum(RoundingMode v) { return stringifyRoundingMode(v); }
inline ruda::StringRef stringifyEnum(NanPropagationMode v) {
  return stringifyNanPropagationMode(v);
}
inline ruda::StringRef stringifyEnum(ResizeMode v) { return stringifyResizeMode(v); }
inline ruda::StringRef stringifyEnum(BlockSize v) { return stringifyBlockSize(v); }

template <typename EnumT>
std::optional<EnumT> symbolizeEnum(ruda::StringRef name);
template <>
inline std::optional<Profile> symbolizeEnum<Profile>(ruda::StringRef n) {
  return symbolizeProfile(n);
}
template <>
inline std::optional<Extension> symbolizeEnum<Extension>(ruda::StringRef n) {
  return symbolizeExtension(n);
}
template <>
inline std::optional<Level> symbolizeEnum<Level>(ruda::StringRef n) {
  return symbolizeLevel(n);
}
template <>
inline std::optional<SpecificationVersion> symbolizeEnum<SpecificationVersion>(ruda::StringRef n) {
  return symbolizeSpecificationVersion(n);
}
template <>
inline std::optional<RoundingMode> symbolizeEnum<RoundingMode>(ruda::StringRef n) {
  return symbolizeRoundingMode(n);
}
template <>
inline std::optional<NanPropagationMode> symbolizeEnum<NanPropagationMode>(ruda::StringRef n) {
  return symbolizeNanPropagationMode(n);
}
template <>
inline std::optional<ResizeMode> symbolizeEnum<ResizeMode>(ruda::StringRef n) {
  return symbolizeResizeMode(n);
}
template <>
inline std::optional<BlockSize> symbolizeEnum<BlockSize>(ruda::StringRef n) {
  return symbolizeBlockSize(n);
}

} // namespace kova::tosa

#endif // KOVA_DIALECT_TOSA_TOSAENUMS_H
