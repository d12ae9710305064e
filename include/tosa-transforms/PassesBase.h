// The generated pass bases: for each row of Passes.def, the class template
// kova::tosa::impl::<Class>Base<Derived>, which a pass class derives from.
//
// A base derives from kova::OperationPass<Anchor> and supplies everything
// the row describes: the pass identity (a per-class constant token), the
// anchor name, getName() ("<Class>"), getArgument(), getDescription(),
// getDependentDialects() and the options, declared as public members in the
// row's order with their names, descriptions, defaults and enumeration
// values. Its clonePass() copy-constructs the derived class: the base's copy
// constructor declares the options afresh at their defaults, the derived
// class's copy constructor copies its own members, and the framework then
// copies every option's value (Pass::clone()). It leaves runOnOperation() to
// the derived class.
//
// For a row with an options record, impl::assignOptions(pass, record)
// assigns each field to its option in declaration order, which also marks
// every option as explicitly set.
//
// The source file of a pass ends with TOSA_PASS_CONSTRUCTORS(Class, Derived),
// which defines the row's constructor hook; the create... functions are
// expanded from the rows, with the registration, on top of the hooks.
//
// Include this header only in the source file of a pass (and in the
// library's registration); users of the passes include Passes.h.
#ifndef TOSA_TRANSFORMS_PASSESBASE_H
#define TOSA_TRANSFORMS_PASSESBASE_H

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Tensor/TensorOps.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Dialect.h"
#include "kova/Pass/Pass.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace kova::tosa::impl {

#define TOSA_PASSES_UNPAREN(...) __VA_ARGS__

//===----------------------------------------------------------------------===//
// The bases
//===----------------------------------------------------------------------===//

#define TOSA_PASS(Class, argument, Anchor, Constructors, description, Dialects, OptionList)        \
  template <typename DerivedT>                                                                     \
  class Class##Base : public ::kova::OperationPass<::kova::Anchor> {                               \
  public:                                                                                          \
    using Base = Class##Base;                                                                      \
                                                                                                   \
    static ::kova::TypeID getPassTypeID() {                                                        \
      return ::kova::TypeID::getFromOpaquePointer(&passIDToken);                                   \
    }                                                                                              \
    static bool classof(const ::kova::Pass *pass) { return pass->getTypeID() == getPassTypeID(); } \
                                                                                                   \
    ::ruda::StringRef getName() const override { return #Class; }                                  \
    void getDependentDialects(::kova::DialectRegistry &registry) const override {                  \
      (void)registry;                                                                              \
      TOSA_PASSES_UNPAREN Dialects                                                                 \
    }                                                                                              \
    ::ruda::StringRef getArgument() const override { return argument; }                            \
    ::ruda::StringRef getDescription() const override { return description; }                      \
                                                                                                   \
    TOSA_PASSES_UNPAREN OptionList                                                                 \
                                                                                                   \
        protected : Class##Base()                                                                  \
        : ::kova::OperationPass<::kova::Anchor>(getPassTypeID()) {}                                \
    /* The copy starts from the defaults; Pass::clone() copies the values. */                      \
    Class##Base(const Class##Base &other) : ::kova::OperationPass<::kova::Anchor>(other) {}        \
    Class##Base &operator=(const Class##Base &) = delete;                                          \
                                                                                                   \
    std::unique_ptr<::kova::Pass> clonePass() const override {                                     \
      return std::make_unique<DerivedT>(*static_cast<const DerivedT *>(this));                     \
    }                                                                                              \
                                                                                                   \
  private:                                                                                         \
    static constexpr ::kova::detail::TypeIDStorage passIDToken{#Class};                            \
  };
#define PASS_DIALECT(Dialect) registry.insert<Dialect>();
#define PASS_OPTION(field, name, Type, defaultValue, description)              \
  ::kova::Pass::Option<Type> field{*this, name, ::ruda::cl::desc(description), \
                                   ::ruda::cl::init(defaultValue)};
#define PASS_ENUM_OPTION(field, name, Type, defaultValue, description, values)              \
  ::kova::Pass::Option<Type, ::kova::detail::PassOptions::GenericOptionParser<Type>> field{ \
      *this, name, ::ruda::cl::desc(description), ::ruda::cl::init(defaultValue),           \
      ::ruda::cl::ValuesClass({TOSA_PASSES_UNPAREN values})};
#define PASS_ENUM_VALUE(enumerator, text, description) clEnumValN(enumerator, text, description),
#define PASS_LIST_OPTION(field, name, ElementType, description) \
  ::kova::Pass::ListOption<ElementType> field{*this, name, ::ruda::cl::desc(description)};
#include "tosa-transforms/Passes.def"

//===----------------------------------------------------------------------===//
// Options records to options
//===----------------------------------------------------------------------===//

#define TOSA_PASSES_ASSIGN_RECORD(Class, OptionList)               \
  template <typename PassT>                                        \
  void assignOptions(PassT &pass, const Class##Options &options) { \
    TOSA_PASSES_UNPAREN OptionList                                 \
  }
#define TOSA_PASSES_ASSIGN_PLAIN(Class, OptionList)
#define TOSA_PASSES_ASSIGN_ARGS(name) TOSA_PASSES_ASSIGN_PLAIN
#define TOSA_PASS(Class, argument, Anchor, Constructors, description, Dialects, OptionList) \
  TOSA_PASSES_ASSIGN_##Constructors(Class, OptionList)
#define PASS_OPTION(field, name, Type, defaultValue, description) pass.field = options.field;
#define PASS_ENUM_OPTION(field, name, Type, defaultValue, description, values) \
  pass.field = options.field;
#define PASS_LIST_OPTION(field, name, ElementType, description) \
  pass.field = ::ruda::ArrayRef<ElementType>(options.field);
#include "tosa-transforms/Passes.def"
#undef TOSA_PASSES_ASSIGN_RECORD
#undef TOSA_PASSES_ASSIGN_PLAIN
#undef TOSA_PASSES_ASSIGN_ARGS

//===----------------------------------------------------------------------===//
// Construction
//===----------------------------------------------------------------------===//

/// What a row without an options record passes for one: nothing to assign.
struct NoOptions {};
template <typename PassT>
void assignOptions(PassT &, const NoOptions &) {}
/// What a row ARGS(name) passes: the list of argument strings, assigned to
/// the option "args".
struct ArgsList {
  std::vector<std::string> args;
};
template <typename PassT>
void assignOptions(PassT &pass, const ArgsList &list) {
  pass.args = ::ruda::ArrayRef<std::string>(list.args);
}

/// For each row, the record its constructor hook takes (<Class>Options,
/// ArgsList for a row ARGS(name), or NoOptions for a row without a record)
/// and the hook itself, defined by
/// TOSA_PASS_CONSTRUCTORS in the pass's source file: a new pass with every
/// option at its default, or, given a record, with the record assigned.
/// The create... functions of Passes.h are expanded from the rows on top of
/// the hooks (lib/TosaPassRegistration.cpp).
#define TOSA_PASSES_HOOK_RECORD(Class) using Class##Record = Class##Options;
#define TOSA_PASSES_HOOK_PLAIN(Class) using Class##Record = NoOptions;
#define TOSA_PASSES_HOOK_ARGS(name) TOSA_PASSES_HOOK_ARGS_LIST
#define TOSA_PASSES_HOOK_ARGS_LIST(Class) using Class##Record = ArgsList;
#define TOSA_PASS(Class, argument, Anchor, Constructors, description, Dialects, OptionList) \
  TOSA_PASSES_HOOK_##Constructors(Class) std::unique_ptr<::kova::Pass> construct##Class(    \
      const Class##Record *options);
#include "tosa-transforms/Passes.def"
#undef TOSA_PASSES_HOOK_RECORD
#undef TOSA_PASSES_HOOK_PLAIN
#undef TOSA_PASSES_HOOK_ARGS
#undef TOSA_PASSES_HOOK_ARGS_LIST

#undef TOSA_PASSES_UNPAREN

}  // namespace kova::tosa::impl

/// Ends the source file of the pass of row `Class` of Passes.def: defines
/// the row's constructor hook, which builds `Derived`, the pass class
/// (derived from kova::tosa::impl::<Class>Base<Derived>, private to the
/// file, its name free). Write it at file scope, after the class.
#define TOSA_PASS_CONSTRUCTORS(Class, Derived)                                                     \
  std::unique_ptr<::kova::Pass> kova::tosa::impl::construct##Class(const Class##Record *options) { \
    static_assert(std::is_base_of_v<Class##Base<Derived>, Derived>,                                \
                  "the pass of row " #Class " derives from impl::" #Class "Base<" #Derived ">");   \
    auto pass = std::make_unique<Derived>();                                                       \
    if (options)                                                                                   \
      assignOptions(*pass, *options);                                                              \
    return pass;                                                                                   \
  }

#endif  // TOSA_TRANSFORMS_PASSESBASE_H
