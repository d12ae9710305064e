// The pass "tosa-attach-target": turns its options (a specification version,
// a level, profile names and extension names) into the TOSA target
// environment and stores it on the module as "tosa.target_env", where the
// validation pass reads it back. A name the dialect does not know is reported
// as one line on the standard error stream.
#include "tosa-transforms/PassesBase.h"

#include "kova/Dialect/Tosa/TargetEnv.h"
#include "kova/Dialect/Tosa/TosaAttributes.h"
#include "ruda/raw_ostream.h"

#include <iterator>
#include <string>

using namespace kova;
using namespace kova::tosa;

namespace kova::tosa {
namespace {

class TosaAttachTarget : public impl::TosaAttachTargetBase<TosaAttachTarget> {
public:
  void runOnOperation() override;
};

/// Whether the enumerators of EnumT stand in the table in ascending order of
/// value, as the message lists them.
template <typename EnumT>
constexpr bool isAscending() {
  const auto &entries = EnumTable<EnumT>::entries;
  for (size_t i = 1; i < std::size(entries); ++i)
    if (!(entries[i - 1].value < entries[i].value))
      return false;
  return true;
}
static_assert(isAscending<Profile>() && isAscending<Extension>());

/// Writes, in one write, the line that names an unknown profile or
/// extension and every value the dialect supports, in ascending order.
template <typename EnumT>
void reportUnknownName(ruda::StringRef kind, ruda::StringRef name) {
  std::string message;
  ruda::raw_string_ostream os(message);
  os << "Unknown TOSA " << kind << " name passed in '" << name << "', supported " << kind
     << "s are: ";
  bool first = true;
  for (const EnumEntry<EnumT> &supported : EnumTable<EnumT>::entries) {
    if (!first)
      os << ", ";
    first = false;
    os << stringifyEnum(supported.value);
  }
  os << "\n";
  os.flush();
  ruda::errs() << message;
}

void TosaAttachTarget::runOnOperation() {
  ruda::SmallVector<Profile, 2> selectedProfiles;
  for (const std::string &name : profiles) {
    std::optional<Profile> profile = symbolizeProfile(name);
    if (!profile) {
      reportUnknownName<Profile>("profile", name);
      markPassFailed();
      return;
    }
    selectedProfiles.push_back(*profile);
  }

  ruda::SmallVector<Extension, 10> selectedExtensions;
  for (const std::string &name : extensions) {
    std::optional<Extension> extension = symbolizeExtension(name);
    if (!extension) {
      reportUnknownName<Extension>("extension", name);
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
