// The compliance checker: collects the element types of an operation in the
// tables' order, looks them up in the profile and extension tables, and
// decides the profile, extension and data-type combination checks of the
// validation pass with their diagnostics. The tables themselves are built in
// lib/compliance-data.

#include "tosa-transforms/TosaProfileCompliance.h"

#include "kova/Dialect/Tosa/TargetEnv.h"
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/Dialect/Tosa/TosaTypes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Operation.h"
#include "kova/IR/TypeUtilities.h"
#include "ruda/Casting.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>

using namespace kova;
using namespace kova::tosa;
using ruda::failure;
using ruda::LogicalResult;
using ruda::SmallVector;
using ruda::StringRef;
using ruda::success;

//===----------------------------------------------------------------------===//
// Collection
//===----------------------------------------------------------------------===//

namespace {

template <typename... Ops>
bool isOneOf(TypeID id) {
  return ((id == TypeID::get<Ops>()) || ...);
}

/// Whether `op` has operands 0 to numOperands-1 and results 0 to
/// numResults-1; a rule reads no position that this does not vouch for.
bool hasPositions(Operation *op, unsigned numOperands, unsigned numResults) {
  return op->getNumOperands() >= numOperands && op->getNumResults() >= numResults;
}

} // namespace

ProfileInfoDepot::ProfileInfoDepot(Operation *op) {
  if (failed(populatationDispatch(op))) {
    typeInfos.clear();
    op->emitOpError() << "fail to populate the profile info\n";
  }
}

void ProfileInfoDepot::addValue(Value value) { addType(getElementTypeOrSelf(value.getType())); }

void ProfileInfoDepot::addType(Type type) {
  typeInfos.push_back({type.getTypeID(), kova::tosa::getBitWidth(type)});
}

LogicalResult ProfileInfoDepot::populateProfileInfo(ValueRange operands, ValueRange results) {
  for (Value operand : operands)
    addValue(operand);
  for (Value result : results)
    addValue(result);
  return success();
}

LogicalResult ProfileInfoDepot::populateWithAccumulator(Operation *op, unsigned numOperands,
                                                        Type accType) {
  if (!hasPositions(op, numOperands, 1) || !accType)
    return failure();
  for (unsigned i = 0; i < numOperands; ++i)
    addValue(op->getOperand(i));
  addType(accType);
  addValue(op->getResult(0));
  return success();
}

// Convolutions: input, weight, bias, input and weight zero points, the
// accumulator, the output.
template <typename T>
LogicalResult ProfileInfoDepot::populateProfileInfoConv(T op) {
  return populateWithAccumulator(op.getOperation(), 5, op.getAccType());
}

// Data layout: the input and the output; shape operands are not collected.
template <typename T>
LogicalResult ProfileInfoDepot::populateProfileInfoDataLayout(T op) {
  Operation *operation = op.getOperation();
  if (!hasPositions(operation, 1, 1))
    return failure();
  addValue(operation->getOperand(0));
  addValue(operation->getResult(0));
  return success();
}

// The pools with zero points and an accumulator: input, input and output
// zero points, accumulator, output.
template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(AvgPool2dOp op) {
  return populateWithAccumulator(op.getOperation(), 3, op.getAccType());
}

template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(AvgPool2dAdaptiveOp op) {
  return populateWithAccumulator(op.getOperation(), 3, op.getAccType());
}

template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(Conv2DOp op) {
  return populateProfileInfoConv(op);
}
template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(Conv3DOp op) {
  return populateProfileInfoConv(op);
}
template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(DepthwiseConv2DOp op) {
  return populateProfileInfoConv(op);
}
template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(TransposeConv2DOp op) {
  return populateProfileInfoConv(op);
}

// The classes whose rule is a list of operand positions, then result 0 when
// `withResult`.
#define KOVA_FIXED_RULE(Class, withResult, ...)                                                    \
  template <>                                                                                      \
  LogicalResult ProfileInfoDepot::populateProfileInfo(Class op) {                                 \
    static constexpr unsigned positions[] = {__VA_ARGS__};                                         \
    Operation *operation = op.getOperation();                                                      \
    if (!hasPositions(operation, *std::max_element(std::begin(positions), std::end(positions)) + 1, \
                      withResult ? 1 : 0))                                                         \
      return failure();                                                                            \
    for (unsigned position : positions)                                                            \
      addValue(operation->getOperand(position));                                                   \
    if (withResult)                                                                                \
      addValue(operation->getResult(0));                                                           \
    return success();                                                                              \
  }

KOVA_FIXED_RULE(Conv2DBlockScaledOp, true, 0, 1, 2, 3, 4)
KOVA_FIXED_RULE(MatMulOp, true, 0, 1, 2, 3)
KOVA_FIXED_RULE(MulOp, true, 0, 1)
KOVA_FIXED_RULE(SelectOp, true, 1, 2)
KOVA_FIXED_RULE(PadOp, true, 0, 2)
KOVA_FIXED_RULE(RescaleOp, true, 0, 3, 4)
KOVA_FIXED_RULE(GatherOp, true, 0, 1)
KOVA_FIXED_RULE(RowGatherOp, true, 0, 1)
KOVA_FIXED_RULE(ScatterOp, true, 0, 1, 2)
KOVA_FIXED_RULE(ResizeOp, true, 0)
KOVA_FIXED_RULE(MaxPool2dAdaptiveOp, true, 0)
KOVA_FIXED_RULE(VariableWriteOp, false, 0)
KOVA_FIXED_RULE(DimOp, false, 0)
#undef KOVA_FIXED_RULE

template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(ReshapeOp op) {
  return populateProfileInfoDataLayout(op);
}
template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(SliceOp op) {
  return populateProfileInfoDataLayout(op);
}
template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(TileOp op) {
  return populateProfileInfoDataLayout(op);
}
template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(TransposeOp op) {
  return populateProfileInfoDataLayout(op);
}

// The first input, whatever the number of inputs, and the output.
template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(ConcatOp op) {
  Operation *operation = op.getOperation();
  auto [first, length] = op.getODSOperandIndexAndLength(0);
  if (length == 0 || !hasPositions(operation, 0, 1))
    return failure();
  addValue(operation->getOperand(first));
  addValue(operation->getResult(0));
  return success();
}

// The values (with their block scales when present), the indices, the row
// count, then every output.
template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(RowGatherBlockScaledOp op) {
  Operation *operation = op.getOperation();
  auto [valuesStart, numValues] = op.getODSOperandIndexAndLength(0);
  auto [indicesStart, numIndices] = op.getODSOperandIndexAndLength(1);
  auto [rowCountStart, numRowCounts] = op.getODSOperandIndexAndLength(2);
  auto [outputsStart, numOutputs] = op.getODSResultIndexAndLength(0);
  if (numIndices == 0 || numRowCounts == 0)
    return failure();
  for (unsigned i = 0; i < numValues; ++i)
    addValue(operation->getOperand(valuesStart + i));
  addValue(operation->getOperand(indicesStart));
  addValue(operation->getOperand(rowCountStart));
  for (unsigned i = 0; i < numOutputs; ++i)
    addValue(operation->getResult(outputsStart + i));
  return success();
}

// The declared element type, as it is.
template <>
LogicalResult ProfileInfoDepot::populateProfileInfo(VariableOp op) {
  Type type = op.getType();
  if (!type)
    return failure();
  addType(type);
  return success();
}

LogicalResult ProfileInfoDepot::populatationDispatch(Operation *op) {
  TypeID id = op->getName().getTypeID();
  if (!id)
    return failure();

#define KOVA_OWN_RULE(Class)                                                                       \
  if (id == TypeID::get<Class>())                                                                  \
    return populateProfileInfo(ruda::cast<Class>(op));
  KOVA_OWN_RULE(AvgPool2dOp)
  KOVA_OWN_RULE(AvgPool2dAdaptiveOp)
  KOVA_OWN_RULE(Conv2DOp)
  KOVA_OWN_RULE(Conv3DOp)
  KOVA_OWN_RULE(DepthwiseConv2DOp)
  KOVA_OWN_RULE(TransposeConv2DOp)
  KOVA_OWN_RULE(Conv2DBlockScaledOp)
  KOVA_OWN_RULE(MatMulOp)
  KOVA_OWN_RULE(MulOp)
  KOVA_OWN_RULE(SelectOp)
  KOVA_OWN_RULE(PadOp)
  KOVA_OWN_RULE(RescaleOp)
  KOVA_OWN_RULE(GatherOp)
  KOVA_OWN_RULE(RowGatherOp)
  KOVA_OWN_RULE(ScatterOp)
  KOVA_OWN_RULE(ConcatOp)
  KOVA_OWN_RULE(RowGatherBlockScaledOp)
  KOVA_OWN_RULE(ReshapeOp)
  KOVA_OWN_RULE(SliceOp)
  KOVA_OWN_RULE(TileOp)
  KOVA_OWN_RULE(TransposeOp)
  KOVA_OWN_RULE(ResizeOp)
  KOVA_OWN_RULE(MaxPool2dAdaptiveOp)
  KOVA_OWN_RULE(VariableOp)
  KOVA_OWN_RULE(VariableWriteOp)
  KOVA_OWN_RULE(DimOp)
#undef KOVA_OWN_RULE

  // Every operand, then every result.
  if (isOneOf<ConstOp, VariableReadOp, CastOp, ArgMaxOp, MaxPool2dOp, ClampOp, ErfOp, SigmoidOp,
              TanhOp, BitwiseNotOp, LogicalNotOp, AbsOp, CeilOp, ClzOp, SinOp, CosOp, ExpOp,
              FloorOp, LogOp, ReciprocalOp, RsqrtOp, ReduceAllOp, ReduceAnyOp, ReduceMaxOp,
              ReduceMinOp, ReduceProductOp, ReduceSumOp, ReverseOp, IdentityOp, RFFT2dOp,
              CastFromBlockScaledOp, CastToBlockScaledOp, SubOp, MaximumOp, MinimumOp, AddOp,
              ArithmeticRightShiftOp, BitwiseAndOp, BitwiseOrOp, BitwiseXorOp, LogicalLeftShiftOp,
              LogicalRightShiftOp, LogicalAndOp, LogicalOrOp, LogicalXorOp, IntDivOp, PowOp,
              TableOp, EqualOp, GreaterEqualOp, GreaterOp, FFT2dOp, NegateOp,
              MatmulTBlockScaledOp>(id))
    return populateProfileInfo(op->getOperands(), op->getResults());

  // Shape and control-flow operations: nothing to collect.
  if (isOneOf<AddShapeOp, AssertEqualShapeOp, ConstShapeOp, ConcatShapeOp, DivFloorShapeOp,
              DivCeilShapeOp, Log2CeilShapeOp, Exp2ShapeOp, MaxShapeOp, Log2FloorShapeOp,
              ModShapeOp, MinShapeOp, SliceShapeOp, MulShapeOp, SubShapeOp, YieldOp, IfOp,
              WhileOp>(id))
    return success();

  return failure();
}

//===----------------------------------------------------------------------===//
// Lookup
//===----------------------------------------------------------------------===//

template <>
const TosaProfileCompliance::ComplianceMap<Profile> &
TosaProfileCompliance::getTable<Profile>() const {
  return profileTable;
}
template <>
const TosaProfileCompliance::ComplianceMap<Extension> &
TosaProfileCompliance::getTable<Extension>() const {
  return extensionTable;
}

template <typename T>
TosaProfileCompliance::ComplianceMap<T> TosaProfileCompliance::getProfileComplianceMap() {
  return getTable<T>();
}

template <typename T>
SmallVector<OpComplianceInfo<T>>
TosaProfileCompliance::matchEntries(Operation *op, ruda::ArrayRef<OpComplianceInfo<T>> entries) {
  ProfileInfoDepot depot(op);
  SmallVector<TypeInfo> present = depot.getTypeInfos();
  SmallVector<OpComplianceInfo<T>> matched;
  if (present.empty())
    return matched;
  for (const OpComplianceInfo<T> &entry : entries) {
    for (const auto &signature : entry.signatures) {
      if (ruda::ArrayRef<TypeInfo>(signature.first) != ruda::ArrayRef<TypeInfo>(present))
        continue;
      OpComplianceInfo<T> &result = matched.emplace_back();
      result.requirements = entry.requirements;
      result.signatures.push_back(signature);
      result.combination = entry.combination;
    }
  }
  return matched;
}

template <typename T>
SmallVector<OpComplianceInfo<T>>
TosaProfileCompliance::findMatchedEntries(Operation *op,
                                          SmallVector<OpComplianceInfo<T>> compInfo) {
  return matchEntries<T>(op, compInfo);
}

TosaProfileCompliance::TosaProfileCompliance(const TosaProfileCompliance &other)
    : profileTable(other.profileTable), extensionTable(other.extensionTable) {
  indexClasses();
}

TosaProfileCompliance &TosaProfileCompliance::operator=(const TosaProfileCompliance &other) {
  if (this != &other) {
    profileTable = other.profileTable;
    extensionTable = other.extensionTable;
    indexClasses();
  }
  return *this;
}

TosaProfileCompliance::ClassEntries TosaProfileCompliance::findByName(StringRef name) const {
  ClassEntries entries;
  auto profiles = profileTable.find(std::string(name));
  if (profiles != profileTable.end())
    entries.profiles = &profiles->second;
  auto extensions = extensionTable.find(std::string(name));
  if (extensions != extensionTable.end())
    entries.extensions = &extensions->second;
  return entries;
}

void TosaProfileCompliance::indexClasses() {
  classEntries.clear();
  // Classes the tables do not list are indexed too, so that their names are
  // never hashed either.
#define TOSA_OP(Class, ...)                                                                        \
  classEntries[TypeID::get<Class>().getAsOpaquePointer()] = findByName(Class::getOperationName());
#include "kova/Dialect/Tosa/TosaOps.def"
}

TosaProfileCompliance::ClassEntries TosaProfileCompliance::findClassEntries(Operation *op) const {
  // A registered TOSA class by its identity; any other name by its text.
  auto indexed = classEntries.find(op->getName().getTypeID().getAsOpaquePointer());
  if (indexed != classEntries.end())
    return indexed->second;
  return findByName(op->getName().getStringRef());
}

template <typename T>
const SmallVector<OpComplianceInfo<T>> *TosaProfileCompliance::findEntries(Operation *op) const {
  ClassEntries entries = findClassEntries(op);
  if constexpr (std::is_same_v<T, Profile>)
    return entries.profiles;
  else
    return entries.extensions;
}

template <typename T>
ruda::FailureOr<SmallVector<OpComplianceInfo<T>>>
TosaProfileCompliance::getOperatorMatchedEntries(Operation *op) {
  const SmallVector<OpComplianceInfo<T>> *entries = findEntries<T>(op);
  if (!entries)
    return failure();
  // The entries are read in place: a lookup copies only what matched.
  return matchEntries<T>(op, *entries);
}

//===----------------------------------------------------------------------===//
// Profile and extension checks
//===----------------------------------------------------------------------===//

namespace {

/// The version from which a signature is legal.
TosaSpecificationVersion getRequiredVersion(SpecificationVersion version) {
  if (version == SpecificationVersion::V_1_0)
    return TosaSpecificationVersion(1, 0, false);
  return TosaSpecificationVersion(1, 1, true);
}

/// Whether an environment of version `target` may use what `required`
/// allows: same major number, a minor number at least as high, and a draft
/// environment does not stand in for the final version of the same minor.
bool isVersionCompatible(TosaSpecificationVersion required, TosaSpecificationVersion target) {
  if (target.getMajor() != required.getMajor() || target.getMinor() < required.getMinor())
    return false;
  return !(target.isDraft() && !required.isDraft() && target.getMinor() == required.getMinor());
}

template <typename T>
bool allowsModes(const OpComplianceInfo<T> &entry, const TargetEnv &env) {
  ruda::ArrayRef<T> modes(entry.requirements);
  if (entry.combination == ModeCombination::allOf)
    return env.allowsAllOf(modes);
  return env.allowsAnyOf(modes);
}

StringRef stringifyMode(Profile profile) { return kova::tosa::stringifyProfile(profile); }
StringRef stringifyMode(Extension extension) { return stringifyExtension(extension); }

} // namespace

template <typename T>
SmallVector<StringRef, 3>
TosaProfileCompliance::stringifyProfile(const SmallVector<ruda::ArrayRef<T>> &groups) {
  SmallVector<StringRef, 3> names;
  for (ruda::ArrayRef<T> group : groups)
    for (T mode : group)
      names.push_back(stringifyMode(mode));
  return names;
}

template <typename T>
LogicalResult
TosaProfileCompliance::checkProfileOrExtension(Operation *op, const TargetEnv &env,
                                               const SmallVector<ruda::ArrayRef<T>> &groups) {
  if (groups.empty())
    return success();

  const SmallVector<OpComplianceInfo<T>> *listed = findEntries<T>(op);

  // Not listed: one member of a declared group must be enabled.
  if (!listed) {
    for (ruda::ArrayRef<T> group : groups)
      if (env.allowsAnyOf(group))
        return success();
    SmallVector<StringRef, 3> names = stringifyProfile<T>(groups);
    std::string message = "illegal: requires";
    message += names.size() >= 2 ? " any of " : " ";
    message += "[";
    for (size_t i = 0; i < names.size(); ++i) {
      if (i != 0)
        message += ", ";
      message += std::string(names[i]);
    }
    message += "] but not enabled in target\n";
    op->emitOpError() << message;
    return failure();
  }

  // The entries whose tuples equal the collected types, read in place: the
  // first one that the target allows ends the check.
  TosaSpecificationVersion targetVersion = env.getSpecVersion();
  ProfileInfoDepot depot(op);
  SmallVector<TypeInfo> present = depot.getTypeInfos();
  struct Match {
    const OpComplianceInfo<T> *entry;
    SpecificationVersion version;
  };
  SmallVector<Match, 4> matched;
  if (!present.empty()) {
    for (const OpComplianceInfo<T> &entry : *listed) {
      for (const auto &signature : entry.signatures) {
        if (ruda::ArrayRef<TypeInfo>(signature.first) != ruda::ArrayRef<TypeInfo>(present))
          continue;
        if (allowsModes(entry, env) &&
            isVersionCompatible(getRequiredVersion(signature.second), targetVersion))
          return success();
        matched.push_back({&entry, signature.second});
      }
    }
  }

  // Listed, but the combination is not: the combination check reports it.
  if (matched.empty())
    return success();

  std::string message = "illegal: ";
  for (size_t i = 0; i < matched.size(); ++i) {
    const OpComplianceInfo<T> &entry = *matched[i].entry;
    TosaSpecificationVersion required = getRequiredVersion(matched[i].version);
    bool versionClause = !isVersionCompatible(required, targetVersion);
    if (versionClause) {
      message += "requires specification version compatible with ";
      message += stringifyVersion(required);
      message += " (got ";
      message += stringifyVersion(targetVersion);
      message += ") ";
    }
    if (!allowsModes(entry, env)) {
      if (versionClause)
        message += "and ";
      message += "requires ";
      message += entry.combination == ModeCombination::allOf ? "all of " : "any of ";
      message += "[";
      for (size_t j = 0; j < entry.requirements.size(); ++j) {
        if (j != 0)
          message += ", ";
        message += std::string(stringifyMode(entry.requirements[j]));
      }
      message += "] profiles/extensions ";
    }
    if (i + 1 != matched.size())
      message += "OR ";
  }
  message += "to be specified in the target environment";
  op->emitOpError() << message;
  return failure();
}

LogicalResult TosaProfileCompliance::checkProfile(Operation *op, const TargetEnv &env) {
  auto query = ruda::dyn_cast<QueryProfileInterface>(op);
  if (!query)
    return success();
  return checkProfileOrExtension<Profile>(op, env, query.getProfiles());
}

LogicalResult TosaProfileCompliance::checkExtension(Operation *op, const TargetEnv &env) {
  auto query = ruda::dyn_cast<QueryExtensionInterface>(op);
  if (!query)
    return success();
  return checkProfileOrExtension<Extension>(op, env, query.getExtensions());
}

//===----------------------------------------------------------------------===//
// Data-type combination check
//===----------------------------------------------------------------------===//

ruda::SmallString<7> TosaProfileCompliance::stringifyTypeInfo(const TypeInfo &typeInfo) {
  TypeID id = typeInfo.typeId;
  // Any integer width, also one the tables do not use.
  if (id == TypeID::get<IntegerType>()) {
    std::string width = std::to_string(typeInfo.bitWidth);
    ruda::SmallString<7> name("i");
    name.append(width.begin(), width.end());
    return name;
  }
#define TOSA_ELEMENT_TYPE(code, spelling, TypeClass, width)                                        \
  if (!std::is_same_v<TypeClass, IntegerType> && id == TypeID::get<TypeClass>())                   \
    return ruda::SmallString<7>(StringRef(spelling));
#include "kova/Dialect/Tosa/TosaElementTypes.def"
  // A class the tables never use (the shape type, say).
  return ruda::SmallString<7>(StringRef("unknown"));
}

namespace {

/// Appends the candidates of `entries` to the search for the best one:
/// the first tuple of the present length with the most equal positions.
template <typename T>
void findClosest(const TosaProfileCompliance::ComplianceMap<T> &table, const std::string &key,
                 ruda::ArrayRef<TypeInfo> present, int &bestScore,
                 SmallVector<TypeInfo> &best) {
  auto it = table.find(key);
  if (it == table.end())
    return;
  for (const OpComplianceInfo<T> &entry : it->second) {
    for (const auto &signature : entry.signatures) {
      const SmallVector<TypeInfo> &candidate = signature.first;
      if (candidate.size() != present.size())
        continue;
      int score = 0;
      for (size_t i = 0; i < present.size(); ++i)
        if (candidate[i] == present[i])
          ++score;
      if (score > bestScore) {
        bestScore = score;
        best = candidate;
      }
    }
  }
}

} // namespace

namespace {
/// Whether a tuple of `entries` equals `present` (never for an empty list).
template <typename T>
bool anySignatureMatches(ruda::ArrayRef<OpComplianceInfo<T>> entries,
                         ruda::ArrayRef<TypeInfo> present) {
  if (present.empty())
    return false;
  for (const OpComplianceInfo<T> &entry : entries)
    for (const auto &signature : entry.signatures)
      if (ruda::ArrayRef<TypeInfo>(signature.first) == present)
        return true;
  return false;
}
} // namespace

LogicalResult TosaProfileCompliance::checkInvalid(Operation *op) {
  ClassEntries listed = findClassEntries(op);
  const SmallVector<OpComplianceInfo<Profile>> *profiles = listed.profiles;
  const SmallVector<OpComplianceInfo<Extension>> *extensions = listed.extensions;
  if (!profiles && !extensions)
    return success();
  // One collection serves both tables and the message.
  ProfileInfoDepot depot(op);
  SmallVector<TypeInfo> present = depot.getTypeInfos();
  if (profiles && anySignatureMatches<Profile>(*profiles, present))
    return success();
  if (extensions && anySignatureMatches<Extension>(*extensions, present))
    return success();

  auto writeList = [this](std::string &out, ruda::ArrayRef<TypeInfo> list) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (i != 0)
        out += ",";
      out += std::string(StringRef(stringifyTypeInfo(list[i])));
    }
  };

  std::string message = "illegal: operation operand/result data types did not align with any "
                        "profile or extension, got (";
  writeList(message, present);
  message += ")";

  std::string key(op->getName().getStringRef());
  int bestScore = -1;
  SmallVector<TypeInfo> best;
  findClosest<Profile>(profileTable, key, present, bestScore, best);
  findClosest<Extension>(extensionTable, key, present, bestScore, best);

  message += ", did you mean (";
  writeList(message, best);
  message += ")? ";
  message += "Otherwise, please refer to the 'supported data types' for '";
  message += key;
  message += "' in the specification.";
  op->emitOpError() << message;
  return failure();
}

//===----------------------------------------------------------------------===//
// Instantiations
//===----------------------------------------------------------------------===//

#define KOVA_INSTANTIATE(T)                                                                        \
  template KOVA_EXPORT TosaProfileCompliance::ComplianceMap<T>                                     \
  TosaProfileCompliance::getProfileComplianceMap<T>();                                             \
  template KOVA_EXPORT ruda::FailureOr<SmallVector<OpComplianceInfo<T>>>                           \
  TosaProfileCompliance::getOperatorMatchedEntries<T>(Operation *);                                \
  template KOVA_EXPORT SmallVector<OpComplianceInfo<T>>                                            \
  TosaProfileCompliance::findMatchedEntries<T>(Operation *, SmallVector<OpComplianceInfo<T>>);     \
  template KOVA_EXPORT SmallVector<StringRef, 3> TosaProfileCompliance::stringifyProfile<T>(       \
      const SmallVector<ruda::ArrayRef<T>> &);                                                     \
  template KOVA_EXPORT LogicalResult TosaProfileCompliance::checkProfileOrExtension<T>(            \
      Operation *, const TargetEnv &, const SmallVector<ruda::ArrayRef<T>> &);
KOVA_INSTANTIATE(Profile)
KOVA_INSTANTIATE(Extension)
#undef KOVA_INSTANTIATE
