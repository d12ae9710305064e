// Diagnostics: errors, warnings, remarks and notes attached to locations.
// A diagnostic is composed with `<<` on an InFlightDiagnostic, which reports
// it to the context's DiagnosticEngine when it goes out of scope (or on
// `report()`), unless abandoned. The engine offers it to the registered
// handlers, newest first, until one handles it (returns success); when none
// does, the default handler prints it to standard error as
// `<file>:<line>:<col>: error: <text>` in one write, notes after it.
// An InFlightDiagnostic converts to `failure()` so that
// `return emitError(loc) << "...";` works in functions returning
// LogicalResult, FailureOr<T> or ParseResult.
#ifndef KOVA_IR_DIAGNOSTICS_H
#define KOVA_IR_DIAGNOSTICS_H

#include "kova/IR/Attributes.h"
#include "kova/IR/Location.h"
#include "kova/IR/Types.h"
#include "ruda/ArrayRef.h"
#include "ruda/LogicalResult.h"
#include "ruda/STLExtras.h"
#include "ruda/SmallVector.h"
#include "ruda/StringRef.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace ruda {
class APInt;
class APFloat;
}  // namespace ruda

namespace kova {

class DiagnosticEngine;
class OperationName;
class Operation;
class Value;

enum class DiagnosticSeverity { Note, Warning, Error, Remark };

/// The text form of a severity ("note", "warning", "error", "remark").
KOVA_EXPORT StringRef getSeverityName(DiagnosticSeverity severity);

/// One diagnostic: severity, location, text and attached notes.
class KOVA_EXPORT Diagnostic {
public:
  Diagnostic(Location loc, DiagnosticSeverity severity) : loc(loc), severity(severity) {}
  Diagnostic(Diagnostic &&) = default;
  Diagnostic &operator=(Diagnostic &&) = default;

  DiagnosticSeverity getSeverity() const { return severity; }
  Location getLocation() const { return loc; }
  /// The composed text.
  const std::string &str() const { return message; }

  Diagnostic &operator<<(StringRef text) {
    message.append(text.data(), text.size());
    return *this;
  }
  Diagnostic &operator<<(const char *text) { return *this << StringRef(text); }
  Diagnostic &operator<<(const std::string &text) { return *this << StringRef(text); }
  Diagnostic &operator<<(char c) {
    message.push_back(c);
    return *this;
  }
  Diagnostic &operator<<(bool value) { return *this << (value ? "true" : "false"); }
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
           !std::is_same_v<T, char>) Diagnostic &
  operator<<(T value) {
    if constexpr (std::is_signed_v<T>)
      appendInteger(static_cast<int64_t>(value));
    else
      appendUnsigned(static_cast<uint64_t>(value));
    return *this;
  }
  template <typename T>
  requires std::is_enum_v<T> Diagnostic &operator<<(T value) {
    return *this << static_cast<std::underlying_type_t<T>>(value);
  }
  Diagnostic &operator<<(double value);
  Diagnostic &operator<<(float value) { return *this << static_cast<double>(value); }
  Diagnostic &operator<<(Type type);
  Diagnostic &operator<<(Attribute attr);
  Diagnostic &operator<<(Location loc);
  Diagnostic &operator<<(OperationName name);
  /// Prints the value as an operand (`%0`) when it is in a module, else its
  /// type.
  Diagnostic &operator<<(Value value);
  /// Prints the operation in its short form.
  Diagnostic &operator<<(Operation &op);
  // Defined out of line: Operation is incomplete here, and a dereference
  // would make some compilers test it against the constrained overloads below.
  Diagnostic &operator<<(Operation *op);
  Diagnostic &operator<<(const ruda::APInt &value);
  Diagnostic &operator<<(const ruda::APFloat &value);
  /// Subclasses of Type and Attribute print as their base.
  template <typename T>
  requires(!std::is_same_v<T, Type> && std::is_base_of_v<Type, T>) Diagnostic &operator<<(T type) {
    return *this << Type(type);
  }
  template <typename T>
  requires(!std::is_same_v<T, Attribute> && std::is_base_of_v<Attribute, T>) Diagnostic &operator<<(
      T attr) {
    return *this << Attribute(attr);
  }
  /// Lists print comma-separated.
  template <typename T>
  Diagnostic &operator<<(ArrayRef<T> values) {
    bool first = true;
    for (const T &v : values) {
      if (!first)
        *this << ", ";
      first = false;
      *this << v;
    }
    return *this;
  }
  template <typename T, unsigned N>
  Diagnostic &operator<<(const ruda::SmallVector<T, N> &values) {
    return *this << ArrayRef<T>(values);
  }
  template <typename T>
  Diagnostic &operator<<(const std::vector<T> &values) {
    return *this << ArrayRef<T>(values);
  }

  /// Attaches a note (at `loc`, or at this diagnostic's location) and gives
  /// it for composing.
  Diagnostic &attachNote(std::optional<Location> noteLoc = std::nullopt);
  ArrayRef<std::unique_ptr<Diagnostic>> getNotes() const { return notes; }

  /// The full printed form: `<file>:<line>:<col>: <severity>: <text>`.
  std::string getPrintedForm() const;

private:
  void appendInteger(int64_t value);
  void appendUnsigned(uint64_t value);

  Location loc;
  DiagnosticSeverity severity;
  std::string message;
  std::vector<std::unique_ptr<Diagnostic>> notes;
};

/// A diagnostic being composed; reported when destroyed unless abandoned.
class KOVA_EXPORT InFlightDiagnostic {
public:
  InFlightDiagnostic() = default;
  InFlightDiagnostic(DiagnosticEngine *owner, Diagnostic &&diag)
      : owner(owner), impl(std::move(diag)) {}
  InFlightDiagnostic(InFlightDiagnostic &&other) noexcept
      : owner(other.owner), impl(std::move(other.impl)) {
    other.impl.reset();
  }
  InFlightDiagnostic &operator=(InFlightDiagnostic &&) = delete;
  ~InFlightDiagnostic() {
    if (isInFlight())
      report();
  }

  template <typename Arg>
  InFlightDiagnostic &operator<<(Arg &&arg) & {
    if (isActive())
      *impl << std::forward<Arg>(arg);
    return *this;
  }
  template <typename Arg>
  InFlightDiagnostic &&operator<<(Arg &&arg) && {
    return std::move(*this << std::forward<Arg>(arg));
  }

  Diagnostic &attachNote(std::optional<Location> noteLoc = std::nullopt) {
    return impl->attachNote(noteLoc);
  }
  /// The diagnostic being composed (null when reported or abandoned).
  Diagnostic *getUnderlyingDiagnostic() { return impl ? &*impl : nullptr; }

  /// Reports now.
  void report();
  /// Drops the diagnostic without reporting it.
  void abandon() { impl.reset(); }

  operator LogicalResult() const { return failure(); }
  operator ParseResult() const { return ParseResult(failure()); }
  template <typename T>
  operator FailureOr<T>() const {
    return failure();
  }

private:
  bool isActive() const { return impl.has_value(); }
  bool isInFlight() const { return owner && impl.has_value(); }

  DiagnosticEngine *owner = nullptr;
  std::optional<Diagnostic> impl;
};

/// Delivers diagnostics to handlers; owned by the context. Thread-safe:
/// diagnostics from several threads are delivered one at a time.
class KOVA_EXPORT DiagnosticEngine {
public:
  using HandlerID = uint64_t;
  /// Returns success when it handled the diagnostic, failure to pass it on.
  using HandlerTy = std::function<LogicalResult(Diagnostic &)>;

  DiagnosticEngine();
  ~DiagnosticEngine();

  HandlerID registerHandler(HandlerTy handler);
  template <typename FuncTy>
  requires std::is_same_v < std::invoke_result_t<FuncTy, Diagnostic &>,
  void > HandlerID registerHandler(FuncTy &&handler) {
    return registerHandler(HandlerTy([h = std::forward<FuncTy>(handler)](Diagnostic &d) mutable {
      h(d);
      return success();
    }));
  }
  void eraseHandler(HandlerID id);

  InFlightDiagnostic emit(Location loc, DiagnosticSeverity severity) {
    return InFlightDiagnostic(this, Diagnostic(loc, severity));
  }
  /// Delivers a finished diagnostic.
  void emit(Diagnostic &&diag);

  /// The default handler's output: the printed diagnostic and its notes.
  static void printDiagnostic(const Diagnostic &diag, ruda::raw_ostream &os);
  /// The location prefix `file:line:col: ` (empty for an unknown location).
  static std::string getLocationPrefix(Location loc);

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

/// Registers a handler for its lifetime.
class KOVA_EXPORT ScopedDiagnosticHandler {
public:
  explicit ScopedDiagnosticHandler(KovaContext *ctx) : ctx(ctx) {}
  template <typename FuncTy>
  ScopedDiagnosticHandler(KovaContext *ctx, FuncTy &&handler) : ctx(ctx) {
    setHandler(std::forward<FuncTy>(handler));
  }
  ScopedDiagnosticHandler(const ScopedDiagnosticHandler &) = delete;
  ScopedDiagnosticHandler &operator=(const ScopedDiagnosticHandler &) = delete;
  virtual ~ScopedDiagnosticHandler();

protected:
  template <typename FuncTy>
  void setHandler(FuncTy &&handler) {
    setHandlerImpl(DiagnosticEngine::HandlerTy(std::forward<FuncTy>(handler)));
  }
  KovaContext *getContext() const { return ctx; }

private:
  void setHandlerImpl(DiagnosticEngine::HandlerTy handler);
  KovaContext *ctx;
  std::optional<DiagnosticEngine::HandlerID> handlerID;
};

/// A diagnostic as recorded by CapturingDiagnosticHandler.
struct KOVA_EXPORT CapturedDiagnostic {
  DiagnosticSeverity severity;
  Location loc;
  std::string message;
  std::vector<CapturedDiagnostic> notes;

  /// `<file>:<line>:<col>: <severity>: <message>`.
  std::string str() const;
};

/// Records every diagnostic (handled: nothing is printed), for tests.
class KOVA_EXPORT CapturingDiagnosticHandler : public ScopedDiagnosticHandler {
public:
  explicit CapturingDiagnosticHandler(KovaContext *ctx);
  const std::vector<CapturedDiagnostic> &getDiagnostics() const { return diagnostics; }
  /// The printed forms of the captured diagnostics (notes included, each on
  /// its own line), joined by line feeds.
  std::string str() const;
  void clear() { diagnostics.clear(); }

private:
  std::vector<CapturedDiagnostic> diagnostics;
};

KOVA_EXPORT InFlightDiagnostic emitError(Location loc);
KOVA_EXPORT InFlightDiagnostic emitError(Location loc, StringRef message);
KOVA_EXPORT InFlightDiagnostic emitWarning(Location loc);
KOVA_EXPORT InFlightDiagnostic emitWarning(Location loc, StringRef message);
KOVA_EXPORT InFlightDiagnostic emitRemark(Location loc);
KOVA_EXPORT InFlightDiagnostic emitRemark(Location loc, StringRef message);

/// Emits an error at `loc` when `loc` is given, and fails.
template <typename... Args>
LogicalResult emitOptionalError(std::optional<Location> loc, Args &&...args) {
  if (loc)
    return (emitError(*loc) << ... << std::forward<Args>(args));
  return failure();
}

}  // namespace kova

#endif  // KOVA_IR_DIAGNOSTICS_H
