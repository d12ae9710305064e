// Legality of operations: rules per operation name, per dialect, and a
// callback for the rest.
#include "kova/Transforms/DialectConversion.h"

namespace kova {

// Stores legality rules and answers whether an operation is legal under them. The setters fill one
// table keyed by operation name and one keyed by dialect namespace, plus a single fallback
// callback. A query first gathers the two rules that apply to a name with findRules, then isLegal
// weighs them against a concrete operation, so a caller can keep the lookup and repeat only the
// decision. An action set for the operation name beats one set for its dialect.
ConversionTarget::~ConversionTarget() = default;

void ConversionTarget::setOpAction(StringRef opName, LegalizationAction action) {
  setOpAction(OperationName(opName, &context), action);
}

// Changes only the action: a callback registered earlier stays in the rule and is used again if
// the action returns to Dynamic.
void ConversionTarget::setOpAction(OperationName opName, LegalizationAction action) {
  opRules[opName].action = action;
}

void ConversionTarget::addDynamicallyLegalOp(StringRef opName,
                                             const DynamicLegalityCallbackFn &callback) {
  Rule &rule = opRules[OperationName(opName, &context)];
  rule.action = LegalizationAction::Dynamic;
  rule.callback = callback;
}

const ConversionTarget::Rule *ConversionTarget::findDialectRule(StringRef dialectNamespace) const {
  for (const auto &entry : dialectRules)
    if (StringRef(entry.first) == dialectNamespace)
      return &entry.second;
  return nullptr;
}

// Callers use the reference at once, since adding another dialect may move the stored rules.
ConversionTarget::Rule &ConversionTarget::getOrAddDialectRule(StringRef dialectNamespace) {
  for (auto &entry : dialectRules)
    if (StringRef(entry.first) == dialectNamespace)
      return entry.second;
  dialectRules.emplace_back(dialectNamespace.str(), Rule());
  return dialectRules.back().second;
}

void ConversionTarget::setDialectAction(ArrayRef<StringRef> dialectNames,
                                        LegalizationAction action) {
  for (StringRef name : dialectNames)
    getOrAddDialectRule(name).action = action;
}

void ConversionTarget::setLegalityCallback(ArrayRef<StringRef> names,
                                           const DynamicLegalityCallbackFn &callback) {
  for (StringRef name : names) {
    // Operation names carry their dialect prefix; namespaces have no '.'.
    if (name.find('.') != StringRef::npos)
      opRules[OperationName(name, &context)].callback = callback;
    else
      getOrAddDialectRule(name).callback = callback;
  }
}

void ConversionTarget::setLegalityCallback(const DynamicLegalityCallbackFn &callback) {
  unknownOpCallback = callback;
}

// An operation rule with a callback but no action counts as Dynamic; a dialect rule needs an
// explicit action. The fallback callback is not considered, so isLegal may still accept an
// operation for which this returns nullopt.
std::optional<ConversionTarget::LegalizationAction> ConversionTarget::getOpAction(
    OperationName opName) const {
  auto it = opRules.find(opName);
  if (it != opRules.end()) {
    if (it->getSecond().action)
      return it->getSecond().action;
    if (it->getSecond().callback)
      return LegalizationAction::Dynamic;
  }
  if (const Rule *dialectRule = findDialectRule(opName.getDialectNamespace()))
    if (dialectRule->action)
      return dialectRule->action;
  return std::nullopt;
}

// The result points into the rule tables, so it must not be kept while rules are being added. A
// null member means no rule.
ConversionTarget::NameRules ConversionTarget::findRules(OperationName name) const {
  NameRules rules;
  auto it = opRules.find(name);
  if (it != opRules.end())
    rules.opRule = &it->getSecond();
  rules.dialectRule = findDialectRule(name.getDialectNamespace());
  return rules;
}

bool ConversionTarget::isLegal(Operation *op, const NameRules &rules) const {
  const Rule *opRule = rules.opRule;
  const Rule *dialectRule = rules.dialectRule;

  std::optional<LegalizationAction> action;
  if (opRule && opRule->action)
    action = opRule->action;
  else if (opRule && opRule->callback)
    action = LegalizationAction::Dynamic;
  else if (dialectRule && dialectRule->action)
    action = dialectRule->action;

  // With no action from either rule, the fallback callback decides, even if the dialect rule holds
  // a callback.
  if (!action)
    return unknownOpCallback ? unknownOpCallback(op) : false;
  switch (*action) {
    case LegalizationAction::Legal:
      return true;
    case LegalizationAction::Illegal:
      return false;
    case LegalizationAction::Dynamic:
      break;
  }
  // The most specific callback decides.
  if (opRule && opRule->callback)
    return opRule->callback(op);
  // Reached, for example, when the operation was set to Dynamic without a callback of its own.
  if (dialectRule && dialectRule->callback)
    return dialectRule->callback(op);
  if (unknownOpCallback)
    return unknownOpCallback(op);
  // Dynamic with no callback at any level counts as illegal.
  return false;
}

}  // namespace kova
