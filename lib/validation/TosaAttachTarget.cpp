// The pass "tosa-attach-target": turns its options (a specification version,
// a level, profile names and extension names) into the TOSA target
// environment and stores it on the module as "tosa.target_env", where the
// validation pass reads it back. A name the dialect does not know is reported
// as one line on the standard error stream.
#include "tosa-transforms/PassesBase.h"

#include "kova/Dialect/Tosa/TargetEnv.h"
#include "kova/Dialect/Tosa/TosaAttributes.h"
#include "ruda/raw_ostream.h"

#include <string>

using namespace kova;
using namespace kova::tosa;

namespace kova::tosa {
namespace {

class TosaAttachTarget : public impl::TosaAttachTargetBase<TosaAttachTarget> {
public:
  void runOnOperation() override;
};

/// Writes, in one write, the line that names an unknown profile or
/// extension and the values the dialect supports.
template <typename EnumT>
void reportUnknownName(ruda::StringRef kind, ruda::StringRef name,
                       ruda::ArrayRef<EnumT> supported) {
  std::string message;
  ruda::raw_string_ostream os(message);
  os << "Unknown TOSA " << kind << " name passed in '" << name << "', supported " << kind
     << "s are: ";
  for (size_t i = 0; i < supported.size(); ++i) {
    if (i != 0)
      os << ", ";
    os << stringifyEnum(supported[i]);
  }
  os << "\n";
  os.flush();
  ruda::errs() << message;
}

constexpr Profile supportedProfiles[] = {Profile::pro_int, Profile::pro_fp};
constexpr Extension supportedExtensions[] = {
    Extension::int16,       Extension::int4,         Extension::bf16,     Extension::fp8e4m3,
    Extension::fp8e5m2,     Extension::fft,          Extension::variable, Extension::controlflow,
    Extension::doubleround, Extension::inexactround, Extension::dynamic,  Extension::mxfp,
    Extension::int64,       Extension::mxfp_conv,    Extension::shape};

void TosaAttachTarget::runOnOperation() {
  ruda::SmallVector<Profile, 2> selectedProfiles;
  for (const std::string &name : profiles) {
    std::optional<Profile> profile = symbolizeProfile(name);
    if (!profile) {
      reportUnknownName<Profile>("profile", name, supportedProfiles);
      markPassFailed();
      return;
    }
    selectedProfiles.push_back(*profile);
  }

  ruda::SmallVector<Extension, 10> selectedExtensions;
  for (const std::string &name : extensions) {
    std::optional<Extension> extension = symbolizeExtension(name);
    if (!extension) {
      reportUnknownName<Extension>("extension", name, supportedExtensions);
      markPassFailed();
      return;
    }
    selectedExtensions.push_back(*extension);
  }

  ModuleOp module = getOperation();
  KovaContext *context = module.getLoc().getContext();
  TargetEnvAttr targetEnv = TargetEnvAttr::get(context, specificationVersion, level,
                                               selectedProfiles, selectedExtensions);
  // The dialect reports what it rejects itself.
  if (failed(TargetEnv::verifyTargetInformation(targetEnv, module.getLoc()))) {
    markPassFailed();
    return;
  }
  module->setAttr(StringAttr::get(context, "tosa.target_env"), targetEnv);
}

}  // namespace
}  // namespace kova::tosa

TOSA_PASS_CONSTRUCTORS(TosaAttachTarget, TosaAttachTarget)
