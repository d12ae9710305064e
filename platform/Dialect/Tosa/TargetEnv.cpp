// The target environment: its construction from the stored attribute, the
// check of an attribute, the default environment and version texts.
#include "kova/Dialect/Tosa/TargetEnv.h"
#include "kova/Dialect/Tosa/TosaAttributes.h"
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/Operation.h"

using namespace kova;
using namespace kova::tosa;

// Turns the target attribute of a module into a TargetEnv that passes can query. Lookup yields the
// stored attribute or a default, verification rejects enumerators that have no name, and only then
// is the environment built, with profiles and extensions packed into bit masks. The order matters
// because this conversion maps every value other than V_1_0 to the 1.1 draft, so an unknown
// version has to be caught beforehand.
TosaSpecificationVersion::TosaSpecificationVersion(SpecificationVersion version)
    : TosaSpecificationVersion(version == SpecificationVersion::V_1_0
                                   ? TosaSpecificationVersion(1, 0, false)
                                   : TosaSpecificationVersion(1, 1, true)) {}

// Version (1, 1, draft) gives "1.1.draft" and (1, 0, not draft) gives "1.0".
std::string kova::tosa::stringifyVersion(TosaSpecificationVersion version) {
  std::string text = std::to_string(version.getMajor()) + "." + std::to_string(version.getMinor());
  if (version.isDraft())
    text += ".draft";
  return text;
}

TargetEnv::TargetEnv(TosaSpecificationVersion version, const TosaLevel &level,
                     ruda::ArrayRef<Profile> profiles, ruda::ArrayRef<Extension> extensions)
    : version(version), level(level) {
  // Setting bits makes duplicates harmless and drops the order in which the profiles were listed.
  for (Profile p : profiles)
    profileMask |= bit(p);
  for (Extension e : extensions)
    extensionMask |= bit(e);
}

ruda::SmallVector<Profile, 2> TargetEnv::getProfiles() const {
  ruda::SmallVector<Profile, 2> result;
  // Bit v stands for the enumerator with value v, so the list comes out in ascending enumerator
  // order: a mask of 0b101 yields the enumerators 0 and 2. An enumerator of 32 or more would not
  // be found.
  for (uint32_t v = 0; v < 32; ++v)
    if (profileMask & (uint32_t(1) << v))
      result.push_back(static_cast<Profile>(v));
  return result;
}

ruda::SmallVector<Extension, 4> TargetEnv::getExtensions() const {
  ruda::SmallVector<Extension, 4> result;
  for (uint32_t v = 0; v < 32; ++v)
    if (extensionMask & (uint32_t(1) << v))
      result.push_back(static_cast<Extension>(v));
  return result;
}

// Reports the first problem found at `loc`. An enumerator counts as unknown when its stringify
// function returns an empty name, and its number is printed instead. The null test comes first
// because the other checks read from the attribute.
LogicalResult TargetEnv::verifyTargetInformation(TargetEnvAttr attr, Location loc) {
  if (!attr)
    return emitError(loc, "missing TOSA target environment");
  if (stringifySpecificationVersion(attr.getSpecificationVersion()).empty())
    return emitError(loc) << "invalid TOSA target environment: unknown specification version "
                          << uint32_t(attr.getSpecificationVersion());
  if (stringifyLevel(attr.getLevel()).empty())
    return emitError(loc) << "invalid TOSA target environment: unknown level "
                          << uint32_t(attr.getLevel());
  for (Profile p : attr.getProfiles())
    if (stringifyProfile(p).empty())
      return emitError(loc) << "invalid TOSA target environment: unknown profile " << uint32_t(p);
  for (Extension e : attr.getExtensions())
    if (stringifyExtension(e).empty())
      return emitError(loc) << "invalid TOSA target environment: unknown extension " << uint32_t(e);
  return success();
}

FailureOr<TargetEnv> TargetEnv::createTargetEnvFromAttr(TargetEnvAttr attr, Location loc) {
  if (failed(verifyTargetInformation(attr, loc)))
    return failure();
  return TargetEnv(attr.getSpecificationVersion(), attr.getLevel(), attr.getProfiles(),
                   attr.getExtensions());
}

TargetEnvAttr kova::tosa::getDefaultTargetEnv(KovaContext *context) {
  const Profile profiles[] = {Profile::pro_int, Profile::pro_fp};
  return TargetEnvAttr::get(context, SpecificationVersion::V_1_0, Level::eightK, profiles, {});
}

// The default applies only when the module has no such attribute. An attribute of another class
// makes the cast return null, which verifyTargetInformation reports as a missing environment.
TargetEnvAttr kova::tosa::lookupTargetEnvOrDefault(Operation *module) {
  Attribute attr = module->getAttr("tosa.target_env");
  if (!attr)
    return getDefaultTargetEnv(module->getContext());
  return ruda::dyn_cast<TargetEnvAttr>(attr);
}
