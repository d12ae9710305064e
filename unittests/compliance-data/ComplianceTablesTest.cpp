// The content of the two compliance tables, read through the checker's
// public copy of them: a canonical dump compared with the golden file that
// the tables' transcription wrote from the written text, the sizes the text
// states, the element-type identities, and the profile and extension groups
// that the dialect declares for every listed operation.

#include "ComplianceTestSupport.h"

#include "kova/Dialect/Tosa/TosaSchema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

using ProfileMap = TosaProfileCompliance::ComplianceMap<Profile>;
using ExtensionMap = TosaProfileCompliance::ComplianceMap<Extension>;

/// A TypeInfo as the table text writes it, from this test's own list of the
/// element types (not from the checker's stringifyTypeInfo).
std::string typeName(const std::vector<ElementTypeRow> &rows, const TypeInfo &info) {
  // The first row with an equal TypeInfo wins. The rows cannot compete, since
  // ElementTypeIdentitiesAndWidths checks that no two of them share a TypeInfo.
  for (const ElementTypeRow &row : rows)
    if (row.info == info)
      return row.name;
  // A type outside the list still yields text, a question mark followed by the class name and the
  // width, so it shows up as a readable difference in a dump instead of stopping the test.
  std::ostringstream unknown;
  unknown << "?" << info.typeId.getName() << "/" << info.bitWidth;
  return unknown.str();
}

// Appends one line for each entry to `lines`, so two calls build one list. The first entry of a
// key k with requirements 1 and 2, either sufficing, and one 1.0 signature of three i32 becomes
// "profile k 1 anyOf [1,2] 1.0:(i32,i32,i32)".
template <typename T>
void dumpTable(const char *table, const TosaProfileCompliance::ComplianceMap<T> &map,
               const std::vector<ElementTypeRow> &types, std::vector<std::string> &lines) {
  std::vector<std::string> keys;
  for (const auto &[key, entries] : map)
    keys.push_back(key);
  // Sorting the keys keeps the dump independent of the map's iteration order. The entries under a
  // key are not sorted, so their order in the table is part of what gets compared.
  std::sort(keys.begin(), keys.end());
  for (const std::string &key : keys) {
    // Counts from 1 and restarts for each key, so a dump line names the entry by its place within
    // its operation.
    unsigned position = 0;
    for (const OpComplianceInfo<T> &entry : map.at(key)) {
      std::ostringstream line;
      line << table << " " << key << " " << ++position << " ";
      // A combination other than the two named ones is written with its number, so it stays
      // distinguishable in the dump.
      if (entry.combination == ModeCombination::anyOf)
        line << "anyOf";
      else if (entry.combination == ModeCombination::allOf)
        line << "allOf";
      else
        line << "combination" << static_cast<uint32_t>(entry.combination);
      line << " [";
      // Requirements are written as enumerator numbers in stored order, which makes [1,2] and
      // [2,1] different lines.
      for (size_t i = 0; i < entry.requirements.size(); ++i)
        line << (i ? "," : "") << static_cast<uint32_t>(entry.requirements[i]);
      line << "]";
      for (const auto &[tuple, version] : entry.signatures) {
        if (version == SpecificationVersion::V_1_0)
          line << " 1.0:(";
        else if (version == SpecificationVersion::V_1_1_DRAFT)
          line << " 1.1draft:(";
        else
          line << " version" << static_cast<uint32_t>(version) << ":(";
        for (size_t i = 0; i < tuple.size(); ++i)
          line << (i ? "," : "") << typeName(types, tuple[i]);
        line << ")";
      }
      lines.push_back(line.str());
    }
  }
}

// A file that cannot be opened gives an empty vector and no error, because the first getline
// already fails. Callers therefore have to assert that the result is not empty before comparing.
std::vector<std::string> readGolden() {
  std::ifstream in(KOVA_COMPLIANCE_GOLDEN);
  std::vector<std::string> lines;
  std::string line;
  // Blank lines and lines starting with '#' are dropped, so an index into the result counts
  // entries and not lines of the file.
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#')
      lines.push_back(line);
  return lines;
}

class ComplianceTablesTest : public ComplianceTestBase {};

TEST_F(ComplianceTablesTest, DumpEqualsGolden) {
  TosaProfileCompliance checker;
  std::vector<std::string> actual;
  // The profile table goes first and the extension table second. The golden file has to hold them
  // in the same order, as the comparison goes by position.
  dumpTable("profile", checker.getProfileComplianceMap<Profile>(), elementTypes(), actual);
  dumpTable("extension", checker.getProfileComplianceMap<Extension>(), elementTypes(), actual);
  std::vector<std::string> expected = readGolden();
  ASSERT_FALSE(expected.empty()) << "cannot read " << KOVA_COMPLIANCE_GOLDEN;
  for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
    std::string a = i < actual.size() ? actual[i] : "<none>";
    std::string e = i < expected.size() ? expected[i] : "<none>";
    // ASSERT stops at the first difference: one missing line shifts the lines after it, and
    // reporting those as well would bury the cause.
    ASSERT_EQ(a, e) << "first difference at entry line " << i + 1;
  }
}

/// The sizes of one table: keys, entries, signatures by version, and how
/// often each requirement list occurs with each combination.
struct TableSizes {
  // `signatures` counts signatures of whatever version, the two version fields only their own.
  // They add up exactly when no third version occurs, as in 253 + 61 = 314 for the profile table.
  size_t keys = 0, entries = 0, signatures = 0, version10 = 0, version11 = 0;
  std::map<std::string, size_t> requirementLists;  // "1,13 allOf" -> count
};

template <typename T>
TableSizes measure(const TosaProfileCompliance::ComplianceMap<T> &map) {
  TableSizes sizes;
  sizes.keys = map.size();
  for (const auto &[key, entries] : map) {
    for (const OpComplianceInfo<T> &entry : entries) {
      ++sizes.entries;
      std::string list;
      // The separator is chosen while `list` still holds the earlier numbers, and the inner +=
      // returns `list` for the number to be appended. For requirements 1 and 13 the text grows
      // from "" to "1", then "1," and "1,13".
      for (T mode : entry.requirements)
        (list += list.empty() ? "" : ",") += std::to_string(static_cast<uint32_t>(mode));
      list += entry.combination == ModeCombination::allOf ? " allOf" : " anyOf";
      // A list seen for the first time starts at zero through operator[], so the counts over the
      // whole map add up to `entries`.
      ++sizes.requirementLists[list];
      for (const auto &signature : entry.signatures) {
        ++sizes.signatures;
        if (signature.second == SpecificationVersion::V_1_0)
          ++sizes.version10;
        else if (signature.second == SpecificationVersion::V_1_1_DRAFT)
          ++sizes.version11;
      }
    }
  }
  return sizes;
}

TEST_F(ComplianceTablesTest, StatedSizes) {
  TosaProfileCompliance checker;
  TableSizes profile = measure(checker.getProfileComplianceMap<Profile>());
  EXPECT_EQ(profile.keys, 73u);
  EXPECT_EQ(profile.entries, 128u);
  EXPECT_EQ(profile.signatures, 314u);
  EXPECT_EQ(profile.version10, 253u);
  EXPECT_EQ(profile.version11, 61u);
  // The counts sum to the 128 entries above: 47 + 56 + 22 + 3. "1,2" and "2,1" are separate keys
  // because measure keeps the stored order.
  std::map<std::string, size_t> profileLists = {
      {"1 anyOf", 47}, {"2 anyOf", 56}, {"1,2 anyOf", 22}, {"2,1 anyOf", 3}};
  EXPECT_EQ(profile.requirementLists, profileLists);

  TableSizes extension = measure(checker.getProfileComplianceMap<Extension>());
  EXPECT_EQ(extension.keys, 74u);
  EXPECT_EQ(extension.entries, 202u);
  EXPECT_EQ(extension.signatures, 324u);
  EXPECT_EQ(extension.version10, 141u);
  EXPECT_EQ(extension.version11, 183u);
  // The single requirements account for 175 entries and the pairs for 27, together the 202 above.
  // Here each pair is an allOf, while the pairs in the profile table are anyOf. An entry added to
  // the table changes both the total and one of these counts.
  std::map<std::string, size_t> extensionLists = {
      {"1 anyOf", 18},   {"2 anyOf", 6},    {"3 anyOf", 53},    {"4 anyOf", 24},
      {"5 anyOf", 24},   {"6 anyOf", 2},    {"7 anyOf", 3},     {"12 anyOf", 5},
      {"13 anyOf", 38},  {"14 anyOf", 1},   {"15 anyOf", 1},    {"1,13 allOf", 1},
      {"3,4 allOf", 1},  {"3,5 allOf", 1},  {"3,12 allOf", 2},  {"3,13 allOf", 5},
      {"3,15 allOf", 1}, {"4,5 allOf", 1},  {"4,13 allOf", 5},  {"4,15 allOf", 1},
      {"5,13 allOf", 5}, {"5,15 allOf", 1}, {"12,13 allOf", 1}, {"12,15 allOf", 1},
      {"13,15 allOf", 1}};
  // Map equality compares keys as well as counts, so a requirement list that is not expected fails
  // even if the totals still match.
  EXPECT_EQ(extension.requirementLists, extensionLists);

  // Together the tables list 80 operations; six only in the profile table,
  // seven only in the extension table.
  std::set<std::string> all, profileOnly, extensionOnly;
  ProfileMap profiles = checker.getProfileComplianceMap<Profile>();
  ExtensionMap extensions = checker.getProfileComplianceMap<Extension>();
  for (const auto &[key, entries] : profiles) {
    all.insert(key);
    if (!extensions.count(key))
      profileOnly.insert(key);
  }
  for (const auto &[key, entries] : extensions) {
    all.insert(key);
    if (!profiles.count(key))
      extensionOnly.insert(key);
  }
  // The numbers fit each other: 73 profile keys plus 7 found only among the extensions, or 74
  // extension keys plus 6 found only among the profiles. That leaves 67 operations in both tables.
  EXPECT_EQ(all.size(), 80u);
  // The parentheses around the set are needed because the preprocessor would otherwise split the
  // braced list at its commas into extra macro arguments.
  EXPECT_EQ(profileOnly,
            (std::set<std::string>{"tosa.logical_and", "tosa.logical_not", "tosa.logical_or",
                                   "tosa.logical_xor", "tosa.reduce_all", "tosa.reduce_any"}));
  EXPECT_EQ(extensionOnly,
            (std::set<std::string>{"tosa.cast_from_block_scaled", "tosa.cast_to_block_scaled",
                                   "tosa.conv2d_block_scaled", "tosa.dim", "tosa.fft2d",
                                   "tosa.matmul_t_block_scaled", "tosa.rfft2d"}));
}

// Each element type the tables use: its class, the width the dialect gives
// it, and the name the checker writes for it.
TEST_F(ComplianceTablesTest, ElementTypeIdentitiesAndWidths) {
  const std::vector<ElementTypeRow> &rows = elementTypes();
  // Fixing the length first keeps the loops below from passing on an empty or shortened list.
  ASSERT_EQ(rows.size(), 17u);
  TosaProfileCompliance checker;
  for (const ElementTypeRow &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.type.getTypeID(), row.expectedClass);
    EXPECT_EQ(tosa::getBitWidth(row.type), row.expectedWidth);
    EXPECT_EQ(row.info, (TypeInfo{row.expectedClass, row.expectedWidth}));
    // The dumps use typeName and not the checker's own naming; this line ties the two together for
    // each listed type.
    EXPECT_EQ(checker.stringifyTypeInfo(row.info).str().str(), row.name);
  }
  // No two element types share a TypeInfo.
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = i + 1; j < rows.size(); ++j)
      EXPECT_FALSE(rows[i].info == rows[j].info) << rows[i].name << " " << rows[j].name;
}

// The dialect's table of element types, which the decoder, the checker's
// names and the widths read, holds this test's list in order.
TEST_F(ComplianceTablesTest, ElementTypeTable) {
  // Mirrors the arguments of TOSA_ELEMENT_TYPE that are checked here. The macro's `code` argument
  // is left out of the rows.
  struct TableRow {
    const char *spelling;
    TypeID typeClass;
    unsigned width;
  };
  const TableRow table[] = {
#define TOSA_ELEMENT_TYPE(code, spelling, TypeClass, width) \
  {spelling, TypeID::get<TypeClass>(), width},
#include "kova/Dialect/Tosa/TosaElementTypes.def"
  };
  const std::vector<ElementTypeRow> &rows = elementTypes();
  // Has to come before the loop, which uses one index for both lists and is bounded by `rows`
  // alone.
  ASSERT_EQ(std::size(table), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(table[i].spelling, rows[i].name);
    EXPECT_EQ(table[i].typeClass, rows[i].expectedClass);
    EXPECT_EQ(table[i].width, rows[i].expectedWidth);
  }
}

// A TypeInfo holds a class and a width, and signed, unsigned and signless integers share the class
// IntegerType. For example si8, ui8 and i8 must compare equal, so a signature in the tables cannot
// tell them apart.
TEST_F(ComplianceTablesTest, SignednessIsNotRecorded) {
  for (unsigned width : {1u, 8u, 16u, 32u, 48u}) {
    TypeInfo signless = typeInfoOf(IntegerType::get(&context, width));
    EXPECT_EQ(typeInfoOf(IntegerType::get(&context, width, IntegerType::Signed)), signless);
    EXPECT_EQ(typeInfoOf(IntegerType::get(&context, width, IntegerType::Unsigned)), signless);
  }
}

TEST_F(ComplianceTablesTest, NamesOfOtherTypes) {
  TosaProfileCompliance checker;
  // Any integer width is written in decimal.
  EXPECT_EQ(checker.stringifyTypeInfo({TypeID::get<IntegerType>(), 2}).str().str(), "i2");
  EXPECT_EQ(checker.stringifyTypeInfo({TypeID::get<IntegerType>(), 128}).str().str(), "i128");
  // Classes the tables never use.
  for (Type type : {Type(shapeType::get(&context, 2)), Type(Float64Type::get(&context)),
                    Type(IndexType::get(&context)), Type()}) {
    // The null Type has no class to ask for, so it is represented by a default TypeInfo and
    // typeInfoOf is not called on it.
    TypeInfo info = type ? typeInfoOf(type) : TypeInfo{};
    EXPECT_EQ(checker.stringifyTypeInfo(info).str().str(), "unknown");
  }
}

TEST_F(ComplianceTablesTest, CopiesAreIndependent) {
  TosaProfileCompliance checker;
  ProfileMap before = checker.getProfileComplianceMap<Profile>();
  ProfileMap changed = checker.getProfileComplianceMap<Profile>();
  // Three kinds of change are made to one copy: a key removed, the entries under a key emptied,
  // and a key added, the last by operator[] inserting an empty list.
  changed.erase("tosa.add");
  changed["tosa.conv2d"].clear();
  changed["tosa.not_an_op"];
  // Fetched from the same checker after the changes, so storage shared with `changed` would show
  // here.
  ProfileMap after = checker.getProfileComplianceMap<Profile>();
  EXPECT_TRUE(after.count("tosa.add"));
  EXPECT_FALSE(after.count("tosa.not_an_op"));
  // Checks the entry lists and not just the keys: a copy that shared its lists would show conv2d
  // emptied by the clear above.
  EXPECT_EQ(after.at("tosa.conv2d").size(), 2u);

  // A copy of the checker holds the tables of the golden file.
  TosaProfileCompliance copy(checker);
  std::vector<std::string> copied;
  dumpTable("profile", copy.getProfileComplianceMap<Profile>(), elementTypes(), copied);
  dumpTable("extension", copy.getProfileComplianceMap<Extension>(), elementTypes(), copied);
  std::vector<std::string> golden = readGolden();
  ASSERT_FALSE(golden.empty()) << "cannot read " << KOVA_COMPLIANCE_GOLDEN;
  EXPECT_EQ(copied, golden);
  // One key was erased and one added, so the size alone could not reveal a shared map. The lookups
  // above are what detect that.
  EXPECT_EQ(before.size(), after.size());
}

/// The type tuples that the entries of `key` requiring `mode` (alone or as
/// one of several) allow, as "version:(types)", sorted.
template <typename T>
std::vector<std::string> tuplesFor(const TosaProfileCompliance::ComplianceMap<T> &map,
                                   const std::string &key, T mode,
                                   const std::vector<ElementTypeRow> &types) {
  std::vector<std::string> tuples;
  auto it = map.find(key);
  // An operation missing from the table gives an empty list, not a failure. The cases below rely
  // on this: tosa.logical_and is in the profile table only, so its two extension lists are {}.
  if (it == map.end())
    return tuples;
  for (const OpComplianceInfo<T> &entry : it->second) {
    // The mode only has to be among the requirements, whatever the combination. An entry with
    // [1,2] therefore contributes its tuples to the results for both modes.
    if (std::find(entry.requirements.begin(), entry.requirements.end(), mode) ==
        entry.requirements.end())
      continue;
    for (const auto &[tuple, version] : entry.signatures) {
      std::string text = version == SpecificationVersion::V_1_0 ? "1.0:(" : "1.1draft:(";
      for (size_t i = 0; i < tuple.size(); ++i)
        (text += i ? "," : "") += typeName(types, tuple[i]);
      tuples.push_back(text + ")");
    }
  }
  // Sorting makes the result independent of entry order, so expected lists must be written in text
  // order: f16 before f32 before i32, as for tosa.add. Duplicates stay, so a tuple found in two
  // matching entries appears twice.
  std::sort(tuples.begin(), tuples.end());
  return tuples;
}

// The golden file and the tables come from one transcription; these cases
// come from the operator reference instead (its supported data types, each
// with the profiles or extensions that allow it and the version that added
// it): operands then result, for operations whose tuples need no rule.
TEST_F(ComplianceTablesTest, AgreesWithTheOperatorReference) {
  TosaProfileCompliance checker;
  ProfileMap profiles = checker.getProfileComplianceMap<Profile>();
  ExtensionMap extensions = checker.getProfileComplianceMap<Extension>();
  using Tuples = std::vector<std::string>;
  // Each list holds the full set of tuples for one mode, so an extra tuple in the table fails just
  // as a missing one does.
  const struct {
    const char *op;
    Tuples proInt, proFp, bf16, int64;
  } cases[] = {
      {"tosa.add",
       {"1.0:(i32,i32,i32)"},
       {"1.0:(f16,f16,f16)", "1.0:(f32,f32,f32)", "1.0:(i32,i32,i32)"},
       {"1.0:(bf16,bf16,bf16)"},
       {"1.1draft:(i64,i64,i64)"}},
      {"tosa.abs",
       {"1.0:(i32,i32)"},
       {"1.0:(f16,f16)", "1.0:(f32,f32)"},
       {"1.0:(bf16,bf16)"},
       {"1.1draft:(i64,i64)"}},
      {"tosa.equal",
       {"1.0:(i32,i32,i1)"},
       {"1.0:(f16,f16,i1)", "1.0:(f32,f32,i1)"},
       {"1.0:(bf16,bf16,i1)"},
       {"1.1draft:(i64,i64,i1)"}},
      {"tosa.logical_and", {"1.0:(i1,i1,i1)"}, {"1.0:(i1,i1,i1)"}, {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.op);
    EXPECT_EQ(tuplesFor(profiles, c.op, Profile::pro_int, elementTypes()), c.proInt);
    EXPECT_EQ(tuplesFor(profiles, c.op, Profile::pro_fp, elementTypes()), c.proFp);
    EXPECT_EQ(tuplesFor(extensions, c.op, Extension::bf16, elementTypes()), c.bf16);
    EXPECT_EQ(tuplesFor(extensions, c.op, Extension::int64, elementTypes()), c.int64);
  }
}

/// The distinct requirements of a listed operation's entries, in order of
/// first appearance.
template <typename T>
std::vector<T> distinctRequirements(const ruda::SmallVector<OpComplianceInfo<T>> &entries) {
  // Entries requiring [1], [2] and then [1,2] give 1, 2; a first entry of [2,1] would give 2, 1.
  // The order matters because the caller compares it with the declared order.
  std::vector<T> modes;
  for (const OpComplianceInfo<T> &entry : entries)
    for (T mode : entry.requirements)
      if (std::find(modes.begin(), modes.end(), mode) == modes.end())
        modes.push_back(mode);
  return modes;
}

struct DeclaredGroups {
  // Joined from string literals, "tosa." and the mnemonic, so it has the same form as the table
  // keys and can be looked up directly.
  const char *name;
  // Not owned; it points at the static schema object of the operation's class.
  const OpSchema *schema;
};

// Every operation of the dialect with the groups it declares.
const DeclaredGroups declaredGroups[] = {
#define TOSA_OP(Class, mnemonic, ...) {"tosa." #mnemonic, &tosa::detail::schema_##Class::schema},
#include "kova/Dialect/Tosa/TosaOps.def"
};

TEST_F(ComplianceTablesTest, DeclaredGroupsEqualTableRequirements) {
  TosaProfileCompliance checker;
  ProfileMap profiles = checker.getProfileComplianceMap<Profile>();
  ExtensionMap extensions = checker.getProfileComplianceMap<Extension>();
  size_t listed = 0;
  for (const DeclaredGroups &op : declaredGroups) {
    auto profileIt = profiles.find(op.name);
    auto extensionIt = extensions.find(op.name);
    // An operation in neither table is skipped, and its declared groups are not checked.
    if (profileIt == profiles.end() && extensionIt == extensions.end())
      continue;
    ++listed;
    SCOPED_TRACE(op.name);
    // Copied into a vector to compare with distinctRequirements. Vector equality is ordered, so a
    // schema must declare its groups in the order in which the table's entries first mention them.
    std::vector<Profile> declaredProfiles(op.schema->profiles.begin(), op.schema->profiles.end());
    std::vector<Extension> declaredExtensions(op.schema->extensions.begin(),
                                              op.schema->extensions.end());
    if (profileIt != profiles.end()) {
      EXPECT_TRUE(op.schema->declaresProfiles);
      EXPECT_EQ(declaredProfiles, distinctRequirements(profileIt->second));
    } else {
      // Absence from a table is checked too: tosa.dim, listed only for extensions, must not
      // declare profiles.
      EXPECT_FALSE(op.schema->declaresProfiles);
    }
    if (extensionIt != extensions.end()) {
      EXPECT_TRUE(op.schema->declaresExtensions);
      EXPECT_EQ(declaredExtensions, distinctRequirements(extensionIt->second));
    } else {
      EXPECT_FALSE(op.schema->declaresExtensions);
    }
  }
  // The loop walks the dialect's operations, so a table key that no operation carries would go
  // unnoticed there. It would leave this count below the 80 distinct keys that StatedSizes finds.
  EXPECT_EQ(listed, 80u);
}

}  // namespace
