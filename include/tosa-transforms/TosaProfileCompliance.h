// The TOSA compliance checker: two tables that list, per operation, the
// data-type combinations that each profile or extension (or pair of them)
// allows and the specification version from which each is legal, and the
// checks that the validation pass runs against them. An operation's
// combination is the ordered list of element types that ProfileInfoDepot
// collects for it, one TypeInfo per position of the tables' type tuples.
#ifndef TOSA_TRANSFORMS_TOSAPROFILECOMPLIANCE_H
#define TOSA_TRANSFORMS_TOSAPROFILECOMPLIANCE_H

#include "kova/Dialect/Tosa/TosaEnums.h"
#include "kova/IR/Export.h"
#include "kova/IR/TypeID.h"
#include "ruda/ArrayRef.h"
#include "ruda/DenseMap.h"
#include "ruda/LogicalResult.h"
#include "ruda/SmallString.h"
#include "ruda/SmallVector.h"
#include "ruda/StringRef.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

namespace kova {
class Operation;
class Type;
class Value;
class ValueRange;
namespace tosa {
class TargetEnv;
}  // namespace tosa
}  // namespace kova

/// One element type as the tables see it: the identity of its class and the
/// width that kova::tosa::getBitWidth reports. An integer's signedness is not
/// recorded, so i8, si8 and ui8 are one TypeInfo.
struct TypeInfo {
  kova::TypeID typeId;
  uint32_t bitWidth = 0;

  bool operator==(const TypeInfo &other) const = default;
};

/// How the requirements of a table entry combine.
enum class ModeCombination : uint32_t {
  anyOf = 1,  ///< at least one requirement enabled
  allOf = 2,  ///< every requirement enabled
};

/// One table entry: the profiles or extensions it is about, the type tuples
/// it allows (each with the version from which it is legal), in table order,
/// and how the requirements combine. T is kova::tosa::Profile or
/// kova::tosa::Extension.
template <typename T>
struct OpComplianceInfo {
  ruda::SmallVector<T> requirements;
  ruda::SmallVector<std::pair<ruda::SmallVector<TypeInfo>, kova::tosa::SpecificationVersion>>
      signatures;
  ModeCombination combination = ModeCombination::anyOf;
};

/// The element types of one operation in the order of the tables' tuples,
/// collected when the depot is built by a rule chosen by the operation's
/// class. An operation of a class without a rule, or one lacking a position
/// that its rule reads, collects nothing and gets the error
/// "fail to populate the profile info\n".
class KOVA_EXPORT ProfileInfoDepot {
public:
  explicit ProfileInfoDepot(kova::Operation *op);

  ruda::SmallVector<TypeInfo> getTypeInfos() const {
    return ruda::SmallVector<TypeInfo>(typeInfos.begin(), typeInfos.end());
  }

  /// Runs the collector of the operation's class, appending to the list.
  ruda::LogicalResult populatationDispatch(kova::Operation *op);

private:
  /// Every operand in order, then every result in order.
  ruda::LogicalResult populateProfileInfo(kova::ValueRange operands, kova::ValueRange results);
  /// The rule of one operation class: the positions its row of the
  /// operation table names (for the classes whose row names positions).
  template <typename T>
  ruda::LogicalResult populateProfileInfo(T op);
  template <typename T>
  ruda::LogicalResult populateProfileInfoConv(T op);
  template <typename T>
  ruda::LogicalResult populateProfileInfoDataLayout(T op);

  /// The positions that the row of T names, in order; fails without
  /// collecting anything when a named operand, result or type is missing.
  template <typename T>
  ruda::LogicalResult populateNamedPositions(T op);

  void addValue(kova::Value value);
  void addType(kova::Type type);

  ruda::SmallVector<TypeInfo, 3> typeInfos;
};

/// The compliance checker. Built once, with both tables, by its constructor;
/// read-only afterwards and copyable (a copy holds equal tables).
class KOVA_EXPORT TosaProfileCompliance {
public:
  template <typename T>
  using ComplianceMap = std::unordered_map<std::string, ruda::SmallVector<OpComplianceInfo<T>>>;

  TosaProfileCompliance();
  /// A copy holds equal tables, and finds operations in its own.
  TosaProfileCompliance(const TosaProfileCompliance &other);
  TosaProfileCompliance &operator=(const TosaProfileCompliance &other);

  /// A copy of the profile table (T = Profile) or of the extension table
  /// (T = Extension).
  template <typename T>
  ComplianceMap<T> getProfileComplianceMap();

  /// The profile or extension check: the operation's combination must be
  /// allowed by enabled profiles or extensions in a compatible specification
  /// version; an operation that the table does not list needs one of the
  /// modes it declares enabled. Emits one error on failure.
  ruda::LogicalResult checkProfile(kova::Operation *op, const kova::tosa::TargetEnv &env);
  ruda::LogicalResult checkExtension(kova::Operation *op, const kova::tosa::TargetEnv &env);
  template <typename T>
  ruda::LogicalResult checkProfileOrExtension(kova::Operation *op, const kova::tosa::TargetEnv &env,
                                              const ruda::SmallVector<ruda::ArrayRef<T>> &groups);

  /// Fails, with one error suggesting the closest listed combination, for an
  /// operation that a table lists but whose combination neither table holds.
  ruda::LogicalResult checkInvalid(kova::Operation *op);

  /// The entries of the operation's name whose tuples equal its collected
  /// types, one result entry (holding that one tuple) per matching tuple, in
  /// table order. Failure when the table has no key for the name.
  template <typename T>
  ruda::FailureOr<ruda::SmallVector<OpComplianceInfo<T>>> getOperatorMatchedEntries(
      kova::Operation *op);
  template <typename T>
  ruda::SmallVector<OpComplianceInfo<T>> findMatchedEntries(
      kova::Operation *op, ruda::SmallVector<OpComplianceInfo<T>> compInfo);

  /// The printed names of all members of all groups, in order.
  template <typename T>
  ruda::SmallVector<ruda::StringRef, 3> stringifyProfile(
      const ruda::SmallVector<ruda::ArrayRef<T>> &groups);

  /// The table name of an element type ("i8", "bf16", "fp8e4m3", "mxint8");
  /// "unknown" for a class the tables never use.
  ruda::SmallString<7> stringifyTypeInfo(const TypeInfo &typeInfo);

private:
  template <typename T>
  const ComplianceMap<T> &getTable() const;
  template <typename T>
  ruda::SmallVector<OpComplianceInfo<T>> matchEntries(kova::Operation *op,
                                                      ruda::ArrayRef<OpComplianceInfo<T>> entries);
  /// The entries that table T holds for the operation's name; null when the
  /// table does not list it.
  template <typename T>
  const ruda::SmallVector<OpComplianceInfo<T>> *findEntries(kova::Operation *op) const;
  /// Fills classEntries from the tables.
  void indexClasses();
  struct ClassEntries;
  /// The entries of both tables for the operation's name.
  ClassEntries findClassEntries(kova::Operation *op) const;
  ClassEntries findByName(ruda::StringRef name) const;

  ComplianceMap<kova::tosa::Profile> profileTable;
  ComplianceMap<kova::tosa::Extension> extensionTable;

  /// The entries of each TOSA operation class in both tables (null where a
  /// table does not list it), by the class's identity, so that a registered
  /// operation is found without hashing its name. Points into this object's
  /// own tables: every constructor and assignment builds it anew.
  struct ClassEntries {
    const ruda::SmallVector<OpComplianceInfo<kova::tosa::Profile>> *profiles = nullptr;
    const ruda::SmallVector<OpComplianceInfo<kova::tosa::Extension>> *extensions = nullptr;
  };
  ruda::DenseMap<const void *, ClassEntries> classEntries;
};

#endif  // TOSA_TRANSFORMS_TOSAPROFILECOMPLIANCE_H
