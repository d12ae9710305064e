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

#include <string>
#include <type_traits>
#include <utility>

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

ProfileInfoDepot::ProfileInfoDepot(Operation *op) {
  // A constructor cannot return the failure, so it appears as an error on the operation plus an
  // empty list, which the lookups below treat as matching no tuple. Building a depot can therefore
  // emit a diagnostic.
  if (failed(populatationDispatch(op))) {
    typeInfos.clear();
    op->emitOpError() << "fail to populate the profile info\n";
  }
}

void ProfileInfoDepot::addValue(Value value) {
  // Only the element type counts: a value of type tensor<2x3xi8> adds i8, so shapes never
  // influence a lookup. A type without elements is added as itself.
  addType(getElementTypeOrSelf(value.getType()));
}

void ProfileInfoDepot::addType(Type type) {
  // The class alone does not tell i8 from i16, as both are IntegerType; the width stored beside it
  // does. Tuple comparison needs both parts equal.
  typeInfos.push_back({type.getTypeID(), kova::tosa::getBitWidth(type)});
}

// Operands go first, then results, each in the operation's own order. Tuples are compared position
// by position, so changing this order would stop table entries from matching.
LogicalResult ProfileInfoDepot::populateProfileInfo(ValueRange operands, ValueRange results) {
  for (Value operand : operands)
    addValue(operand);
  for (Value result : results)
    addValue(result);
  return success();
}

template <typename T>
LogicalResult ProfileInfoDepot::populateNamedPositions(T op) {
  // The schema is a compile-time constant of the class, which lets the lambda below pick its
  // branch per position with if constexpr instead of testing the kind at run time.
  constexpr const OpSchema &schema = T::getSchema();
  Operation *operation = op.getOperation();
  // One position; false when it is missing. Expanded per position, so that
  // each reads its group with the row's layout known.
  auto collect = [&]<size_t I>() -> bool {
    constexpr CollectItem item = schema.collected[I];
    if constexpr (item.kind == CollectItem::AttrType) {
      // The accumulator type, or a variable's declared type, as it is.
      auto attr = ruda::cast_if_present<TypeAttr>(tosa::detail::getInherentAttrOfKind(
          operation, schema.attrs[item.index].name, AttrKind::Type));
      // A missing attribute or an empty type in it counts as a missing position and fails the
      // whole collection.
      if (!attr || !attr.getValue())
        return false;
      addType(attr.getValue());
    } else {
      constexpr bool isOperand =
          item.kind == CollectItem::Operand || item.kind == CollectItem::Operands;
      constexpr bool firstOnly =
          item.kind == CollectItem::Operand || item.kind == CollectItem::Result;
      // Turns the group's index in the schema into a range of actual operand or result numbers,
      // since optional and variadic groups shift the ones behind them.
      auto [first, length] = tosa::detail::groupRangeOf<schema, isOperand>(
          item.index, isOperand ? operation->getNumOperands() : operation->getNumResults());
      // For a group starting at operand 1 with length 3, the kind Operand collects operand 1
      // alone, while Operands collects 1, 2 and 3. An empty group is a failure for the single
      // kinds, but adds nothing and succeeds for the plural ones.
      if constexpr (firstOnly) {
        if (length == 0)
          return false;
        length = 1;
      }
      for (unsigned i = first; i < first + length; ++i) {
        if constexpr (isOperand)
          addValue(operation->getOperand(i));
        else
          addValue(operation->getResult(i));
      }
    }
    return true;
  };
  // Remembers the length before this row, so that a failure part way can be undone.
  size_t start = typeInfos.size();
  bool collected = [&]<size_t... I>(std::index_sequence<I...>) {
    // The fold over && runs from left to right and stops at the first missing position, so the
    // types land in schema order.
    return (collect.template operator()<I>() && ...);
  }
  (std::make_index_sequence<schema.collected.size()>{});
  if (collected)
    return success();
  // Drops what the positions before the missing one added; a partial tuple must not reach a
  // comparison.
  typeInfos.truncate(start);
  return failure();
}

// The classes whose row names their positions.
template <typename T>
LogicalResult ProfileInfoDepot::populateProfileInfo(T op) {
  return populateNamedPositions(op);
}

// Convolutions, as their rows name: input, weight, bias, input and weight
// zero points, the accumulator, the output.
template <typename T>
LogicalResult ProfileInfoDepot::populateProfileInfoConv(T op) {
  return populateNamedPositions(op);
}

// Data layout, as their rows name: the input and the output; shape operands
// are not collected.
template <typename T>
LogicalResult ProfileInfoDepot::populateProfileInfoDataLayout(T op) {
  return populateNamedPositions(op);
}

// These specializations must stand before populatationDispatch, whose macro calls
// populateProfileInfo for each class: a specialization declared after its first implicit use is
// ill-formed.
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

// The rule of each class comes from its row: its named positions, every
// operand then every result, nothing, or none (a failure).
LogicalResult ProfileInfoDepot::populatationDispatch(Operation *op) {
  // The dispatch compares class identities, not names. An operation without an identity fails
  // here, and one whose class is not in TosaOps.def falls through to the failure at the end.
  TypeID id = op->getName().getTypeID();
  if (!id)
    return failure();
// Expands to one test per row of TosaOps.def, each returning from the function. The rule is a
// constant of the row, so a new operation is dispatched by its row alone. The rule Nothing
// succeeds with an empty list, unlike the last branch, which makes the constructor report an
// error.
#define TOSA_OP(Class, ...)                                            \
  if (id == TypeID::get<Class>()) {                                    \
    constexpr CollectRule rule = Class::getSchema().collectRule;       \
    if constexpr (rule == CollectRule::Positions)                      \
      return populateProfileInfo(ruda::cast<Class>(op));               \
    else if constexpr (rule == CollectRule::AllValues)                 \
      return populateProfileInfo(op->getOperands(), op->getResults()); \
    else if constexpr (rule == CollectRule::Nothing)                   \
      return success();                                                \
    else                                                               \
      return failure();                                                \
  }
#include "kova/Dialect/Tosa/TosaOps.def"
  return failure();
}

//===----------------------------------------------------------------------===//
// Lookup
//===----------------------------------------------------------------------===//

template <>
const TosaProfileCompliance::ComplianceMap<Profile> &TosaProfileCompliance::getTable<Profile>()
    const {
  return profileTable;
}
template <>
const TosaProfileCompliance::ComplianceMap<Extension> &TosaProfileCompliance::getTable<Extension>()
    const {
  return extensionTable;
}

// Returns the table by value, so the caller gets a full copy and cannot alter the checker's own.
// Code inside the class uses getTable or findEntries to avoid that copy.
template <typename T>
TosaProfileCompliance::ComplianceMap<T> TosaProfileCompliance::getProfileComplianceMap() {
  return getTable<T>();
}

// Collects the operation's types once and returns one result per equal signature, not per entry.
// An entry with two equal signatures gives two results, each holding that one signature along with
// the entry's requirements and combination mode.
template <typename T>
SmallVector<OpComplianceInfo<T>> TosaProfileCompliance::matchEntries(
    Operation *op, ruda::ArrayRef<OpComplianceInfo<T>> entries) {
  ProfileInfoDepot depot(op);
  SmallVector<TypeInfo> present = depot.getTypeInfos();
  SmallVector<OpComplianceInfo<T>> matched;
  // An empty list means that nothing was collected, so it must not be compared: it would equal an
  // empty signature.
  if (present.empty())
    return matched;
  for (const OpComplianceInfo<T> &entry : entries) {
    for (const auto &signature : entry.signatures) {
      // Equality covers length and order as well as the types: (i8, i32) matches neither (i32, i8)
      // nor (i8, i32, i32).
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
SmallVector<OpComplianceInfo<T>> TosaProfileCompliance::findMatchedEntries(
    Operation *op, SmallVector<OpComplianceInfo<T>> compInfo) {
  return matchEntries<T>(op, compInfo);
}

// The index holds pointers into the tables of its own object. Copying it along would leave the new
// object pointing into the other one's tables, so it is rebuilt from the copied tables.
TosaProfileCompliance::TosaProfileCompliance(const TosaProfileCompliance &other)
    : profileTable(other.profileTable), extensionTable(other.extensionTable) {
  indexClasses();
}

TosaProfileCompliance &TosaProfileCompliance::operator=(const TosaProfileCompliance &other) {
  // Assigning the tables invalidates the pointers the index held, hence the rebuild right after.
  // Self-assignment changes nothing and skips both.
  if (this != &other) {
    profileTable = other.profileTable;
    extensionTable = other.extensionTable;
    indexClasses();
  }
  return *this;
}

// The pointers refer to lists inside the tables and stay usable only while those tables are not
// changed. A null pointer means that the table does not list the name.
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

// Must run again after any change to either table, since the stored pointers are not updated by
// themselves.
void TosaProfileCompliance::indexClasses() {
  classEntries.clear();
  // Classes the tables do not list are indexed too, so that their names are
  // never hashed either.
#define TOSA_OP(Class, ...) \
  classEntries[TypeID::get<Class>().getAsOpaquePointer()] = findByName(Class::getOperationName());
#include "kova/Dialect/Tosa/TosaOps.def"
}

TosaProfileCompliance::ClassEntries TosaProfileCompliance::findClassEntries(Operation *op) const {
  // A registered TOSA class by its identity; any other name by its text.
  auto indexed = classEntries.find(op->getName().getTypeID().getAsOpaquePointer());
  // A found class is final even if both its pointers are null, which records that neither table
  // lists it.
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
ruda::FailureOr<SmallVector<OpComplianceInfo<T>>> TosaProfileCompliance::getOperatorMatchedEntries(
    Operation *op) {
  const SmallVector<OpComplianceInfo<T>> *entries = findEntries<T>(op);
  // Failure means that the table does not list the operation at all. A listed operation whose
  // types match no signature gives success with an empty list, so callers must tell the two apart.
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
  // V_1_0 maps to the final 1.0, and every other value to the draft of 1.1. A new enumerator would
  // also become 1.1 draft unless it gets a case here.
  if (version == SpecificationVersion::V_1_0)
    return TosaSpecificationVersion(1, 0, false);
  return TosaSpecificationVersion(1, 1, true);
}

/// Whether an environment of version `target` may use what `required`
/// allows: same major number, a minor number at least as high, and a draft
/// environment does not stand in for the final version of the same minor.
bool isVersionCompatible(TosaSpecificationVersion required, TosaSpecificationVersion target) {
  // With 1.0 final required, a 1.1 draft target passes because its minor number is higher, while a
  // 1.0 draft target fails on the last line. With 1.1 draft required, a 1.0 target fails here.
  if (target.getMajor() != required.getMajor() || target.getMinor() < required.getMinor())
    return false;
  return !(target.isDraft() && !required.isDraft() && target.getMinor() == required.getMinor());
}

template <typename T>
bool allowsModes(const OpComplianceInfo<T> &entry, const TargetEnv &env) {
  ruda::ArrayRef<T> modes(entry.requirements);
  // allOf needs every listed mode enabled in the target; any other combination is content with one
  // of them.
  if (entry.combination == ModeCombination::allOf)
    return env.allowsAllOf(modes);
  return env.allowsAnyOf(modes);
}

StringRef stringifyMode(Profile profile) {
  return kova::tosa::stringifyProfile(profile);
}
StringRef stringifyMode(Extension extension) {
  return stringifyExtension(extension);
}

}  // namespace

// Flattens the groups into one list in their given order. Group borders are lost and repeated
// modes stay repeated, which suits the message that offers all of them as alternatives.
template <typename T>
SmallVector<StringRef, 3> TosaProfileCompliance::stringifyProfile(
    const SmallVector<ruda::ArrayRef<T>> &groups) {
  SmallVector<StringRef, 3> names;
  for (ruda::ArrayRef<T> group : groups)
    for (T mode : group)
      names.push_back(stringifyMode(mode));
  return names;
}

template <typename T>
LogicalResult TosaProfileCompliance::checkProfileOrExtension(
    Operation *op, const TargetEnv &env, const SmallVector<ruda::ArrayRef<T>> &groups) {
  // An operation that declares no groups passes before the tables are consulted, even if they list
  // it.
  if (groups.empty())
    return success();

  // For a listed operation the table entries decide, and the contents of the declared groups are
  // no longer used.
  const SmallVector<OpComplianceInfo<T>> *listed = findEntries<T>(op);

  // Not listed: one member of a declared group must be enabled.
  if (!listed) {
    for (ruda::ArrayRef<T> group : groups)
      if (env.allowsAnyOf(group))
        return success();
    SmallVector<StringRef, 3> names = stringifyProfile<T>(groups);
    std::string message = "illegal: requires";
    // Two names A and B read "requires any of [A, B] but not enabled in target"; a single name
    // reads "requires [A] but not enabled in target".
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
  // Remembers a matching signature that the target refused. The pointer leads into the table,
  // which this check does not change, and the version is kept because it belongs to the signature,
  // not to the entry.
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
        // Both conditions must hold for the same match. An enabled mode from one entry cannot be
        // combined with a suitable version from another.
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

  // Every match kept here failed the mode test, the version test or both, so each adds at least
  // one clause. Both tests are repeated to find out which clauses to write.
  std::string message = "illegal: ";
  for (size_t i = 0; i < matched.size(); ++i) {
    const OpComplianceInfo<T> &entry = *matched[i].entry;
    TosaSpecificationVersion required = getRequiredVersion(matched[i].version);
    bool versionClause = !isVersionCompatible(required, targetVersion);
    // Each clause ends in a space, so that "and ", "OR " or the closing words can follow directly.
    // A match failing both tests reads "requires specification version compatible with ... (got
    // ...) and requires any of [...] profiles/extensions".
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
    // Matches are alternatives, since meeting any one of them would have ended the check, so they
    // are joined by OR with none after the last.
    if (i + 1 != matched.size())
      message += "OR ";
  }
  message += "to be specified in the target environment";
  op->emitOpError() << message;
  return failure();
}

// The operation itself supplies its groups through the interface; one that does not implement it
// has no profile demands and passes.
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
// The integer rows of the table are skipped, as the branch above has answered for them; without
// that test the first integer row would name every width. The remaining classes are told apart by
// identity alone.
#define TOSA_ELEMENT_TYPE(code, spelling, TypeClass, width)                      \
  if (!std::is_same_v<TypeClass, IntegerType> && id == TypeID::get<TypeClass>()) \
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
                 ruda::ArrayRef<TypeInfo> present, int &bestScore, SmallVector<TypeInfo> &best) {
  // The score and the best tuple are the caller's, so a second call on another table continues the
  // same search instead of starting anew.
  auto it = table.find(key);
  if (it == table.end())
    return;
  for (const OpComplianceInfo<T> &entry : it->second) {
    for (const auto &signature : entry.signatures) {
      const SmallVector<TypeInfo> &candidate = signature.first;
      // Tuples of another length cannot be compared by position, so they are never suggested.
      if (candidate.size() != present.size())
        continue;
      int score = 0;
      for (size_t i = 0; i < present.size(); ++i)
        if (candidate[i] == present[i])
          ++score;
      // The strict comparison keeps the earlier tuple on a tie. For present types (i8, i8, i16),
      // the candidates (i8, i8, i32) and (i8, i16, i16) both score 2, and whichever comes first in
      // the table stays.
      if (score > bestScore) {
        bestScore = score;
        best = candidate;
      }
    }
  }
}

}  // namespace

namespace {
/// Whether a tuple of `entries` equals `present` (never for an empty list).
template <typename T>
bool anySignatureMatches(ruda::ArrayRef<OpComplianceInfo<T>> entries,
                         ruda::ArrayRef<TypeInfo> present) {
  // Types that could not be collected must not count as a supported combination.
  if (present.empty())
    return false;
  for (const OpComplianceInfo<T> &entry : entries)
    for (const auto &signature : entry.signatures)
      if (ruda::ArrayRef<TypeInfo>(signature.first) == present)
        return true;
  return false;
}
}  // namespace

// Asks only whether some table knows the combination, whatever the target enables; modes and
// versions are left to checkProfileOrExtension. An operation in neither table passes, as there is
// nothing to compare it with.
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
  // One table is enough: a combination found only among the extensions is as well-formed as one
  // from the profiles.
  if (extensions && anySignatureMatches<Extension>(*extensions, present))
    return success();

  // Writes the types separated by commas without spaces, as in "i8,i8,i32"; an empty list writes
  // nothing.
  auto writeList = [this](std::string &out, ruda::ArrayRef<TypeInfo> list) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (i != 0)
        out += ",";
      out += std::string(StringRef(stringifyTypeInfo(list[i])));
    }
  };

  std::string message =
      "illegal: operation operand/result data types did not align with any "
      "profile or extension, got (";
  writeList(message, present);
  message += ")";

  std::string key(op->getName().getStringRef());
  // Starting below zero lets a tuple with no equal position still be suggested when it has the
  // right length. If none has that length, the list stays empty.
  int bestScore = -1;
  SmallVector<TypeInfo> best;
  // Profiles are searched first, so a profile tuple wins over an extension tuple with the same
  // score.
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

#define KOVA_INSTANTIATE(T)                                                                    \
  template KOVA_EXPORT TosaProfileCompliance::ComplianceMap<T>                                 \
  TosaProfileCompliance::getProfileComplianceMap<T>();                                         \
  template KOVA_EXPORT ruda::FailureOr<SmallVector<OpComplianceInfo<T>>>                       \
  TosaProfileCompliance::getOperatorMatchedEntries<T>(Operation *);                            \
  template KOVA_EXPORT SmallVector<OpComplianceInfo<T>>                                        \
  TosaProfileCompliance::findMatchedEntries<T>(Operation *, SmallVector<OpComplianceInfo<T>>); \
  template KOVA_EXPORT SmallVector<StringRef, 3> TosaProfileCompliance::stringifyProfile<T>(   \
      const SmallVector<ruda::ArrayRef<T>> &);                                                 \
  template KOVA_EXPORT LogicalResult TosaProfileCompliance::checkProfileOrExtension<T>(        \
      Operation *, const TargetEnv &, const SmallVector<ruda::ArrayRef<T>> &);
// The template bodies are visible only in this file, so other files can link just the instances
// made here. A further mode type would need its own line, plus a getTable specialization and a
// stringifyMode overload.
KOVA_INSTANTIATE(Profile)
KOVA_INSTANTIATE(Extension)
#undef KOVA_INSTANTIATE
