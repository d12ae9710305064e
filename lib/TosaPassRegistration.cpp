// The create... functions of the library's passes and their registration
// with the framework's pass registry, expanded from the list of passes on
// top of the constructor hook that each pass's source file defines
// (TOSA_PASS_CONSTRUCTORS). The library never registers anything itself: it
// registers nothing until a driver asks.
#include "tosa-transforms/PassesBase.h"

#include "kova/Pass/PassRegistry.h"

#define TOSA_PASSES_CREATE_RECORD(Class)                                                  \
  std::unique_ptr<::kova::Pass> kova::tosa::create##Class() {                             \
    return impl::construct##Class(nullptr);                                               \
  }                                                                                       \
  std::unique_ptr<::kova::Pass> kova::tosa::create##Class(Class##Options options) {       \
    return impl::create##Class(std::move(options));                                       \
  }                                                                                       \
  std::unique_ptr<::kova::Pass> kova::tosa::impl::create##Class(Class##Options options) { \
    return construct##Class(&options);                                                    \
  }
#define TOSA_PASSES_CREATE_PLAIN(Class)                       \
  std::unique_ptr<::kova::Pass> kova::tosa::create##Class() { \
    return impl::construct##Class(nullptr);                   \
  }
// A row ARGS(name): the public name(args) assigns the list to the option
// "args"; the registry's impl::create<Class>() leaves it unset.
#define TOSA_PASSES_CREATE_ARGS(Class, name)                                      \
  std::unique_ptr<::kova::Pass> kova::tosa::name(std::vector<std::string> args) { \
    impl::ArgsList list{std::move(args)};                                         \
    return impl::construct##Class(&list);                                         \
  }                                                                               \
  std::unique_ptr<::kova::Pass> kova::tosa::impl::create##Class() {               \
    return construct##Class(nullptr);                                             \
  }
#define TOSA_PASS(Class, argument, Anchor, Constructors, description, Dialects, OptionList) \
  TOSA_PASSES_BY_KIND(TOSA_PASSES_CREATE_, Constructors, Class)
#include "tosa-transforms/Passes.def"
#undef TOSA_PASSES_CREATE_RECORD
#undef TOSA_PASSES_CREATE_PLAIN
#undef TOSA_PASSES_CREATE_ARGS

void kova::tosa::registerTosaTransformsPasses() {
// The factory without arguments of each row; a row ARGS(name) has only the
// internal one, which leaves "args" unset.
#define TOSA_PASSES_FACTORY_RECORD(Class) create##Class
#define TOSA_PASSES_FACTORY_PLAIN(Class) create##Class
#define TOSA_PASSES_FACTORY_ARGS(Class, name) impl::create##Class
#define TOSA_PASS(Class, argument, Anchor, Constructors, description, Dialects, OptionList) \
  ::kova::registerPass(                                                                     \
      [] { return TOSA_PASSES_BY_KIND(TOSA_PASSES_FACTORY_, Constructors, Class)(); });
#include "tosa-transforms/Passes.def"
#undef TOSA_PASSES_FACTORY_RECORD
#undef TOSA_PASSES_FACTORY_PLAIN
#undef TOSA_PASSES_FACTORY_ARGS
}
