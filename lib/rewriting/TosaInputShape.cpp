// The pass "tosa-experimental-input-shape": gives chosen tensor arguments of
// a function the static shapes named in the option "args", descriptions
// such as "arg0:1x224x224x3" (argument index, a colon, sizes joined by "x").
// The entry block's arguments are retyped and the function type rebuilt;
// callers are not changed.
//
// Errors in a description are reported at an unknown location and leave
// the function alone without failing the pass; a request that does not fit
// an argument is reported on the function and fails the pass.
#include "tosa-transforms/PassesBase.h"

#include "kova/IR/Diagnostics.h"
#include "kova/IR/Location.h"
#include "kova/IR/TypeUtilities.h"
#include "ruda/SmallVector.h"
#include "ruda/StringRef.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kova;
using namespace kova::tosa;

namespace {

/// One parsed description: the argument's index and its requested sizes.
struct InputShape {
  uint64_t index;
  ruda::SmallVector<int64_t> sizes;
};

class TosaInputShape : public impl::TosaInputShapeBase<TosaInputShape> {
public:
  void runOnOperation() override;
};

/// Parses `description`. Errors in the prefix, the colon or the index are
/// reported at `loc`; a bad size fails without a report.
std::optional<InputShape> parseDescription(StringRef description, Location loc) {
  if (description.size() < 3 || !description.starts_with("arg")) {
    emitError(loc) << "expected prefix 'arg' at the start of " << description;
    return std::nullopt;
  }
  StringRef rest = description.drop_front(3);
  size_t colon = rest.find(':');
  if (colon == StringRef::npos) {
    emitError(loc) << "expected ':' after argument index in '" << rest << "'";
    return std::nullopt;
  }
  StringRef indexText = rest.take_front(colon);
  unsigned long long index;
  if (ruda::getAsUnsignedInteger(indexText, 10, index)) {
    emitError(loc) << "invalid argument index, got " << indexText;
    return std::nullopt;
  }
  InputShape parsed{uint64_t(index), {}};
  StringRef shape = rest.drop_front(colon + 1);
  while (!shape.empty()) {
    auto [token, remainder] = shape.split('x');
    long long size;
    if (ruda::getAsSignedInteger(token, 10, size) || size <= 0)
      return std::nullopt;
    parsed.sizes.push_back(int64_t(size));
    shape = remainder;
  }
  return parsed;
}

/// The type that `request` gives to the argument of type types[index];
/// null, with an error on `func`, when it does not fit.
Type checkRequest(func::FuncOp func, const InputShape &request, TypeRange types) {
  if (request.index >= types.size()) {
    func->emitError() << "provided arg index " << request.index
                      << " is larger than number of inputs " << uint64_t(types.size()) << ".";
    return Type();
  }
  Type type = types[size_t(request.index)];
  auto tensor = ruda::dyn_cast<TensorType>(type);
  if (!tensor) {
    func->emitError() << "expected tensor type, got " << type;
    return Type();
  }
  // An unranked tensor has no shape to be compatible with.
  if (!tensor.hasRank() || failed(verifyCompatibleShape(tensor.getShape(), request.sizes))) {
    InFlightDiagnostic diag = func->emitError();
    diag << "arg" << request.index << " has incompatible shape with requested input shape (";
    for (size_t i = 0; i < request.sizes.size(); ++i)
      diag << (i ? ", " : "") << request.sizes[i];
    diag << "), got " << type;
    return Type();
  }
  return tensor.cloneWith(ArrayRef<int64_t>(request.sizes), tensor.getElementType());
}

void TosaInputShape::runOnOperation() {
  func::FuncOp func = getOperation();
  Location unknown = UnknownLoc::get(func->getContext());
  std::vector<InputShape> requests;
  for (const std::string &description : args) {
    std::optional<InputShape> parsed = parseDescription(description, unknown);
    if (!parsed)
      return;
    requests.push_back(std::move(*parsed));
  }
  // A declaration has no arguments to retype.
  if (func.isDeclaration())
    return;

  // Every request is checked against the types as they were at the start,
  // before anything is retyped.
  Block &entry = func.getBody().front();
  ruda::SmallVector<Type> argTypes(entry.getArgumentTypes().begin(),
                                   entry.getArgumentTypes().end());
  FunctionType oldType = func.getFunctionType();
  ruda::SmallVector<Type> inputs(oldType.getInputs().begin(), oldType.getInputs().end());
  ruda::SmallVector<Type> newArgTypes = argTypes, newInputs = inputs;
  for (const InputShape &request : requests) {
    Type argType = checkRequest(func, request, argTypes);
    Type inputType = argType ? checkRequest(func, request, inputs) : Type();
    if (!argType || !inputType) {
      markPassFailed();
      return;
    }
    newArgTypes[size_t(request.index)] = argType;
    newInputs[size_t(request.index)] = inputType;
  }
  for (auto [argument, type] : ruda::zip_equal(entry.getArguments(), newArgTypes))
    argument.setType(type);

  ruda::SmallVector<Type> results;
  Block &last = func.getBody().back();
  Operation *terminator = last.empty() ? nullptr : &last.back();
  if (terminator && ruda::isa<func::ReturnOp>(terminator))
    results.assign(terminator->getOperandTypes().begin(), terminator->getOperandTypes().end());
  else
    results.assign(oldType.getResults().begin(), oldType.getResults().end());
  func.setFunctionType(oldType.clone(newInputs, results));
}

}  // namespace

TOSA_PASS_CONSTRUCTORS(TosaInputShape, TosaInputShape)
