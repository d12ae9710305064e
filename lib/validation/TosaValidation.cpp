// The validation pass "tosa-validate": reads the module's target
// environment, rejects functions whose signatures carry !tosa.shape, then
// visits every TOSA operation, children before parents, and runs on each a
// fixed sequence of checks. Every violation is an error on the operation and
// fails the run; the visit goes on, so one run reports every violating
// operation. This file holds the run and the order of the checks; the checks
// themselves live in TosaValidation*.cpp by family.
#include "TosaValidation.h"
#include "TosaValidationTesting.h"

#include "kova/IR/Visitors.h"

using namespace kova;
using namespace kova::tosa;
using ruda::failure;
using ruda::LogicalResult;
using ruda::success;

TosaValidation::TosaValidation() {
  appendConstantOperandCheckers(constantOperandCheckers, constantOperandCheckerClasses);
}

TosaValidation::TosaValidation(const TargetEnv &target) : TosaValidation() {
  fixedTargetEnvironment = target;
}

//===----------------------------------------------------------------------===//
// The run
//===----------------------------------------------------------------------===//

void TosaValidation::runOnOperation() {
  ModuleOp module = getOperation();
  // Without the TOSA dialect there is nothing TOSA to check.
  Dialect *tosaDialect = module.getContext()->getLoadedDialect("tosa");
  if (!tosaDialect)
    return;

  // The environment's own diagnostics come from the dialect.
  ruda::FailureOr<TargetEnv> environment =
      fixedTargetEnvironment
          ? *fixedTargetEnvironment
          : TargetEnv::createTargetEnvFromAttr(lookupTargetEnvOrDefault(module), module.getLoc());
  if (failed(environment)) {
    markPassFailed();
    return;
  }
  targetEnvironment = *environment;
  declaredVariables.clear();
  compliancePassed.clear();
  legalValueTypes.clear();
  levelFitTypes.clear();

  if (failed(checkFunctionSignatures(module))) {
    markPassFailed();
    return;
  }

  kova::detail::walk<ForwardIterator>(
      module.getOperation(),
      [&](Operation *op) {
        if (op->getDialect() == tosaDialect)
          validateOperation(op);
      },
      WalkOrder::PostOrder);
}

LogicalResult TosaValidation::checkFunctionSignatures(ModuleOp module) {
  // Only the functions directly in the module: the ones a runtime calls.
  for (Block &block : module.getBodyRegion()) {
    for (Operation &op : block) {
      auto function = ruda::dyn_cast<func::FuncOp>(&op);
      if (!function)
        continue;
      auto isShape = [](Type type) { return ruda::isa<shapeType>(type); };
      if (ruda::any_of(function.getArgumentTypes(), isShape))
        return function.emitOpError(
            "Function argument types must be a tensor type to be TOSA compliant, got "
            "!tosa.shape type");
      if (ruda::any_of(function.getResultTypes(), isShape))
        return function.emitOpError(
            "Function return types must be a tensor type to be TOSA compliant, got "
            "!tosa.shape type");
    }
  }
  return success();
}

void TosaValidation::validateOperation(Operation *op) {
  // A kind of operation that passed the element-type and compliance steps
  // before passes them again. Only a run that checks combinations remembers
  // kinds: there a pass means the operation's types were collected without
  // an error, so no step reported anything that a repeat would report again.
  compliancePassed.forgetLast();
  const bool knownKind = !allowInvalidOpDatatypeCombinations && compliancePassed.contains(op);
  // An operation whose types, profiles, extensions or type combination are
  // wrong is not worth checking further: the later checks assume them.
  if (!knownKind && (failed(checkElementTypes(op)) || failed(checkCompliance(op)))) {
    markPassFailed();
    return;
  }

  // From here on every check runs whatever the others found. A checker
  // succeeds at once for an operation of another class, so only the one of
  // the operation's class is called.
  if (const ConstantOperandChecker *checker = findConstantOperandChecker(op))
    if (failed((*checker)(op, targetEnvironment)))
      markPassFailed();
  if (!compliancePassed.lastPassedLevels()) {
    if (failed(applyLevelCheck(op)))
      markPassFailed();
    else if (levelVerdictFollowsKind(op))
      compliancePassed.markLastPassedLevels();
  }
  if (auto rescale = ruda::dyn_cast<RescaleOp>(op))
    if (failed(checkRoundingMode(rescale)))
      markPassFailed();
  if (ruda::isa<VariableOp, VariableReadOp, VariableWriteOp>(op))
    if (failed(checkVariable(op)))
      markPassFailed();
  if (strictOpSpecAlignment && failed(applyErrorIfCheck(op)))
    markPassFailed();
}

const ConstantOperandChecker *TosaValidation::findConstantOperandChecker(Operation *op) {
  TypeID opClass = op->getName().getTypeID();
  const void *key = opClass.getAsOpaquePointer();
  auto &memo =
      constantCheckerMemo[(reinterpret_cast<uintptr_t>(key) >> 3) % constantCheckerMemo.size()];
  if (memo.first != key || !memo.second) {
    memo = {key, -1};
    for (size_t i = 0; i < constantOperandCheckers.size(); ++i)
      if (constantOperandCheckerClasses[i] == opClass) {
        memo.second = int(i) + 1;
        break;
      }
  }
  return memo.second > 0 ? &constantOperandCheckers[memo.second - 1] : nullptr;
}

LogicalResult TosaValidation::checkCompliance(Operation *op) {
  const bool strict = strictOpSpecAlignment;
  const bool checkCombination = !allowInvalidOpDatatypeCombinations;
  if (!strict && !checkCombination)
    return success();
  if (strict && failed(profileCompliance.checkProfile(op, targetEnvironment)))
    return failure();
  if (strict && failed(profileCompliance.checkExtension(op, targetEnvironment)))
    return failure();
  if (!checkCombination)
    return success();
  if (failed(profileCompliance.checkInvalid(op)))
    return failure();
  compliancePassed.insertLast();
  return success();
}

//===----------------------------------------------------------------------===//
// The compliance cache
//===----------------------------------------------------------------------===//

bool CompliancePassCache::contains(Operation *op) {
  key.clear();
  key.push_back(op->getName().getIdentifier().getAsOpaquePointer());
  key.push_back(op->getInherentAttrDictionary().getAsOpaquePointer());
  key.push_back(op->getDiscardableAttrDictionary().getAsOpaquePointer());
  // The counts keep operand and result types apart.
  key.push_back(reinterpret_cast<const void *>(uintptr_t(op->getNumOperands())));
  for (Value operand : op->getOperands())
    key.push_back(operand.getType().getAsOpaquePointer());
  for (Value result : op->getResults())
    key.push_back(result.getType().getAsOpaquePointer());
  auto found = passed.find(ruda::ArrayRef<const void *>(key));
  last = found == passed.end() ? nullptr : &found->second;
  return last != nullptr;
}

void CompliancePassCache::insertLast() {
  const void **copy = storage.Allocate<const void *>(key.size());
  std::copy(key.begin(), key.end(), copy);
  last =
      &passed.try_emplace(ruda::ArrayRef<const void *>(copy, key.size()), uint8_t(0)).first->second;
}

void CompliancePassCache::clear() {
  passed.clear();
  storage.Reset();
  last = nullptr;
}

//===----------------------------------------------------------------------===//
// Constructors
//===----------------------------------------------------------------------===//

std::unique_ptr<Pass> kova::tosa::detail::createTosaValidationForTarget(
    TosaValidationOptions options, const TargetEnv &target) {
  const TosaLevel &level = target.getLevel();
  for (int32_t limit :
       {level.MAX_RANK, level.MAX_KERNEL, level.MAX_STRIDE, level.MAX_SCALE, level.MAX_LOG2_SIZE,
        level.MAX_NESTING, level.MAX_TENSOR_LIST_SIZE, level.MAX_SHAPE_LEN})
    if (limit < 0)
      return nullptr;
  if (level.MAX_RANK < 1 || level.MAX_LOG2_SIZE > 63)
    return nullptr;
  auto pass = std::make_unique<TosaValidation>(target);
  assignOptions(*pass, options);
  return pass;
}

TOSA_PASS_CONSTRUCTORS(TosaValidation, TosaValidation)
