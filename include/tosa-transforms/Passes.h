// The passes of libKovaTosaTransforms: their options records, their
// create... functions and the function that registers them all with the
// framework's pass registry. Every declaration here is expanded from the
// list of passes, Passes.def; the table in README.md describes each pass.
//
// A create... function returns a new pass, its caller being the sole owner.
// The form without arguments leaves every option at its default; the form
// that takes the pass's options record assigns every field to its option,
// in declaration order, which also marks each option as explicitly set
// (also when the value equals the default). A default-constructed record
// holds the options' defaults.
#ifndef TOSA_TRANSFORMS_PASSES_H
#define TOSA_TRANSFORMS_PASSES_H

#include "kova/Dialect/Tosa/TosaEnums.h"
#include "kova/IR/Export.h"
#include "ruda/SmallVector.h"

#include <memory>
#include <string>
#include <vector>

namespace kova {
class Pass;
}  // namespace kova

namespace kova::tosa {

#define TOSA_PASSES_UNPAREN(...) __VA_ARGS__

/// Prefix<Kind>(Class) for a row whose constructor kind is RECORD or PLAIN,
/// Prefix<ARGS>(Class, name) for a row ARGS(name). Kept defined for the
/// library's registration.
#define TOSA_PASSES_BY_KIND(Prefix, Constructors, Class) \
  TOSA_PASSES_BY_KIND_I(Prefix, Class, TOSA_PASSES_KIND_##Constructors)
#define TOSA_PASSES_KIND_RECORD RECORD,
#define TOSA_PASSES_KIND_PLAIN PLAIN,
#define TOSA_PASSES_KIND_ARGS(name) ARGS, name
#define TOSA_PASSES_BY_KIND_I(...) TOSA_PASSES_BY_KIND_II(__VA_ARGS__)
#define TOSA_PASSES_BY_KIND_II(Prefix, Class, Kind, ...) \
  Prefix##Kind(Class __VA_OPT__(, ) __VA_ARGS__)

//===----------------------------------------------------------------------===//
// Options records: one field per option, in declaration order.
//===----------------------------------------------------------------------===//

#define TOSA_PASSES_RECORD_RECORD(Class, OptionList) \
  struct Class##Options {                            \
    TOSA_PASSES_UNPAREN OptionList                   \
  };
#define TOSA_PASSES_RECORD_PLAIN(Class, OptionList)
#define TOSA_PASSES_RECORD_ARGS(name) TOSA_PASSES_RECORD_PLAIN
#define TOSA_PASS(Class, argument, Anchor, Constructors, description, Dialects, OptionList) \
  TOSA_PASSES_RECORD_##Constructors(Class, OptionList)
#define PASS_OPTION(field, name, Type, defaultValue, description) Type field = defaultValue;
#define PASS_ENUM_OPTION(field, name, Type, defaultValue, description, values) \
  Type field = defaultValue;
#define PASS_LIST_OPTION(field, name, ElementType, description) \
  ::ruda::SmallVector<ElementType> field;
#include "tosa-transforms/Passes.def"
#undef TOSA_PASSES_RECORD_RECORD
#undef TOSA_PASSES_RECORD_PLAIN
#undef TOSA_PASSES_RECORD_ARGS

//===----------------------------------------------------------------------===//
// Constructors
//===----------------------------------------------------------------------===//

#define TOSA_PASSES_CREATE_RECORD(Class)                                           \
  KOVA_EXPORT std::unique_ptr<::kova::Pass> create##Class();                       \
  KOVA_EXPORT std::unique_ptr<::kova::Pass> create##Class(Class##Options options); \
  namespace impl {                                                                 \
  KOVA_EXPORT std::unique_ptr<::kova::Pass> create##Class(Class##Options options); \
  }
#define TOSA_PASSES_CREATE_PLAIN(Class) KOVA_EXPORT std::unique_ptr<::kova::Pass> create##Class();
#define TOSA_PASSES_CREATE_ARGS(Class, name)                                     \
  KOVA_EXPORT std::unique_ptr<::kova::Pass> name(std::vector<std::string> args); \
  namespace impl {                                                               \
  std::unique_ptr<::kova::Pass> create##Class();                                 \
  }
#define TOSA_PASS(Class, argument, Anchor, Constructors, description, Dialects, OptionList) \
  TOSA_PASSES_BY_KIND(TOSA_PASSES_CREATE_, Constructors, Class)
#include "tosa-transforms/Passes.def"
#undef TOSA_PASSES_CREATE_RECORD
#undef TOSA_PASSES_CREATE_PLAIN
#undef TOSA_PASSES_CREATE_ARGS

#undef TOSA_PASSES_UNPAREN

/// Registers every pass of the library, by its argument, in the framework's
/// global pass registry. The library registers nothing by itself; a driver
/// calls this once at start.
KOVA_EXPORT void registerTosaTransformsPasses();

}  // namespace kova::tosa

#endif  // TOSA_TRANSFORMS_PASSES_H
