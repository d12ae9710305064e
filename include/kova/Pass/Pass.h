// Pass: a unit of work the pass manager runs on one operation at a time
// (its anchor: a module, a function, ...). A pass declares its options as
// members, names the dialects it may create, and reports failure through
// markPassFailed. The pass manager runs function passes on several
// functions at once, each thread with its own clone of the pass.
//
// HOW TO WRITE A PASS
//
//   struct CountOps : public PassWrapper<CountOps, OperationPass<func::FuncOp>> {
//     CountOps() = default;
//     // Options are declared afresh by the copy; the framework then copies
//     // their values (clone()).
//     CountOps(const CountOps &other) : PassWrapper(other) {}
//     StringRef getArgument() const override { return "count-ops"; }
//     StringRef getDescription() const override { return "Counts operations"; }
//     void runOnOperation() override {
//       if (getOperation()->getNumRegions() == 0)
//         markPassFailed();
//     }
//     Option<bool> verbose{*this, "verbose", cl::desc("Say more"), cl::init(false)};
//   };
//
// A generated pass base is a class template over the derived class with the
// same shape: it derives from OperationPass<OpT>, gives Pass a per-class
// identity token (`static constexpr detail::TypeIDStorage` member, see
// PassWrapper), answers getName/getArgument/getDescription/
// getDependentDialects, declares the options, and implements clonePass()
// as `std::make_unique<Derived>(*static_cast<const Derived *>(this))`, its
// own copy constructor declaring the options afresh (`Base(const Base &o) :
// OperationPass<OpT>(o) {}`).
//
// Implemented in platform/Pass/Pass.cpp.
#ifndef KOVA_PASS_PASS_H
#define KOVA_PASS_PASS_H

#include "kova/IR/Dialect.h"
#include "kova/IR/Operation.h"
#include "kova/Pass/PassOptions.h"
#include "ruda/TypeName.h"

#include <memory>
#include <optional>

namespace kova {

class OpPassManager;
namespace detail {
struct PassExecutor;
class OpToOpPassAdaptor;
}  // namespace detail

class KOVA_EXPORT Pass {
public:
  //===--------------------------------------------------------------------===//
  // Virtual operations, in this order.
  //===--------------------------------------------------------------------===//

  virtual ~Pass();
  /// The name of the pass class ("TosaValidation").
  virtual StringRef getName() const = 0;
  /// Adds the dialects whose operations the pass may create; the pass
  /// manager loads them before the pipeline runs.
  virtual void getDependentDialects(DialectRegistry &registry) const {}
  /// The argument that names the pass in pipelines ("tosa-validate").
  virtual StringRef getArgument() const { return ""; }
  virtual StringRef getDescription() const { return ""; }
  /// Sets the options from their text (`name=value ...`); the default
  /// parses the declared options and reports the first problem, naming
  /// the pass and the option, through `errorHandler`.
  virtual LogicalResult initializeOptions(
      StringRef options, ruda::function_ref<LogicalResult(const std::string &)> errorHandler);

protected:
  /// The work of the pass on getOperation().
  virtual void runOnOperation() = 0;

public:
  /// Called once per run of the pass manager before any pass runs.
  virtual LogicalResult initialize(KovaContext *context);
  /// Whether the pass can run on operations named `opName`.
  virtual bool canScheduleOn(RegisteredOperationName opName) const = 0;
  /// Whether the pass can run on `op`: false for an unregistered
  /// operation, else the answer for its name.
  virtual bool canScheduleOn(Operation *op) const;

protected:
  /// A new pass object of the same class and anchor, its options declared
  /// afresh, its own members copied (clone() then copies the option
  /// values).
  virtual std::unique_ptr<Pass> clonePass() const = 0;

private:
  virtual void anchor();

public:
  //===--------------------------------------------------------------------===//
  // Everything else
  //===--------------------------------------------------------------------===//

  /// The identity of the pass class.
  TypeID getTypeID() const { return passID; }
  /// The name of the operations the pass runs on; none for a pass that runs
  /// on any operation.
  std::optional<StringRef> getOpName() const { return opName; }
  /// The argument, or the class name when the pass has none.
  StringRef getArgumentOrName() const;

  /// clonePass(), then the value (and has-value flag) of every option.
  std::unique_ptr<Pass> clone() const;

  /// The declared options.
  const detail::PassOptions &getPassOptions() const { return passOptions; }
  /// Prints `argument{options}` as pipeline text reads it back.
  void printAsTextualPipeline(ruda::raw_ostream &os) const;

  /// A pass option of DataType (bool, integers, std::string, enumerations
  /// with named values).
  template <typename DataType, typename OptionParser = detail::PassOptions::OptionParser<DataType>>
  class Option : public detail::PassOptions::Option<DataType, OptionParser> {
  public:
    template <typename... Args>
    Option(Pass &parent, StringRef arg, Args &&...args)
        : detail::PassOptions::Option<DataType, OptionParser>(parent.passOptions, arg,
                                                              std::forward<Args>(args)...) {}
    using detail::PassOptions::Option<DataType, OptionParser>::operator=;
    Option &operator=(const Option &other) {
      detail::PassOptions::Option<DataType, OptionParser>::operator=(other);
      return *this;
    }
  };
  /// A pass option holding a list of DataType values.
  template <typename DataType, typename OptionParser = detail::PassOptions::OptionParser<DataType>>
  class ListOption : public detail::PassOptions::ListOption<DataType, OptionParser> {
  public:
    template <typename... Args>
    ListOption(Pass &parent, StringRef arg, Args &&...args)
        : detail::PassOptions::ListOption<DataType, OptionParser>(parent.passOptions, arg,
                                                                  std::forward<Args>(args)...) {}
    using detail::PassOptions::ListOption<DataType, OptionParser>::operator=;
    ListOption &operator=(const ListOption &other) {
      detail::PassOptions::ListOption<DataType, OptionParser>::operator=(other);
      return *this;
    }
  };

protected:
  /// `passID` is the identity of the pass class (the address of a
  /// per-class token); `opName` the anchor name, if fixed.
  explicit Pass(TypeID passID, std::optional<StringRef> opName = std::nullopt)
      : passID(passID), opName(opName) {}
  /// The same identity and anchor; the options are declared afresh by the
  /// members of the copy.
  Pass(const Pass &other) : Pass(other.passID, other.opName) {}
  Pass &operator=(const Pass &) = delete;

  /// The operation the pass is running on.
  Operation *getOperation() {
    ruda_assert(currentOp, "getOperation() outside of a run");
    return currentOp;
  }
  KovaContext *getContext() { return getOperation()->getContext(); }
  /// Marks the current run as failed; the pass goes on or returns as it
  /// decides.
  void markPassFailed() { runFailed = true; }

private:
  friend struct detail::PassExecutor;
  friend class detail::OpToOpPassAdaptor;
  friend class OpPassManager;

  TypeID passID;
  std::optional<StringRef> opName;
  detail::PassOptions passOptions;
  /// The state of a run.
  Operation *currentOp = nullptr;
  bool runFailed = false;
  /// The pass whose time a clone made for a thread of a run adds to (null:
  /// the pass itself).
  const Pass *timingOrigin = nullptr;
};

/// A pass anchored on operations of class OpT.
template <typename OpT = void>
class OperationPass : public Pass {
public:
  using Pass::canScheduleOn;
  /// True exactly for OpT's operation name.
  bool canScheduleOn(RegisteredOperationName opName) const override {
    return opName.getStringRef() == OpT::getOperationName();
  }

protected:
  explicit OperationPass(TypeID passID) : Pass(passID, OpT::getOperationName()) {}
  OperationPass(const OperationPass &) = default;

  OpT getOperation() { return ruda::cast<OpT>(Pass::getOperation()); }
};

/// A pass that runs on any operation.
template <>
class OperationPass<void> : public Pass {
public:
  using Pass::canScheduleOn;
  bool canScheduleOn(RegisteredOperationName opName) const override { return true; }

protected:
  explicit OperationPass(TypeID passID) : Pass(passID) {}
  OperationPass(const OperationPass &) = default;
};

/// The boilerplate of a hand-written pass: its identity token, its name
/// (the class name) and clonePass() through the copy constructor.
template <typename PassT, typename BaseT>
class PassWrapper : public BaseT {
public:
  static TypeID getPassTypeID() { return TypeID::getFromOpaquePointer(&passIDToken); }
  static bool classof(const Pass *pass) { return pass->getTypeID() == getPassTypeID(); }
  StringRef getName() const override { return ruda::getTypeName<PassT>(); }

protected:
  PassWrapper() : BaseT(getPassTypeID()) {}
  PassWrapper(const PassWrapper &) = default;

  std::unique_ptr<Pass> clonePass() const override {
    return std::make_unique<PassT>(*static_cast<const PassT *>(this));
  }

private:
  static constexpr detail::TypeIDStorage passIDToken{"<pass>"};
};

}  // namespace kova

#endif  // KOVA_PASS_PASS_H
