// Names of the TOSA enumerations, both ways, from one constant table per
// enumeration.
#include "kova/Dialect/Tosa/TosaEnums.h"

namespace kova::tosa {
namespace {

template <typename EnumT>
struct EnumName {
  EnumT value;
  const char *name;
};

constexpr EnumName<Profile> profileNames[] = {
    {Profile::pro_int, "pro_int"},
    {Profile::pro_fp, "pro_fp"},
};

constexpr EnumName<Extension> extensionNames[] = {
    {Extension::int16, "int16"},
    {Extension::int4, "int4"},
    {Extension::bf16, "bf16"},
    {Extension::fp8e4m3, "fp8e4m3"},
    {Extension::fp8e5m2, "fp8e5m2"},
    {Extension::fft, "fft"},
    {Extension::variable, "variable"},
    {Extension::controlflow, "controlflow"},
    {Extension::doubleround, "doubleround"},
    {Extension::inexactround, "inexactround"},
    {Extension::dynamic, "dynamic"},
    {Extension::mxfp, "mxfp"},
    {Extension::int64, "int64"},
    {Extension::mxfp_conv, "mxfp_conv"},
    {Extension::shape, "shape"},
};

constexpr EnumName<Level> levelNames[] = {
    {Level::none, "none"},
    {Level::eightK, "8k"},
};

constexpr EnumName<SpecificationVersion> versionNames[] = {
    {SpecificationVersion::V_1_0, "1.0"},
    {SpecificationVersion::V_1_1_DRAFT, "1.1.draft"},
};

constexpr EnumName<RoundingMode> roundingModeNames[] = {
    {RoundingMode::SINGLE_ROUND, "SINGLE_ROUND"},
    {RoundingMode::INEXACT_ROUND, "INEXACT_ROUND"},
    {RoundingMode::DOUBLE_ROUND, "DOUBLE_ROUND"},
};

constexpr EnumName<NanPropagationMode> nanModeNames[] = {
    {NanPropagationMode::PROPAGATE, "PROPAGATE"},
    {NanPropagationMode::IGNORE, "IGNORE"},
};

constexpr EnumName<ResizeMode> resizeModeNames[] = {
    {ResizeMode::NEAREST_NEIGHBOR, "NEAREST_NEIGHBOR"},
    {ResizeMode::BILINEAR, "BILINEAR"},
};

constexpr EnumName<BlockSize> blockSizeNames[] = {
    {BlockSize::BLOCK_SIZE_32, "BLOCK_SIZE_32"},
    {BlockSize::BLOCK_SIZE_1, "BLOCK_SIZE_1"},
};

template <typename EnumT, size_t N>
ruda::StringRef lookupName(const EnumName<EnumT> (&table)[N], EnumT value) {
  for (const EnumName<EnumT> &entry : table)
    if (entry.value == value)
      return entry.name;
  return {};
}

template <typename EnumT, size_t N>
std::optional<EnumT> lookupValue(const EnumName<EnumT> (&table)[N], ruda::StringRef name) {
  for (const EnumName<EnumT> &entry : table)
    if (name == entry.name)
      return entry.value;
  return std::nullopt;
}

} // namespace

ruda::StringRef stringifyProfile(Profile v) { return lookupName(profileNames, v); }
ruda::StringRef stringifyExtension(Extension v) { return lookupName(extensionNames, v); }
ruda::StringRef stringifyLevel(Level v) { return lookupName(levelNames, v); }
ruda::StringRef stringifySpecificationVersion(SpecificationVersion v) {
  return lookupName(versionNames, v);
}
ruda::StringRef stringifyRoundingMode(RoundingMode v) { return lookupName(roundingModeNames, v); }
ruda::StringRef stringifyNanPropagationMode(NanPropagationMode v) {
  return lookupName(nanModeNames, v);
}
ruda::StringRef stringifyResizeMode(ResizeMode v) { return lookupName(resizeModeNames, v); }
ruda::StringRef stringifyBlockSize(BlockSize v) { return lookupName(blockSizeNames, v); }

std::optional<Profile> symbolizeProfile(ruda::StringRef n) { return lookupValue(profileNames, n); }
std::optional<Extension> symbolizeExtension(ruda::StringRef n) {
  return lookupValue(extensionNames, n);
}
std::optional<Level> symbolizeLevel(ruda::StringRef n) { return lookupValue(levelNames, n); }
std::optional<SpecificationVersion> symbolizeSpecificationVersion(ruda::StringRef n) {
  return lookupValue(versionNames, n);
}
std::optional<RoundingMode> symbolizeRoundingMode(ruda::StringRef n) {
  return lookupValue(roundingModeNames, n);
}
std::optional<NanPropagationMode> symbolizeNanPropagationMode(ruda::StringRef n) {
  return lookupValue(nanModeNames, n);
}
std::optional<ResizeMode> symbolizeResizeMode(ruda::StringRef n) {
  return lookupValue(resizeModeNames, n);
}
std::optional<BlockSize> symbolizeBlockSize(ruda::StringRef n) {
  return lookupValue(blockSizeNames, n);
}

} // namespace kova::tosa
