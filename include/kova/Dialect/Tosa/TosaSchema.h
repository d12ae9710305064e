// The constant description of each TOSA operation (its schema), expanded
// from TosaOps.def: operand and result groups, attributes with their kinds,
// regions, the declared profile and extension groups, the compile-time
// constant operands and the compliance types, and the names of the groups
// and attributes as numbers. The operation classes, the structural verifier,
// the builders, the profile/extension interfaces and the validation checks
// all read this one description.
#ifndef KOVA_DIALECT_TOSA_TOSASCHEMA_H
#define KOVA_DIALECT_TOSA_TOSASCHEMA_H

#include "kova/Dialect/Tosa/TosaEnums.h"
#include "ruda/StringRef.h"

#include <algorithm>

#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace kova::tosa {

/// The kinds of inherent attributes.
enum class AttrKind : uint8_t {
  Type,           ///< TypeAttr (acc_type, a variable's element type)
  I64Array,       ///< DenseI64ArrayAttr (pad, stride, dilation, kernel, out_pad)
  I32Array,       ///< DenseI32ArrayAttr (perms)
  I32,            ///< IntegerAttr of type i32 (axis)
  Bool,           ///< BoolAttr
  IntOrFloat,     ///< IntegerAttr or FloatAttr (the bounds of clamp)
  Elements,       ///< any ElementsAttr (a constant's value)
  ShapeElements,  ///< DenseIntElementsAttr of a rank-1 index tensor
  IntElements,    ///< DenseIntElementsAttr (a variable's shape)
  String,         ///< StringAttr
  RoundingMode,   ///< RoundingModeAttr
  NanMode,        ///< NanPropagationModeAttr
  ResizeMode,     ///< ResizeModeAttr
  BlockSize,      ///< BlockSizeAttr
};
inline constexpr unsigned numAttrKinds = unsigned(AttrKind::BlockSize) + 1;

/// A printable name of an attribute kind, for diagnostics ("i32 integer").
ruda::StringRef getAttrKindDescription(AttrKind kind);

enum class AttrPresence : uint8_t {
  Required,
  Optional,   ///< absent reads as null
  Defaulted,  ///< absent reads as the row's default value
};

struct GroupDesc {
  const char *name;
  bool variadic;
  unsigned minSize;  ///< 1 for a single operand or result
};

struct AttrDesc {
  ruda::StringRef name;
  AttrKind kind;
  AttrPresence presence;
};

/// The most attributes an operation declares.
inline constexpr unsigned maxAttrs = 8;

/// What the checks of a value list (operands or results) need, computed
/// once from its groups.
struct GroupCounts {
  unsigned fixed = 0;  ///< values of the non-variadic groups
  int variadic = -1;   ///< index of the variadic group, -1 for none
};

struct RegionDesc {
  const char *name;
};

/// One position of what the compliance checker collects for an operation
/// (the row's compliance types).
struct CollectItem {
  enum Kind : uint8_t {
    Operand,    ///< the first operand of operand group `index`
    Operands,   ///< every operand of operand group `index`
    AttrType,   ///< the type that Type attribute `index` holds
    Result,     ///< the first result of result group `index`
    Results,    ///< every result of result group `index`
    AllValues,  ///< alone: every operand, then every result
    NoValues,   ///< alone: nothing
  };
  Kind kind;
  uint8_t index;
};

/// How the compliance checker collects the types of an operation.
enum class CollectRule : uint8_t {
  Unsupported,  ///< no rule: collection fails
  Nothing,      ///< nothing to collect
  AllValues,    ///< every operand, then every result
  Positions,    ///< the positions of OpSchema::collected, in order
};

struct OpSchema {
  /// The position of the operation's row in TosaOps.def.
  unsigned index;
  std::span<const GroupDesc> operands;
  std::span<const GroupDesc> results;
  std::span<const AttrDesc> attrs;
  std::span<const RegionDesc> regions;
  /// The declared profile group; meaningful only when declaresProfiles.
  std::span<const Profile> profiles;
  std::span<const Extension> extensions;
  bool declaresProfiles;
  bool declaresExtensions;
  GroupCounts operandCounts;
  GroupCounts resultCounts;
  /// The positions of `attrs` in the order of their names, as an operation
  /// keeps its attributes, so one pass over both finds every attribute.
  std::array<uint8_t, maxAttrs> attrsByName;
  /// The operand groups (each a single operand) that must be compile-time
  /// constants, in the order they are checked.
  std::span<const unsigned> constantOperands;
  CollectRule collectRule;
  /// The collected positions, in order; empty unless collectRule is
  /// Positions.
  std::span<const CollectItem> collected;
};

namespace detail {

/// Not constexpr: reaching it in a compile-time search is a compile error
/// naming the missing group, attribute or region.
unsigned noSuchName();

constexpr bool sameName(const char *a, const char *b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

/// The position of the group named `name` in `groups` (a compile-time search;
/// a name that is not there makes the expression non-constant).
consteval unsigned findGroup(std::span<const GroupDesc> groups, const char *name) {
  for (unsigned i = 0; i < groups.size(); ++i) {
    if (sameName(groups[i].name, name))
      return i;
  }
  return noSuchName();
}

consteval unsigned findAttr(std::span<const AttrDesc> attrs, const char *name) {
  for (unsigned i = 0; i < attrs.size(); ++i) {
    if (attrs[i].name == ruda::StringRef(name))
      return i;
  }
  return noSuchName();
}

consteval unsigned findRegion(std::span<const RegionDesc> regions, const char *name) {
  for (unsigned i = 0; i < regions.size(); ++i) {
    if (sameName(regions[i].name, name))
      return i;
  }
  return noSuchName();
}

/// The first position and the length of group `index` among `count` values.
/// At most one group is variadic; it takes what the others leave. For a
/// count that cannot fit the groups the result is clamped to [0, count], so a
/// caller never addresses a value that is not there.
constexpr std::pair<unsigned, unsigned> groupRange(std::span<const GroupDesc> groups,
                                                   unsigned index, unsigned count) {
  unsigned fixed = 0;
  for (const GroupDesc &g : groups)
    if (!g.variadic)
      ++fixed;
  unsigned variadicLength = count > fixed ? count - fixed : 0;
  unsigned start = 0;
  for (unsigned i = 0; i < index && i < groups.size(); ++i)
    start += groups[i].variadic ? variadicLength : 1;
  unsigned length = index < groups.size() ? (groups[index].variadic ? variadicLength : 1) : 0;
  if (start > count)
    start = count;
  if (length > count - start)
    length = count - start;
  return {start, length};
}

/// groupRange over the operands (or the results) of `schema`, a row known at
/// compile time: without a variadic group, group i is value i.
template <const OpSchema &schema, bool ofOperands>
constexpr std::pair<unsigned, unsigned> groupRangeOf(unsigned index, unsigned count) {
  constexpr const GroupCounts &counts = ofOperands ? schema.operandCounts : schema.resultCounts;
  if constexpr (counts.variadic < 0)
    return {index < count ? index : count, index < count ? 1u : 0u};
  else
    return groupRange(ofOperands ? schema.operands : schema.results, index, count);
}

/// The smallest value count the groups accept, and whether more are allowed.
constexpr unsigned minimumCount(std::span<const GroupDesc> groups) {
  unsigned n = 0;
  for (const GroupDesc &g : groups)
    n += g.variadic ? g.minSize : 1;
  return n;
}
constexpr bool hasVariadicGroup(std::span<const GroupDesc> groups) {
  for (const GroupDesc &g : groups)
    if (g.variadic)
      return true;
  return false;
}

constexpr GroupCounts countGroups(std::span<const GroupDesc> groups) {
  GroupCounts counts;
  for (unsigned i = 0; i < groups.size(); ++i) {
    if (groups[i].variadic)
      counts.variadic = int(i);
    else
      ++counts.fixed;
  }
  return counts;
}

/// The rule that a row's compliance types give.
constexpr CollectRule collectRuleOf(std::span<const CollectItem> items) {
  if (items.empty())
    return CollectRule::Unsupported;
  if (items[0].kind == CollectItem::AllValues)
    return CollectRule::AllValues;
  if (items[0].kind == CollectItem::NoValues)
    return CollectRule::Nothing;
  return CollectRule::Positions;
}

/// Whether a row's compliance types are either one marker alone or
/// positions only, and name only Type attributes.
constexpr bool isWellFormedCollection(std::span<const CollectItem> items,
                                      std::span<const AttrDesc> attrs) {
  for (const CollectItem &item : items) {
    if (item.kind == CollectItem::AllValues || item.kind == CollectItem::NoValues) {
      if (items.size() != 1)
        return false;
    } else if (item.kind == CollectItem::AttrType && attrs[item.index].kind != AttrKind::Type) {
      return false;
    }
  }
  return true;
}

/// Whether every constant operand group is a single operand.
constexpr bool areSingleGroups(std::span<const unsigned> indices,
                               std::span<const GroupDesc> groups) {
  for (unsigned index : indices)
    if (groups[index].variadic)
      return false;
  return true;
}

constexpr std::array<uint8_t, maxAttrs> sortAttrsByName(std::span<const AttrDesc> attrs) {
  std::array<uint8_t, maxAttrs> order{};
  for (unsigned i = 0; i < attrs.size(); ++i)
    order[i] = uint8_t(i);
  for (unsigned i = 1; i < attrs.size(); ++i)
    for (unsigned j = i; j > 0 && attrs[order[j]].name < attrs[order[j - 1]].name; --j)
      std::swap(order[j], order[j - 1]);
  return order;
}

}  // namespace detail

// The schema of every operation, as detail::schema_<Class>::schema. Each list
// ends with a terminating entry, left out of the ArrayRef, so that a row with
// an empty list still forms an array; the profile and extension arrays start
// with a leading placeholder for the same reason.
#define TOSA_SCHEMA_UNPAREN(...) __VA_ARGS__
namespace detail {
/// The rows of TosaOps.def, numbered in order.
enum OpIndex : unsigned {
#define TOSA_OP(Class, ...) opIndex_##Class,
#include "kova/Dialect/Tosa/TosaOps.def"
  numOps
};

/// The names of each row's groups and attributes, numbered in row order:
/// schema_<Class>::OperandGroup::Name, ResultGroup::Name, AttrIndex::Name.
#define TOSA_OP(Class, mnemonic, Hooks, Operands, Results, Attrs, ...)   \
  namespace schema_##Class {                                             \
    enum class OperandGroup : unsigned { TOSA_SCHEMA_UNPAREN Operands }; \
    enum class ResultGroup : unsigned { TOSA_SCHEMA_UNPAREN Results };   \
    enum class AttrIndex : unsigned { TOSA_SCHEMA_UNPAREN Attrs };       \
  }
#define OPD(Name, name) Name,
#define OPDS(Name, name, min) Name,
#define RES(Name, name) Name,
#define RESS(Name, name, min) Name,
#define ATTR(Name, name, Kind) Name,
#define OPT_ATTR(Name, name, Kind) Name,
#define DEF_ATTR(Name, name, Kind, value) Name,
#include "kova/Dialect/Tosa/TosaOps.def"

#define TOSA_OP(Class, mnemonic, Hooks, Operands, Results, Attrs, Regions, Traits, Profiles,    \
                Extensions, Constants, Collected)                                               \
  namespace schema_##Class {                                                                    \
    inline constexpr GroupDesc operands[] = {                                                   \
        TOSA_SCHEMA_UNPAREN Operands GroupDesc{nullptr, false, 0}};                             \
    inline constexpr GroupDesc results[] = {                                                    \
        TOSA_SCHEMA_UNPAREN Results GroupDesc{nullptr, false, 0}};                              \
    inline constexpr AttrDesc attrs[] = {                                                       \
        TOSA_SCHEMA_UNPAREN Attrs AttrDesc{"", AttrKind::Bool, AttrPresence::Required}};        \
    inline constexpr RegionDesc regions[] = {TOSA_SCHEMA_UNPAREN Regions RegionDesc{nullptr}};  \
    namespace profile_values {                                                                  \
    using enum Profile;                                                                         \
    inline constexpr Profile values[] = {Profile{}, TOSA_SCHEMA_UNPAREN Profiles};              \
    }                                                                                           \
    namespace extension_values {                                                                \
    using enum Extension;                                                                       \
    inline constexpr Extension values[] = {Extension{}, TOSA_SCHEMA_UNPAREN Extensions};        \
    }                                                                                           \
    inline constexpr unsigned constantOperands[] = {TOSA_SCHEMA_UNPAREN Constants ~0u};         \
    inline constexpr CollectItem collectedItems[] = {                                           \
        TOSA_SCHEMA_UNPAREN Collected CollectItem{CollectItem::NoValues, 0}};                   \
    inline constexpr std::span<const CollectItem> collectedSpan(collectedItems,                 \
                                                                std::size(collectedItems) - 1); \
    inline constexpr size_t numProfiles = std::size(profile_values::values) - 1;                \
    inline constexpr size_t numExtensions = std::size(extension_values::values) - 1;            \
    inline constexpr OpSchema schema = {                                                        \
        opIndex_##Class,                                                                        \
        std::span<const GroupDesc>(operands, std::size(operands) - 1),                          \
        std::span<const GroupDesc>(results, std::size(results) - 1),                            \
        std::span<const AttrDesc>(attrs, std::size(attrs) - 1),                                 \
        std::span<const RegionDesc>(regions, std::size(regions) - 1),                           \
        std::span<const Profile>(profile_values::values + 1, numProfiles),                      \
        std::span<const Extension>(extension_values::values + 1, numExtensions),                \
        numProfiles != 0,                                                                       \
        numExtensions != 0,                                                                     \
        countGroups(std::span<const GroupDesc>(operands, std::size(operands) - 1)),             \
        countGroups(std::span<const GroupDesc>(results, std::size(results) - 1)),               \
        sortAttrsByName(std::span<const AttrDesc>(attrs, std::size(attrs) - 1)),                \
        std::span<const unsigned>(constantOperands, std::size(constantOperands) - 1),           \
        collectRuleOf(collectedSpan),                                                           \
        collectRuleOf(collectedSpan) == CollectRule::Positions ? collectedSpan                  \
                                                               : collectedSpan.first(0),        \
    };                                                                                          \
    static_assert(std::size(attrs) - 1 <= maxAttrs);                                            \
    static_assert(areSingleGroups(schema.constantOperands, schema.operands),                    \
                  "a constant operand is a single operand");                                    \
    static_assert(                                                                              \
        isWellFormedCollection(collectedSpan, schema.attrs),                                    \
        "COLLECT_ALL and COLLECT_NONE stand alone; COLLECT_ATTR names a Type attribute");       \
  }
#define OPD(Name, name) GroupDesc{#name, false, 1},
#define OPDS(Name, name, min) GroupDesc{#name, true, min},
#define RES(Name, name) GroupDesc{#name, false, 1},
#define RESS(Name, name, min) GroupDesc{#name, true, min},
#define ATTR(Name, name, Kind) AttrDesc{#name, AttrKind::Kind, AttrPresence::Required},
#define OPT_ATTR(Name, name, Kind) AttrDesc{#name, AttrKind::Kind, AttrPresence::Optional},
#define DEF_ATTR(Name, name, Kind, value) AttrDesc{#name, AttrKind::Kind, AttrPresence::Defaulted},
#define REGION(Name, name) RegionDesc{#name},
#define CONST_OPD(Name) unsigned(OperandGroup::Name),
#define COLLECT_OPD(Name) CollectItem{CollectItem::Operand, uint8_t(OperandGroup::Name)},
#define COLLECT_OPDS(Name) CollectItem{CollectItem::Operands, uint8_t(OperandGroup::Name)},
#define COLLECT_ATTR(Name) CollectItem{CollectItem::AttrType, uint8_t(AttrIndex::Name)},
#define COLLECT_RES(Name) CollectItem{CollectItem::Result, uint8_t(ResultGroup::Name)},
#define COLLECT_RESS(Name) CollectItem{CollectItem::Results, uint8_t(ResultGroup::Name)},
#define COLLECT_ALL CollectItem{CollectItem::AllValues, 0},
#define COLLECT_NONE CollectItem{CollectItem::NoValues, 0},
#include "kova/Dialect/Tosa/TosaOps.def"
#undef TOSA_SCHEMA_UNPAREN

inline constexpr const OpSchema *schemas[] = {
#define TOSA_OP(Class, ...) &schema_##Class::schema,
#include "kova/Dialect/Tosa/TosaOps.def"
};

/// The schema of row `opIndex`.
constexpr const OpSchema &getSchema(unsigned opIndex) {
  return *schemas[opIndex];
}
constexpr size_t schemaAttrCount(unsigned opIndex) {
  return getSchema(opIndex).attrs.size();
}
}  // namespace detail

}  // namespace kova::tosa

#endif  // KOVA_DIALECT_TOSA_TOSASCHEMA_H
