// The TOSA target environment in its queried form: the specification
// version, the eight limits of the level, and the enabled profiles and
// extensions. `TargetEnvAttr` (TosaAttributes.h) is its stored form, the
// module attribute "tosa.target_env"; `TargetEnv::createTargetEnvFromAttr`
// turns one into the other.
#ifndef KOVA_DIALECT_TOSA_TARGETENV_H
#define KOVA_DIALECT_TOSA_TARGETENV_H

#include "kova/Dialect/Tosa/TosaEnums.h"
#include "kova/IR/Export.h"
#include "kova/IR/Location.h"
#include "ruda/ArrayRef.h"
#include "ruda/LogicalResult.h"
#include "ruda/SmallVector.h"

#include <cstdint>
#include <string>

namespace kova {
class ModuleOp;
class Operation;
}  // namespace kova

namespace kova::tosa {

class TargetEnvAttr;

/// A specification version: major and minor numbers and whether it is a
/// draft. Any values can be held, not only the versions the dialect names.
class TosaSpecificationVersion {
public:
  constexpr TosaSpecificationVersion() = default;
  constexpr TosaSpecificationVersion(uint32_t major, uint32_t minor, bool draft = false)
      : major(major), minor(minor), draft(draft) {}
  /// 1.0 for V_1_0, 1.1 draft for V_1_1_DRAFT.
  KOVA_EXPORT explicit TosaSpecificationVersion(SpecificationVersion version);

  constexpr uint32_t getMajor() const { return major; }
  constexpr uint32_t getMinor() const { return minor; }
  constexpr bool isDraft() const { return draft; }

  constexpr bool operator==(const TosaSpecificationVersion &) const = default;

private:
  uint32_t major = 0;
  uint32_t minor = 0;
  bool draft = false;
};

/// "major.minor", followed by ".draft" for a draft: "1.0", "1.1.draft".
KOVA_EXPORT std::string stringifyVersion(TosaSpecificationVersion version);

/// The eight limits of a level, in their reference order.
struct TosaLevel {
  int32_t MAX_RANK = 0;
  int32_t MAX_KERNEL = 0;
  int32_t MAX_STRIDE = 0;
  int32_t MAX_SCALE = 0;
  int32_t MAX_LOG2_SIZE = 0;
  int32_t MAX_NESTING = 0;
  int32_t MAX_TENSOR_LIST_SIZE = 0;
  int32_t MAX_SHAPE_LEN = 0;

  constexpr bool operator==(const TosaLevel &) const = default;
};

inline constexpr TosaLevel TOSA_LEVEL_NONE = {32, 2147483647, 2147483647, 2048, 63, 256, 256, 64};
inline constexpr TosaLevel TOSA_LEVEL_EIGHTK = {6, 8192, 8192, 256, 31, 6, 64, 16};

/// The limits of a named level.
constexpr TosaLevel getLevelLimits(Level level) {
  return level == Level::none ? TOSA_LEVEL_NONE : TOSA_LEVEL_EIGHTK;
}

class KOVA_EXPORT TargetEnv {
public:
  /// Version 0.0, all limits 0, nothing enabled.
  TargetEnv() = default;
  /// Any version, limits and sets (duplicates in the lists are harmless).
  TargetEnv(TosaSpecificationVersion version, const TosaLevel &level,
            ruda::ArrayRef<Profile> profiles, ruda::ArrayRef<Extension> extensions);
  TargetEnv(SpecificationVersion version, Level level, ruda::ArrayRef<Profile> profiles,
            ruda::ArrayRef<Extension> extensions)
      : TargetEnv(TosaSpecificationVersion(version), getLevelLimits(level), profiles, extensions) {}

  /// The environment an attribute describes. Fails, with an error at `loc`,
  /// for a null attribute or one whose values are outside the enumerations.
  static ruda::FailureOr<TargetEnv> createTargetEnvFromAttr(TargetEnvAttr attr, Location loc);
  /// Whether an environment can be built from `attr`; the same error as
  /// createTargetEnvFromAttr on failure. Every combination of known values is
  /// accepted (an extension newer than the version included): whether an
  /// operation may use it is for validation to judge.
  static ruda::LogicalResult verifyTargetInformation(TargetEnvAttr attr, Location loc);

  TosaSpecificationVersion getSpecVersion() const { return version; }
  const TosaLevel &getLevel() const { return level; }

  bool allows(Profile profile) const { return (profileMask & bit(profile)) != 0; }
  bool allows(Extension extension) const { return (extensionMask & bit(extension)) != 0; }

  /// True when a member of `modes` is enabled (false for an empty list).
  template <typename T>
  bool allowsAnyOf(ruda::ArrayRef<T> modes) const {
    for (T mode : modes)
      if (allows(mode))
        return true;
    return false;
  }
  /// True when no member of `modes` is missing (true for an empty list).
  template <typename T>
  bool allowsAllOf(ruda::ArrayRef<T> modes) const {
    for (T mode : modes)
      if (!allows(mode))
        return false;
    return true;
  }
  // The same for any list that converts to an ArrayRef (small vectors).
  bool allowsAnyOf(ruda::ArrayRef<Profile> modes) const { return allowsAnyOf<Profile>(modes); }
  bool allowsAnyOf(ruda::ArrayRef<Extension> modes) const { return allowsAnyOf<Extension>(modes); }
  bool allowsAllOf(ruda::ArrayRef<Profile> modes) const { return allowsAllOf<Profile>(modes); }
  bool allowsAllOf(ruda::ArrayRef<Extension> modes) const { return allowsAllOf<Extension>(modes); }

  /// The enabled values in ascending order.
  ruda::SmallVector<Profile, 2> getProfiles() const;
  ruda::SmallVector<Extension, 4> getExtensions() const;

private:
  template <typename T>
  static uint32_t bit(T mode) {
    uint32_t v = static_cast<uint32_t>(mode);
    return v < 32 ? uint32_t(1) << v : 0;
  }

  TosaSpecificationVersion version;
  TosaLevel level;
  uint32_t profileMask = 0;
  uint32_t extensionMask = 0;
};

/// The target environment in force for `module`: its "tosa.target_env"
/// attribute when that is a TargetEnvAttr; the default environment (1.0,
/// level 8k, pro_int and pro_fp, no extensions) when the module has none;
/// null when the attribute is of another kind.
KOVA_EXPORT TargetEnvAttr lookupTargetEnvOrDefault(Operation *module);

/// The default environment attribute.
KOVA_EXPORT TargetEnvAttr getDefaultTargetEnv(KovaContext *context);

}  // namespace kova::tosa

#endif  // KOVA_DIALECT_TOSA_TARGETENV_H
