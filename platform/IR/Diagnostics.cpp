// The diagnostic engine: composing diagnostics, delivering them to handlers
// newest first, and the default handler that prints them to standard error.
#include "kova/IR/Diagnostics.h"

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/Operation.h"
#include "kova/IR/OperationSupport.h"
#include "ruda/APFloat.h"
#include "ruda/APInt.h"
#include "ruda/raw_ostream.h"

#include <mutex>

namespace kova {

StringRef getSeverityName(DiagnosticSeverity severity) {
  switch (severity) {
    case DiagnosticSeverity::Note:
      return "note";
    case DiagnosticSeverity::Warning:
      return "warning";
    case DiagnosticSeverity::Error:
      return "error";
    case DiagnosticSeverity::Remark:
      return "remark";
  }
  // Reached only for a value outside the enumerators, which is then named like an error.
  return "error";
}

//===----------------------------------------------------------------------===//
// Diagnostic
//===----------------------------------------------------------------------===//

void Diagnostic::appendInteger(int64_t value) {
  // The stream appends to `message`, so chained `<<` calls build up one text.
  ruda::raw_string_ostream os(message);
  os << value;
}
void Diagnostic::appendUnsigned(uint64_t value) {
  ruda::raw_string_ostream os(message);
  // uint64_t is a different type on different platforms; the cast selects the same stream overload
  // on all of them.
  os << static_cast<unsigned long long>(value);
}

Diagnostic &Diagnostic::operator<<(double value) {
  ruda::raw_string_ostream os(message);
  os << value;
  return *this;
}

Diagnostic &Diagnostic::operator<<(Type type) {
  ruda::raw_string_ostream os(message);
  // A null type prints a placeholder, so a message about broken IR can still be composed.
  // Attributes and values are treated the same way.
  if (type)
    type.print(os);
  else
    os << "<<NULL TYPE>>";
  return *this;
}

Diagnostic &Diagnostic::operator<<(Attribute attr) {
  ruda::raw_string_ostream os(message);
  if (attr)
    attr.print(os);
  else
    os << "<<NULL ATTRIBUTE>>";
  return *this;
}

Diagnostic &Diagnostic::operator<<(Location loc) {
  ruda::raw_string_ostream os(message);
  loc.print(os);
  return *this;
}

Diagnostic &Diagnostic::operator<<(OperationName name) {
  return *this << name.getStringRef();
}

Diagnostic &Diagnostic::operator<<(Value value) {
  ruda::raw_string_ostream os(message);
  if (value)
    value.printAsOperand(os);
  else
    os << "<<NULL VALUE>>";
  return *this;
}

Diagnostic &Diagnostic::operator<<(Operation &op) {
  ruda::raw_string_ostream os(message);
  op.print(os);
  return *this;
}

Diagnostic &Diagnostic::operator<<(Operation *op) {
  // Unlike the operators for types, attributes and values, this one has no placeholder: `op` must
  // not be null.
  return *this << *op;
}

Diagnostic &Diagnostic::operator<<(const ruda::APInt &value) {
  // Printed as signed whatever the source type: an 8-bit value with all bits set appears as -1,
  // not 255.
  return *this << value.toString(10, /*isSigned=*/true);
}

Diagnostic &Diagnostic::operator<<(const ruda::APFloat &value) {
  return *this << value.toString();
}

Diagnostic &Diagnostic::attachNote(std::optional<Location> noteLoc) {
  // Without a location of its own the note takes the one of this diagnostic. Notes are held by
  // pointer, so the returned reference stays valid when more notes are attached.
  notes.push_back(std::make_unique<Diagnostic>(noteLoc ? *noteLoc : loc, DiagnosticSeverity::Note));
  return *notes.back();
}

std::string Diagnostic::getPrintedForm() const {
  // Gives for example `f.txt:3:5: error: message`, or `error: message` if the location contains no
  // file position. Notes are not included; printDiagnostic() adds them.
  std::string result = DiagnosticEngine::getLocationPrefix(loc);
  result += getSeverityName(severity);
  result += ": ";
  result += message;
  return result;
}

//===----------------------------------------------------------------------===//
// InFlightDiagnostic
//===----------------------------------------------------------------------===//

void InFlightDiagnostic::report() {
  // Delivers at most once: the diagnostic is moved out and `impl` and `owner` are cleared, so a
  // second call does nothing. `impl` is reset before emit() runs the handlers, so they never meet
  // a half-moved diagnostic here.
  if (owner && impl) {
    Diagnostic diag = std::move(*impl);
    impl.reset();
    owner->emit(std::move(diag));
  }
  owner = nullptr;
}

//===----------------------------------------------------------------------===//
// DiagnosticEngine
//===----------------------------------------------------------------------===//

struct DiagnosticEngine::Impl {
  // Recursive because emit() holds it while handlers run, and a handler may itself register, erase
  // or emit on the same thread.
  std::recursive_mutex mutex;
  // In order of registration; emit() walks it backwards.
  std::vector<std::pair<HandlerID, HandlerTy>> handlers;
  HandlerID nextID = 1;
};

DiagnosticEngine::DiagnosticEngine() : impl(std::make_unique<Impl>()) {}
DiagnosticEngine::~DiagnosticEngine() = default;

DiagnosticEngine::HandlerID DiagnosticEngine::registerHandler(HandlerTy handler) {
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  // IDs only count up, so the ID of an erased handler is not given to a later one.
  HandlerID id = impl->nextID++;
  impl->handlers.emplace_back(id, std::move(handler));
  return id;
}

void DiagnosticEngine::eraseHandler(HandlerID id) {
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  auto &handlers = impl->handlers;
  // An ID that is not registered is ignored.
  for (auto it = handlers.begin(); it != handlers.end(); ++it) {
    if (it->first == id) {
      handlers.erase(it);
      return;
    }
  }
}

void DiagnosticEngine::emit(Diagnostic &&diag) {
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  // Handlers may register or erase handlers while running: work on a copy.
  std::vector<std::pair<HandlerID, HandlerTy>> handlers = impl->handlers;
  // The newest handler is asked first, and the first success ends the delivery. A handler that
  // returns failure passes the diagnostic on, including any change it made, since all of them get
  // the same object.
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
    if (succeeded(it->second(diag)))
      return;
  // Reached when no handler accepted the diagnostic. It is composed together with its notes first
  // and then written to standard error in one piece.
  std::string text;
  ruda::raw_string_ostream os(text);
  printDiagnostic(diag, os);
  os.flush();
  ruda::errs() << text;
}

std::string DiagnosticEngine::getLocationPrefix(Location loc) {
  std::string prefix;
  LocationAttr(loc).walk([&](Location nested) {
    // Once a file location has filled the prefix, no later one may add to it. For a location that
    // combines several, the first file position found is used; with none, the prefix stays empty.
    if (!prefix.empty())
      return false;
    if (auto fileLoc = ruda::dyn_cast<FileLineColLoc>(LocationAttr(nested))) {
      ruda::raw_string_ostream os(prefix);
      os << fileLoc.getFilename().getValue() << ':' << fileLoc.getLine() << ':'
         << fileLoc.getColumn() << ": ";
      os.flush();
      return false;
    }
    return true;
  });
  return prefix;
}

namespace {
void printOne(const Diagnostic &diag, ruda::raw_ostream &os) {
  std::string printed = diag.getPrintedForm();
  os << printed;
  // A message that already ends in a newline gets no second one. The test for empty must come
  // first, as back() needs at least one character.
  if (printed.empty() || printed.back() != '\n')
    os << '\n';
}
}  // namespace

void DiagnosticEngine::printDiagnostic(const Diagnostic &diag, ruda::raw_ostream &os) {
  printOne(diag, os);
  // Prints the direct notes only; notes attached to a note are not followed.
  for (const std::unique_ptr<Diagnostic> &note : diag.getNotes())
    printOne(*note, os);
}

//===----------------------------------------------------------------------===//
// Handlers
//===----------------------------------------------------------------------===//

ScopedDiagnosticHandler::~ScopedDiagnosticHandler() {
  // The ID is unset if no handler was ever set. The context is used here, so it must outlive this
  // object.
  if (handlerID)
    ctx->getDiagEngine().eraseHandler(*handlerID);
}

void ScopedDiagnosticHandler::setHandlerImpl(DiagnosticEngine::HandlerTy handler) {
  // An object has at most one handler registered. Setting another erases the old one and registers
  // the new one as the newest, ahead of handlers added in the meantime.
  if (handlerID)
    ctx->getDiagEngine().eraseHandler(*handlerID);
  handlerID = ctx->getDiagEngine().registerHandler(std::move(handler));
}

namespace {
CapturedDiagnostic capture(const Diagnostic &diag) {
  // Copies the severity, location and text, because the diagnostic belongs to the emitter and may
  // be gone after the handler returns. Notes are copied recursively.
  CapturedDiagnostic result{diag.getSeverity(), diag.getLocation(), diag.str(), {}};
  for (const std::unique_ptr<Diagnostic> &note : diag.getNotes())
    result.notes.push_back(capture(*note));
  return result;
}
}  // namespace

std::string CapturedDiagnostic::str() const {
  std::string result = DiagnosticEngine::getLocationPrefix(loc);
  result += getSeverityName(severity);
  result += ": ";
  result += message;
  return result;
}

CapturingDiagnosticHandler::CapturingDiagnosticHandler(KovaContext *ctx)
    : ScopedDiagnosticHandler(ctx) {
  // The handler keeps `this`, so the object must stay at its address while registered. Success
  // stops the delivery: captured diagnostics reach neither older handlers nor standard error.
  setHandler([this](Diagnostic &diag) -> LogicalResult {
    diagnostics.push_back(capture(diag));
    return success();
  });
}

std::string CapturingDiagnosticHandler::str() const {
  std::string result;
  auto append = [&](const CapturedDiagnostic &diag) {
    // Newlines go between entries only, so the result has none at the end and is empty if nothing
    // was captured.
    if (!result.empty())
      result += '\n';
    result += diag.str();
  };
  for (const CapturedDiagnostic &diag : diagnostics) {
    append(diag);
    for (const CapturedDiagnostic &note : diag.notes)
      append(note);
  }
  return result;
}

//===----------------------------------------------------------------------===//
// Free functions
//===----------------------------------------------------------------------===//

namespace {
InFlightDiagnostic emitAt(Location loc, DiagnosticSeverity severity, StringRef message) {
  // The diagnostic is only started here. The caller can still append text or notes to it before
  // InFlightDiagnostic::report() hands it to the handlers.
  InFlightDiagnostic diag = loc.getContext()->getDiagEngine().emit(loc, severity);
  if (!message.empty())
    diag << message;
  return diag;
}
}  // namespace

InFlightDiagnostic emitError(Location loc) {
  return emitAt(loc, DiagnosticSeverity::Error, {});
}
InFlightDiagnostic emitError(Location loc, StringRef message) {
  return emitAt(loc, DiagnosticSeverity::Error, message);
}
InFlightDiagnostic emitWarning(Location loc) {
  return emitAt(loc, DiagnosticSeverity::Warning, {});
}
InFlightDiagnostic emitWarning(Location loc, StringRef message) {
  return emitAt(loc, DiagnosticSeverity::Warning, message);
}
InFlightDiagnostic emitRemark(Location loc) {
  return emitAt(loc, DiagnosticSeverity::Remark, {});
}
InFlightDiagnostic emitRemark(Location loc, StringRef message) {
  return emitAt(loc, DiagnosticSeverity::Remark, message);
}

}  // namespace kova
