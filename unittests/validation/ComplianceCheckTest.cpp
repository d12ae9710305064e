// The checker on operations: type collection by class, table lookup, the
// profile and extension checks with their version rules, and the data-type
// combination check with its suggestion. Expected texts are written from
// what the checks must say.

#include "ComplianceTestSupport.h"

#include "kova/Dialect/Tosa/TargetEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

/// One operation with values of the given types as operands: the text of a
/// module whose operand producers are unregistered "test.source" operations.
struct OpText {
  // The full name with its dialect prefix. It is written in quotes, in the generic form, so names
  // that are not registered can be written too. The same name later finds the operation and
  // appears in the expected messages.
  std::string name;
  std::vector<std::string> operands;
  std::vector<std::string> results;
  // The content of the attribute dictionary without its braces; when it is empty, no dictionary is
  // written.
  std::string attributes = "";

  // For tosa.add on two tensor<2xi32> this gives two producer lines for %0 and %1, followed by %r
  // = "tosa.add"(%0, %1) : (tensor<2xi32>, tensor<2xi32>) -> tensor<2xi32>.
  std::string str() const {
    std::string text;
    // Operand i is the result of its own producer %i, so operands of equal type are still distinct
    // values.
    for (size_t i = 0; i < operands.size(); ++i) {
      text += "%";
      text += std::to_string(i);
      text += " = \"test.source\"() : () -> ";
      text += operands[i];
      text += "\n";
    }
    // Without results nothing is bound, one result is named %r, and two are bound as a group,
    // %r:2. Compound assignment groups from the right: the " = " is first appended to the
    // temporary count, and the whole then goes to `text`.
    if (results.size() == 1)
      text += "%r = ";
    else if (results.size() > 1)
      (text += "%r:") += std::to_string(results.size()) += " = ";
    text += "\"" + name + "\"(";
    // The inner append returns `text`, so separator and number are added in one statement; the
    // first operand gets no comma.
    for (size_t i = 0; i < operands.size(); ++i)
      (text += i ? ", %" : "%") += std::to_string(i);
    text += ")";
    if (!attributes.empty())
      text += " {" + attributes + "}";
    text += " : (";
    for (size_t i = 0; i < operands.size(); ++i)
      (text += i ? ", " : "") += operands[i];
    text += ") -> ";
    // A single result type stands bare, while none or several need parentheses; no results are
    // written as ().
    if (results.size() == 1) {
      text += results[0];
    } else {
      text += "(";
      for (size_t i = 0; i < results.size(); ++i)
        (text += i ? ", " : "") += results[i];
      text += ")";
    }
    return text + "\n";
  }
};

// The i32 accumulator is part of this text, so convolutions with a float accumulator spell out
// their whole list instead.
const char *convAttrs =
    "acc_type = i32, dilation = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, "
    "stride = array<i64: 1, 1>";
// Holds no accumulator type; the average pooling rows append their own.
const char *poolAttrs =
    "kernel = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, "
    "stride = array<i64: 1, 1>";
const char *blockSize = "block_size = #tosa.block_size<BLOCK_SIZE_32>";

// The level is the same for all rows, so just the version, the profiles and the extensions vary
// between environments.
TargetEnv makeEnv(TosaSpecificationVersion version, std::vector<Profile> profiles,
                  std::vector<Extension> extensions) {
  return TargetEnv(version, TOSA_LEVEL_NONE, profiles, extensions);
}
// The third argument marks a draft: (1, 0, true) appears as 1.0.draft in the expected messages.
const TosaSpecificationVersion v10(1, 0, false);
const TosaSpecificationVersion v11Draft(1, 1, true);

// A test builds an operation from an OpText, runs the checker inside errors() and compares both
// the outcome and the exact list of messages. Checking the list as well catches a check that
// succeeds but still reports something.
class ComplianceCheckTest : public ComplianceTestBase {
protected:
  // The operation is found by name, which skips the test.source producers before it. Passing false
  // for `verify` lets through operations that the verifier would reject.
  Operation *build(const OpText &op, bool verify = true) {
    return find(parse(op.str(), verify), op.name);
  }

  /// The errors emitted while `fn` runs, each as "'<name>' op <text>".
  template <typename Fn>
  std::vector<std::string> errors(Fn &&fn) {
    // The handler lives for this call only, so the messages are copied out before it goes away.
    // Results that `fn` computes have to leave through captured variables.
    CapturingDiagnosticHandler handler(&context);
    fn();
    std::vector<std::string> out;
    for (const CapturedDiagnostic &d : handler.getDiagnostics())
      out.push_back(d.message);
    return out;
  }

  // One object serves all rows of a table, so a lookup must not change it;
  // LookupLeavesTablesUnchanged checks that.
  TosaProfileCompliance checker;
};

//===----------------------------------------------------------------------===//
// Collection
//===----------------------------------------------------------------------===//

struct CollectionCase {
  const char *label;
  OpText op;
  const char *expected;  // the collected names, joined by ","
};

// The names are compared as one joined string, so their order counts: operands first, then the
// accumulator type where there is one, then the results. An i8 conv2d gives 5 + 1 + 1 = 7 names.
// For rescale the operands at positions 1 and 2 are skipped, which leaves the input, the two zero
// points and the result.
TEST_F(ComplianceCheckTest, CollectsByClass) {
  const CollectionCase cases[] = {
      {"conv2d: operands, accumulator, result",
       {"tosa.conv2d",
        {"tensor<1x4x4x2xi8>", "tensor<3x1x1x2xi8>", "tensor<3xi32>", "tensor<1xi8>",
         "tensor<1xi8>"},
        {"tensor<1x4x4x3xi32>"},
        convAttrs},
       "i8,i8,i32,i8,i8,i32,i32"},
      {"depthwise_conv2d",
       {"tosa.depthwise_conv2d",
        {"tensor<1x4x4x2xf16>", "tensor<1x1x2x1xf16>", "tensor<2xf16>", "tensor<1xf16>",
         "tensor<1xf16>"},
        {"tensor<1x4x4x2xf16>"},
        "acc_type = f32, dilation = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, "
        "stride = array<i64: 1, 1>"},
       "f16,f16,f16,f16,f16,f32,f16"},
      {"avg_pool2d: accumulator before the result",
       {"tosa.avg_pool2d",
        {"tensor<1x4x4x2xf16>", "tensor<1xf16>", "tensor<1xf16>"},
        {"tensor<1x4x4x2xf16>"},
        std::string(poolAttrs) + ", acc_type = f32"},
       "f16,f16,f16,f32,f16"},
      {"unsigned integers collect as signless",
       {"tosa.avg_pool2d",
        {"tensor<1x4x4x2xui8>", "tensor<1xui8>", "tensor<1xsi8>"},
        {"tensor<1x4x4x2xui8>"},
        std::string(poolAttrs) + ", acc_type = i32"},
       "i8,i8,i8,i32,i8"},
      {"mul leaves out the shift",
       {"tosa.mul", {"tensor<2xi16>", "tensor<2xi16>", "tensor<1xi8>"}, {"tensor<2xi32>"}},
       "i16,i16,i32"},
      {"select leaves out the predicate",
       {"tosa.select", {"tensor<2xi1>", "tensor<2xf32>", "tensor<2xf32>"}, {"tensor<2xf32>"}},
       "f32,f32,f32"},
      {"pad leaves out the padding",
       {"tosa.pad", {"tensor<2xi8>", "!tosa.shape<2>", "tensor<1xi8>"}, {"tensor<4xi8>"}},
       "i8,i8,i8"},
      {"rescale leaves out multiplier and shift",
       {"tosa.rescale",
        {"tensor<2xi16>", "tensor<1xi32>", "tensor<1xi8>", "tensor<1xi16>", "tensor<1xi8>"},
        {"tensor<2xi8>"},
        "input_unsigned = false, output_unsigned = false, per_channel = false, "
        "rounding_mode = #tosa.rounding_mode<SINGLE_ROUND>, scale32 = true"},
       "i16,i16,i8,i8"},
      {"scatter: values, indices, input, result",
       {"tosa.scatter",
        {"tensor<1x4x2xf16>", "tensor<1x2xi32>", "tensor<1x2x2xf16>"},
        {"tensor<1x4x2xf16>"}},
       "f16,i32,f16,f16"},
      {"concat takes its first input only",
       {"tosa.concat",
        {"tensor<2xf16>", "tensor<3xi8>", "tensor<4xf32>"},
        {"tensor<9xbf16>"},
        "axis = 0 : i32"},
       "f16,bf16"},
      {"row_gather_block_scaled, one value",
       {"tosa.row_gather_block_scaled",
        {"tensor<4x2xf32>", "tensor<1x2xi32>", "tensor<1xi32>"},
        {"tensor<1x2x2xf32>"},
        blockSize},
       "f32,i32,i32,f32"},
      {"row_gather_block_scaled, values with block scales",
       {"tosa.row_gather_block_scaled",
        {"tensor<4x32xf4E2M1FN>", "tensor<4x1xf8E8M0FNU>", "tensor<1x2xi64>", "tensor<1xi32>"},
        {"tensor<1x2x32xf4E2M1FN>", "tensor<1x2x1xf8E8M0FNU>"},
        blockSize},
       "fp4e2m1,fp8e8m0,i64,i32,fp4e2m1,fp8e8m0"},
      {"reshape: input and result",
       {"tosa.reshape", {"tensor<2x3xf32>", "!tosa.shape<1>"}, {"tensor<6xf32>"}},
       "f32,f32"},
      {"variable: the declared element type",
       {"tosa.variable",
        {},
        {},
        "sym_name = \"v\", type = bf16, var_shape = dense<[2]> : tensor<1xindex>"},
       "bf16"},
      {"variable_read: the result",
       {"tosa.variable_read", {}, {"tensor<2xf16>"}, "name = \"v\""},
       "f16"},
      {"const: the result",
       {"tosa.const", {}, {"tensor<2xi8>"}, "values = dense<1> : tensor<2xi8>"},
       "i8"},
      {"variable_write: the operand",
       {"tosa.variable_write", {"tensor<2xi32>"}, {}, "name = \"v\""},
       "i32"},
      {"dim: the operand, not its shape result",
       {"tosa.dim", {"tensor<2x3xf8E4M3FN>"}, {"!tosa.shape<1>"}, "axis = 0 : i32"},
       "fp8e4m3"},
      {"table: every operand and the result",
       {"tosa.table", {"tensor<2xi16>", "tensor<513xi16>"}, {"tensor<2xi32>"}},
       "i16,i16,i32"},
      {"fft2d: two operands, two results",
       {"tosa.fft2d",
        {"tensor<1x4x4xf32>", "tensor<1x4x4xf32>"},
        {"tensor<1x4x4xf32>", "tensor<1x4x4xf32>"},
        "inverse = false"},
       "f32,f32,f32,f32"},
      {"a shape operation collects nothing",
       {"tosa.add_shape", {"!tosa.shape<2>", "!tosa.shape<2>"}, {"!tosa.shape<2>"}},
       ""},
  };
  for (const CollectionCase &c : cases) {
    SCOPED_TRACE(c.label);
    Operation *op = build(c.op);
    ASSERT_NE(op, nullptr);
    std::vector<std::string> emitted = errors([&] {
      ProfileInfoDepot depot(op);
      EXPECT_EQ(names(depot.getTypeInfos()), c.expected);
      // Collecting again on the same operation gives the same list.
      ProfileInfoDepot again(op);
      EXPECT_EQ(names(again.getTypeInfos()), c.expected);
    });
    // An empty list alone does not tell an operation that has nothing to collect, such as
    // add_shape, from a failed collection; the missing error does.
    EXPECT_TRUE(emitted.empty());
  }
}

// These operations have a rule that yields nothing, unlike tosa.custom below, which has none and
// reports an error. The condition of type tensor<i1> is not collected either.
TEST_F(ComplianceCheckTest, ControlFlowCollectsNothing) {
  // Written by hand, as OpText has no way to write regions.
  ModuleOp module = parse(
      "%c = \"test.source\"() : () -> tensor<i1>\n"
      "\"tosa.cond_if\"(%c) ({\n  \"tosa.yield\"() : () -> ()\n}, {\n"
      "  \"tosa.yield\"() : () -> ()\n}) : (tensor<i1>) -> ()\n");
  for (const char *name : {"tosa.cond_if", "tosa.yield"}) {
    Operation *op = find(module, name);
    ASSERT_NE(op, nullptr);
    std::vector<std::string> emitted =
        errors([&] { EXPECT_TRUE(ProfileInfoDepot(op).getTypeInfos().empty()) << name; });
    EXPECT_TRUE(emitted.empty()) << name;
  }
}

// Classes without a rule, and operations lacking a position that their rule
// reads (which the verifier rejects, so these are built unverified).
TEST_F(ComplianceCheckTest, CollectionFailure) {
  // The first two rows are valid operations without a rule. In the others something that the rule
  // reads is absent: rescale with three operands has nothing at positions 3 and 4, where its zero
  // points belong, and concat has no first input.
  const struct {
    const char *label;
    OpText op;
    bool verify;
  } cases[] = {
      {"custom",
       {"tosa.custom",
        {"tensor<2xf32>"},
        {"tensor<2xf32>"},
        "domain_name = \"d\", implementation_attrs = \"\", operator_name = \"o\""},
       true},
      {"another dialect", {"other.op", {"tensor<2xf32>"}, {"tensor<2xf32>"}}, true},
      {"concat without inputs", {"tosa.concat", {}, {"tensor<0xf32>"}, "axis = 0 : i32"}, false},
      {"conv2d without zero points",
       {"tosa.conv2d",
        {"tensor<1x4x4x2xi8>", "tensor<3x1x1x2xi8>", "tensor<3xi32>"},
        {"tensor<1x4x4x3xi32>"},
        convAttrs},
       false},
      {"conv2d without an accumulator type",
       {"tosa.conv2d",
        {"tensor<1x4x4x2xi8>", "tensor<3x1x1x2xi8>", "tensor<3xi32>", "tensor<1xi8>",
         "tensor<1xi8>"},
        {"tensor<1x4x4x3xi32>"},
        "dilation = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>"},
       false},
      {"select without a result",
       {"tosa.select", {"tensor<2xi1>", "tensor<2xf32>", "tensor<2xf32>"}, {}},
       false},
      {"rescale without its zero points",
       {"tosa.rescale",
        {"tensor<2xi16>", "tensor<1xi32>", "tensor<1xi8>"},
        {"tensor<2xi8>"},
        "input_unsigned = false, output_unsigned = false, per_channel = false, "
        "rounding_mode = #tosa.rounding_mode<SINGLE_ROUND>, scale32 = true"},
       false},
      {"row_gather_block_scaled without indices",
       {"tosa.row_gather_block_scaled", {"tensor<4x2xf32>"}, {"tensor<1x2x2xf32>"}, blockSize},
       false},
      {"variable without a type",
       {"tosa.variable", {}, {}, "sym_name = \"v\", var_shape = dense<[2]> : tensor<1xindex>"},
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    Operation *op = build(c.op, c.verify);
    ASSERT_NE(op, nullptr);
    std::vector<std::string> emitted = errors([&] {
      ProfileInfoDepot depot(op);
      // The list has to be empty rather than partly filled, even for the conv2d row whose first
      // three operands are present.
      EXPECT_TRUE(depot.getTypeInfos().empty());
    });
    // Exactly one error is expected, and its text ends in a line break.
    EXPECT_EQ(emitted, std::vector<std::string>{"'" + c.op.name +
                                                "' op fail to populate the profile info\n"});
  }
}

//===----------------------------------------------------------------------===//
// Lookup
//===----------------------------------------------------------------------===//

/// A matched entry as text: requirement values, combination, its tuple's
/// version.
template <typename T>
std::string describe(const OpComplianceInfo<T> &entry) {
  // Requirements are written as the numeric values of their enumerators, in the order of the
  // entry. An entry that asks for either of the values 1 and 2 through a 1.0 tuple reads [1,2]
  // anyOf 1.0.
  std::string out = "[";
  for (size_t i = 0; i < entry.requirements.size(); ++i)
    (out += i ? "," : "") += std::to_string(static_cast<uint32_t>(entry.requirements[i]));
  out += entry.combination == ModeCombination::allOf ? "] allOf" : "] anyOf";
  // One version is added per tuple; whatever is not 1.0 is written as 1.1draft.
  for (const auto &signature : entry.signatures)
    out += signature.second == SpecificationVersion::V_1_0 ? " 1.0" : " 1.1draft";
  return out;
}

// T selects the table, profiles or extensions. The outcome has three forms: nullopt when the table
// does not list the operation, an empty list when it does but no tuple fits the types, and
// otherwise one line per matched tuple.
template <typename T>
std::optional<std::vector<std::string>> lookup(TosaProfileCompliance &checker, Operation *op) {
  auto matched = checker.getOperatorMatchedEntries<T>(op);
  if (failed(matched))
    return std::nullopt;
  std::vector<std::string> out;
  for (const OpComplianceInfo<T> &entry : *matched) {
    // A match comes back with just the tuple that fitted, not with all tuples of its table entry:
    // the first gather entry holds three, and its match holds one.
    EXPECT_EQ(entry.signatures.size(), 1u);
    out.push_back(describe(entry));
  }
  return out;
}

using Lines = std::vector<std::string>;

// Both operands and the result share the given type, so an i16 call collects i16,i16,i16.
OpText add(const char *type) {
  return {"tosa.add", {type, type}, {type}};
}

// Each operation is looked up in both tables, because being listed in one says nothing about the
// other: fft2d gives nullopt for profiles and a match for extensions, logical_and the reverse. The
// i16 add is listed in both and matches in neither, hence two empty lists instead of nullopt.
TEST_F(ComplianceCheckTest, Lookup) {
  const struct {
    const char *label;
    OpText op;
    std::optional<Lines> profile, extension;
  } cases[] = {
      {"add i32", add("tensor<2xi32>"), Lines{"[1,2] anyOf 1.0"}, Lines{}},
      {"add ui32", add("tensor<2xui32>"), Lines{"[1,2] anyOf 1.0"}, Lines{}},
      {"add i16 is listed but matches nothing", add("tensor<2xi16>"), Lines{}, Lines{}},
      {"conv2d f16 with an f32 accumulator",
       {"tosa.conv2d",
        {"tensor<1x4x4x2xf16>", "tensor<3x1x1x2xf16>", "tensor<3xf16>", "tensor<1xf16>",
         "tensor<1xf16>"},
        {"tensor<1x4x4x3xf16>"},
        "acc_type = f32, dilation = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, "
        "stride = array<i64: 1, 1>"},
       Lines{"[2] anyOf 1.0"},
       Lines{}},
      {"fft2d is an extension-only operation",
       {"tosa.fft2d",
        {"tensor<1x4x4xf32>", "tensor<1x4x4xf32>"},
        {"tensor<1x4x4xf32>", "tensor<1x4x4xf32>"},
        "inverse = false"},
       std::nullopt,
       Lines{"[6] anyOf 1.0"}},
      {"dim is an extension-only operation",
       {"tosa.dim", {"tensor<2x3xbf16>"}, {"!tosa.shape<1>"}, "axis = 0 : i32"},
       std::nullopt,
       Lines{"[3,15] allOf 1.1draft"}},
      {"logical_and is a profile-only operation",
       {"tosa.logical_and", {"tensor<2xi1>", "tensor<2xi1>"}, {"tensor<2xi1>"}},
       Lines{"[1,2] anyOf 1.0"},
       std::nullopt},
      {"a shape operation is listed nowhere",
       {"tosa.add_shape", {"!tosa.shape<2>", "!tosa.shape<2>"}, {"!tosa.shape<2>"}},
       std::nullopt,
       std::nullopt},
      {"gather i8 stands in two profile entries",
       {"tosa.gather", {"tensor<1x4x2xi8>", "tensor<1x2xi32>"}, {"tensor<1x2x2xi8>"}},
       Lines{"[1] anyOf 1.0", "[2] anyOf 1.1draft"},
       Lines{}},
      {"row_gather: a tuple listed twice in one entry matches twice",
       {"tosa.row_gather",
        {"tensor<4x2xi64>", "tensor<1x2xi32>", "tensor<1xi32>"},
        {"tensor<1x2x2xi64>"}},
       Lines{"[1] anyOf 1.1draft", "[2] anyOf 1.1draft"},
       Lines{"[13] anyOf 1.1draft", "[13] anyOf 1.1draft"}},
      {"row_gather_block_scaled with block scales matches no four-element tuple",
       {"tosa.row_gather_block_scaled",
        {"tensor<4x32xf4E2M1FN>", "tensor<4x1xf8E8M0FNU>", "tensor<1x2xi64>", "tensor<1xi32>"},
        {"tensor<1x2x32xf4E2M1FN>", "tensor<1x2x1xf8E8M0FNU>"},
        blockSize},
       Lines{},
       Lines{"[12,13] allOf 1.1draft"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    Operation *op = build(c.op);
    ASSERT_NE(op, nullptr);
    std::vector<std::string> emitted = errors([&] {
      EXPECT_EQ(lookup<Profile>(checker, op), c.profile);
      EXPECT_EQ(lookup<Extension>(checker, op), c.extension);
    });
    // Not being listed is an answer here and not an error, so the lookups have to stay silent.
    EXPECT_TRUE(emitted.empty());
  }
}

TEST_F(ComplianceCheckTest, LookupLeavesTablesUnchanged) {
  // With `auto` this is a copy of the map, so later changes to the checker's table would not show
  // in it.
  auto before = checker.getProfileComplianceMap<Profile>();
  Operation *op =
      build({"tosa.gather", {"tensor<1x4x2xi8>", "tensor<1x2xi32>"}, {"tensor<1x2x2xi8>"}});
  auto matched = checker.getOperatorMatchedEntries<Profile>(op);
  ASSERT_TRUE(succeeded(matched));
  // The two matches come from two entries of the table. The first is emptied below, which would
  // damage the table if the lookup handed out references to its entries.
  ASSERT_EQ(matched->size(), 2u);
  (*matched)[0].requirements.clear();
  (*matched)[0].signatures.clear();
  // Fetched again after the clearing; the first entry must still have its one requirement and its
  // three tuples.
  auto after = checker.getProfileComplianceMap<Profile>();
  EXPECT_EQ(after.at("tosa.gather").size(), before.at("tosa.gather").size());
  EXPECT_EQ(after.at("tosa.gather")[0].requirements.size(), 1u);
  EXPECT_EQ(after.at("tosa.gather")[0].signatures.size(), 3u);
}

// A copy, and an object assigned from another, find operations in their own
// tables: they answer alike after the original is gone.
TEST_F(ComplianceCheckTest, CopiesLookUpTheirOwnTables) {
  Operation *gather =
      build({"tosa.gather", {"tensor<1x4x2xi8>", "tensor<1x2xi32>"}, {"tensor<1x2x2xi8>"}});
  Operation *add16 = build(add("tensor<2xi16>"));
  ASSERT_NE(gather, nullptr);
  ASSERT_NE(add16, nullptr);
  // Held by pointer so that it can be destroyed before the copies are used. A copy that still
  // pointed into the original's tables would then read freed memory.
  auto original = std::make_unique<TosaProfileCompliance>();
  TosaProfileCompliance copy(*original);
  TosaProfileCompliance assigned;
  assigned = *original;
  original.reset();
  // Both outcomes are tried on each object: the i8 gather has a matching tuple and passes, the i16
  // add has none and must produce one error.
  for (TosaProfileCompliance *c : {&copy, &assigned}) {
    EXPECT_EQ(lookup<Profile>(*c, gather), (Lines{"[1] anyOf 1.0", "[2] anyOf 1.1draft"}));
    EXPECT_TRUE(succeeded(c->checkInvalid(gather)));
    std::vector<std::string> emitted = errors([&] { EXPECT_TRUE(failed(c->checkInvalid(add16))); });
    EXPECT_EQ(emitted.size(), 1u);
  }
}

// An operation of the TOSA dialect's namespace that names no class is found
// by its name, and no table lists it.
TEST_F(ComplianceCheckTest, UnregisteredNamesAreLookedUpByName) {
  // Built unverified, as the name belongs to the dialect's namespace without naming an operation
  // of it.
  Operation *op = build({"tosa.not_an_operation", {"tensor<2xi32>"}, {"tensor<2xi32>"}}, false);
  ASSERT_NE(op, nullptr);
  std::vector<std::string> emitted = errors([&] {
    EXPECT_EQ(lookup<Profile>(checker, op), std::nullopt);
    EXPECT_EQ(lookup<Extension>(checker, op), std::nullopt);
    // With no entry in either table there is no list of combinations to violate, so the check
    // passes.
    EXPECT_TRUE(succeeded(checker.checkInvalid(op)));
  });
  EXPECT_TRUE(emitted.empty());
}

// findMatchedEntries works on any list it is given, in order, and reports a
// collection failure for an operation without a rule.
TEST_F(ComplianceCheckTest, FindMatchedEntries) {
  Operation *op = build(add("tensor<2xi32>"));
  TypeInfo i32 = typeInfoOf(IntegerType::get(&context, 32));
  TypeInfo i8 = typeInfoOf(IntegerType::get(&context, 8));
  // An entry without tuples cannot match, so it adds nothing to the result.
  OpComplianceInfo<Extension> empty{{Extension::int16}, {}, ModeCombination::anyOf};
  // The collected types are i32,i32,i32. The first tuple differs in type and the third in length,
  // so the second and the fourth match.
  OpComplianceInfo<Extension> two{{Extension::int4, Extension::int16},
                                  {{{i8, i8, i8}, SpecificationVersion::V_1_0},
                                   {{i32, i32, i32}, SpecificationVersion::V_1_1_DRAFT},
                                   {{i32, i32}, SpecificationVersion::V_1_0},
                                   {{i32, i32, i32}, SpecificationVersion::V_1_0}},
                                  ModeCombination::allOf};
  auto matched = checker.findMatchedEntries<Extension>(op, {empty, two});
  // Two matches come out of a single entry, in the order of its tuples. Each carries the entry's
  // full requirements, in their given order 2,1, and its allOf rule.
  ASSERT_EQ(matched.size(), 2u);
  EXPECT_EQ(describe(matched[0]), "[2,1] allOf 1.1draft");
  EXPECT_EQ(describe(matched[1]), "[2,1] allOf 1.0");

  Operation *custom = build({"tosa.custom",
                             {"tensor<2xi32>", "tensor<2xi32>"},
                             {"tensor<2xi32>"},
                             "domain_name = \"d\", implementation_attrs = \"\", "
                             "operator_name = \"o\""});
  // Here a failed collection gives an empty list, just as a plain mismatch does; the error is what
  // tells them apart.
  std::vector<std::string> emitted =
      errors([&] { EXPECT_TRUE(checker.findMatchedEntries<Extension>(custom, {two}).empty()); });
  EXPECT_EQ(emitted, std::vector<std::string>{"'tosa.custom' op fail to populate the profile "
                                              "info\n"});
}

//===----------------------------------------------------------------------===//
// Profile and extension checks
//===----------------------------------------------------------------------===//

enum class Which { profile, extension };

// The expected text starts after the quoted operation name and " op ", which the test puts in
// front.
struct CheckCase {
  const char *label;
  OpText op;
  Which which;
  TargetEnv env;
  const char *expected;  // null: success
};

// The shapes are fixed and fit each other: 4 rows of 2 values, 2 indices, 2 rows picked. The
// values and the result share one element type, so a row needs to name two types.
OpText gatherOf(const char *values, const char *indices) {
  return {"tosa.gather",
          {std::string("tensor<1x4x2x") + values + ">", std::string("tensor<1x2x") + indices + ">"},
          {std::string("tensor<1x2x2x") + values + ">"}};
}

OpText castOf(const char *from, const char *to) {
  return {
      "tosa.cast", {std::string("tensor<2x") + from + ">"}, {std::string("tensor<2x") + to + ">"}};
}

const char *tail = "to be specified in the target environment";

// Under the version rule the environment must have the same major version as the tuple and must
// not be older. A 1.0 tuple passes under 1.1 draft and 1.1 final but fails under 1.0 draft, which
// precedes 1.0, and under 2.0. A 1.1 draft tuple passes under 1.1 final and under a 1.2 draft.
TEST_F(ComplianceCheckTest, ProfileAndExtensionChecks) {
  using P = Profile;
  using E = Extension;
  // This operation and the next are in no table, so the modes they declare decide alone, without
  // regard to types or version. That is why the 1.1 operation passes under 1.0 once its extension
  // is enabled.
  OpText constShape = {
      "tosa.const_shape", {}, {"!tosa.shape<1>"}, "values = dense<[2]> : tensor<1xindex>"};
  OpText reshapeBlockScaled = {"tosa.reshape_block_scaled",
                               {"tensor<4x32xf4E2M1FN>", "!tosa.shape<2>"},
                               {"tensor<128xf4E2M1FN>"},
                               blockSize};
  // A named string, because a row keeps just the pointer from c_str(); the string has to live
  // until the loop below is done.
  std::string modes =
      std::string("illegal: requires any of [pro_int, pro_fp] profiles/extensions ") + tail;
  // One accepted entry is enough: for the i8 gather under 1.1 draft with pro_fp, the entry asking
  // for pro_int is rejected and the one asking for pro_fp passes. If all are rejected, their
  // clauses are joined by OR, and inside a clause a version and a mode complaint are joined by
  // "and". A part that is satisfied is left out, as in the row that fails for its version only.
  const std::vector<CheckCase> cases = {
      // Operations the tables do not list need a declared mode enabled.
      {"not listed, no declared profile enabled", constShape, Which::profile, makeEnv(v10, {}, {}),
       "illegal: requires any of [pro_int, pro_fp] but not enabled in target\n"},
      {"not listed, one declared profile enabled", constShape, Which::profile,
       makeEnv(v10, {P::pro_fp}, {}), nullptr},
      {"not listed, its one extension disabled", reshapeBlockScaled, Which::extension,
       makeEnv(v11Draft, {P::pro_int, P::pro_fp}, {E::bf16}),
       "illegal: requires [mxfp] but not enabled in target\n"},
      {"not listed, its one extension enabled", reshapeBlockScaled, Which::extension,
       makeEnv(v10, {}, {E::mxfp}), nullptr},
      // Listed operations.
      {"listed, combination matches nothing", add("tensor<2xi16>"), Which::profile,
       makeEnv(v10, {}, {}), nullptr},
      {"any of, one profile enabled", add("tensor<2xi32>"), Which::profile,
       makeEnv(v10, {P::pro_fp}, {}), nullptr},
      {"any of, nothing enabled", add("tensor<2xi32>"), Which::profile, makeEnv(v10, {}, {}),
       modes.c_str()},
      {"a 1.0 tuple under the 1.1 draft", add("tensor<2xi32>"), Which::profile,
       makeEnv(v11Draft, {P::pro_int}, {}), nullptr},
      {"a 1.0 tuple under 1.1 final", add("tensor<2xi32>"), Which::profile,
       makeEnv(TosaSpecificationVersion(1, 1, false), {P::pro_int}, {}), nullptr},
      {"a 1.0 tuple under a 1.0 draft", add("tensor<2xi32>"), Which::profile,
       makeEnv(TosaSpecificationVersion(1, 0, true), {P::pro_int}, {}),
       "illegal: requires specification version compatible with 1.0 (got 1.0.draft) to be "
       "specified in the target environment"},
      {"a 1.0 tuple under version 2.0", add("tensor<2xi32>"), Which::profile,
       makeEnv(TosaSpecificationVersion(2, 0, false), {P::pro_int}, {}),
       "illegal: requires specification version compatible with 1.0 (got 2.0) to be specified "
       "in the target environment"},
      {"a 1.1 draft tuple under 1.0", gatherOf("i1", "i32"), Which::profile,
       makeEnv(v10, {P::pro_int, P::pro_fp}, {}),
       "illegal: requires specification version compatible with 1.1.draft (got 1.0) to be "
       "specified in the target environment"},
      {"a 1.1 draft tuple under 1.1 final", gatherOf("i1", "i32"), Which::profile,
       makeEnv(TosaSpecificationVersion(1, 1, false), {P::pro_int}, {}), nullptr},
      {"a 1.1 draft tuple under 1.2", gatherOf("i1", "i32"), Which::profile,
       makeEnv(TosaSpecificationVersion(1, 2, true), {P::pro_fp}, {}), nullptr},
      {"version and modes both missing", gatherOf("i1", "i32"), Which::profile,
       makeEnv(v10, {}, {}),
       "illegal: requires specification version compatible with 1.1.draft (got 1.0) and "
       "requires any of [pro_fp, pro_int] profiles/extensions to be specified in the target "
       "environment"},
      {"all of, one of two extensions enabled", castOf("bf16", "f8E4M3FN"), Which::extension,
       makeEnv(v10, {}, {E::bf16}),
       "illegal: requires all of [bf16, fp8e4m3] profiles/extensions to be specified in the "
       "target environment"},
      {"all of, both enabled", castOf("bf16", "f8E4M3FN"), Which::extension,
       makeEnv(v10, {}, {E::fp8e4m3, E::bf16}), nullptr},
      {"any of, the entry's one extension enabled", castOf("f32", "bf16"), Which::extension,
       makeEnv(v10, {}, {E::bf16}), nullptr},
      {"first entry rejected, second accepted", gatherOf("i8", "i32"), Which::profile,
       makeEnv(v11Draft, {P::pro_fp}, {}), nullptr},
      {"two rejected entries", gatherOf("i8", "i32"), Which::profile, makeEnv(v10, {}, {}),
       "illegal: requires any of [pro_int] profiles/extensions OR requires specification "
       "version compatible with 1.1.draft (got 1.0) and requires any of [pro_fp] "
       "profiles/extensions to be specified in the target environment"},
      {"two rejected entries, the second for its version only", gatherOf("i8", "i32"),
       Which::profile, makeEnv(v10, {P::pro_fp}, {}),
       "illegal: requires any of [pro_int] profiles/extensions OR requires specification "
       "version compatible with 1.1.draft (got 1.0) to be specified in the target environment"},
      {"a tuple listed twice repeats its clauses",
       {"tosa.row_gather",
        {"tensor<4x2xi64>", "tensor<1x2xi32>", "tensor<1xi32>"},
        {"tensor<1x2x2xi64>"}},
       Which::extension,
       makeEnv(v11Draft, {}, {}),
       "illegal: requires any of [int64] profiles/extensions OR requires any of [int64] "
       "profiles/extensions to be specified in the target environment"},
      {"an operation declaring no extension",
       {"tosa.logical_and", {"tensor<2xi1>", "tensor<2xi1>"}, {"tensor<2xi1>"}},
       Which::extension,
       makeEnv(v10, {}, {}),
       nullptr},
      {"an operation declaring no profile",
       {"tosa.fft2d",
        {"tensor<1x4x4xf32>", "tensor<1x4x4xf32>"},
        {"tensor<1x4x4xf32>", "tensor<1x4x4xf32>"},
        "inverse = false"},
       Which::profile,
       makeEnv(v10, {}, {}),
       nullptr},
  };
  for (const CheckCase &c : cases) {
    SCOPED_TRACE(c.label);
    Operation *op = build(c.op);
    ASSERT_NE(op, nullptr);
    ruda::LogicalResult result = ruda::success();
    std::vector<std::string> emitted = errors([&] {
      // A row runs one of the two checks, so missing extensions cannot disturb a profile row and
      // the reverse.
      result = c.which == Which::profile ? checker.checkProfile(op, c.env)
                                         : checker.checkExtension(op, c.env);
    });
    if (!c.expected) {
      EXPECT_TRUE(succeeded(result));
      EXPECT_TRUE(emitted.empty());
    } else {
      EXPECT_TRUE(failed(result));
      // One error is expected per check, even when several entries were rejected.
      EXPECT_EQ(emitted, std::vector<std::string>{"'" + c.op.name + "' op " + c.expected});
    }
  }
}

// The group forms that no operation of the dialect declares, given directly.
TEST_F(ComplianceCheckTest, DeclaredGroupForms) {
  // No table lists tosa.const_shape, so the outcome depends on the groups passed in and on the
  // environment.
  Operation *constShape =
      build({"tosa.const_shape", {}, {"!tosa.shape<1>"}, "values = dense<[2]> : tensor<1xindex>"});
  TargetEnv nothing = makeEnv(v10, {}, {});
  // The groups in the rows refer to these arrays without owning them, so the arrays have to
  // outlive the rows.
  const Profile intOnly[] = {Profile::pro_int};
  const Profile fpOnly[] = {Profile::pro_fp};
  const Profile both[] = {Profile::pro_int, Profile::pro_fp};
  // The message puts the members of all groups into one list, in order and with duplicates kept:
  // {pro_int, pro_fp} and {pro_fp} give [pro_int, pro_fp, pro_fp]. One enabled member of one group
  // is enough to pass. No group at all passes, while a single empty group fails, since none of its
  // members can be enabled.
  const struct {
    const char *label;
    ruda::SmallVector<ruda::ArrayRef<Profile>> groups;
    TargetEnv env;
    const char *expected;
  } cases[] = {
      {"no group at all", {}, nothing, nullptr},
      {"one empty group",
       {ruda::ArrayRef<Profile>()},
       nothing,
       "illegal: requires [] but not enabled in target\n"},
      {"two groups of one",
       {intOnly, fpOnly},
       nothing,
       "illegal: requires any of [pro_int, pro_fp] but not enabled in target\n"},
      {"a mode named in two groups is named twice",
       {both, fpOnly},
       nothing,
       "illegal: requires any of [pro_int, pro_fp, pro_fp] but not enabled in target\n"},
      {"the second group has an enabled member",
       {intOnly, both},
       makeEnv(v10, {Profile::pro_fp}, {}),
       nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    ruda::LogicalResult result = ruda::success();
    std::vector<std::string> emitted = errors(
        [&] { result = checker.checkProfileOrExtension<Profile>(constShape, c.env, c.groups); });
    if (!c.expected) {
      EXPECT_TRUE(succeeded(result));
      EXPECT_TRUE(emitted.empty());
    } else {
      EXPECT_TRUE(failed(result));
      EXPECT_EQ(emitted,
                std::vector<std::string>{std::string("'tosa.const_shape' op ") + c.expected});
    }
  }
  // A listed operation that declares nothing passes even with nothing enabled.
  Operation *addOp = build(add("tensor<2xi32>"));
  // Through checkProfile the same operation fails in an environment without profiles. Here the
  // empty list of groups ends the check before its table entry counts.
  EXPECT_TRUE(succeeded(checker.checkProfileOrExtension<Profile>(addOp, nothing, {})));
  // An empty group contributes no names, which agrees with the [] in the message above.
  EXPECT_EQ(checker.stringifyProfile<Extension>({ruda::ArrayRef<Extension>()}).size(), 0u);
}

// Collecting types on this operation would report an error, as CollectionFailure shows. The
// silence expected here means that both checks let it through before they collect anything.
TEST_F(ComplianceCheckTest, OperationsWithoutTheInterfacesPass) {
  Operation *op = build({"other.op", {"tensor<2xf32>"}, {"tensor<2xf32>"}});
  TargetEnv nothing = makeEnv(v10, {}, {});
  std::vector<std::string> emitted = errors([&] {
    EXPECT_TRUE(succeeded(checker.checkProfile(op, nothing)));
    EXPECT_TRUE(succeeded(checker.checkExtension(op, nothing)));
  });
  EXPECT_TRUE(emitted.empty());
}

//===----------------------------------------------------------------------===//
// Data-type combination check
//===----------------------------------------------------------------------===//

std::string invalidMessage(const std::string &name, const char *got, const char *suggestion) {
  // The name appears twice, at the front and in the closing hint. An empty suggestion leaves the
  // parentheses empty, as in the row without a candidate of the collected length.
  return "'" + name +
         "' op illegal: operation operand/result data types did not align with any "
         "profile or extension, got (" +
         got + "), did you mean (" + suggestion +
         ")? Otherwise, please refer to the 'supported data types' for '" + name +
         "' in the specification.";
}

// The check passes when either table has a fitting tuple, or when neither lists the operation.
// Otherwise it suggests the listed tuple of equal length that agrees in the most positions. For
// i64,i64,i32 the extension tuple i64,i64,i64 agrees in two and i32,i32,i32 in one, so the former
// is suggested. For i32,i64,f32 both agree in one, and the profile tuple is preferred.
TEST_F(ComplianceCheckTest, CombinationCheck) {
  // No environment appears in these rows: the check compares types with the tables alone. So the
  // argmax row can be offered a tuple of a later version.
  const struct {
    const char *label;
    OpText op;
    const char *got;  // null: the check passes
    const char *suggestion;
  } cases[] = {
      {"add i16: every candidate scores 0, the first is suggested", add("tensor<2xi16>"),
       "i16,i16,i16", "i32,i32,i32"},
      {"add i32 is listed", add("tensor<2xi32>"), nullptr, nullptr},
      {"add bf16 is in the extension table only", add("tensor<2xbf16>"), nullptr, nullptr},
      {"a shape operation is listed nowhere",
       {"tosa.add_shape", {"!tosa.shape<2>", "!tosa.shape<2>"}, {"!tosa.shape<2>"}},
       nullptr,
       nullptr},
      {"fft2d f16: only the extension table offers candidates",
       {"tosa.fft2d",
        {"tensor<1x4x4xf16>", "tensor<1x4x4xf16>"},
        {"tensor<1x4x4xf16>", "tensor<1x4x4xf16>"},
        "inverse = false"},
       "f16,f16,f16,f16",
       "f32,f32,f32,f32"},
      {"the first of the highest score wins",
       {"tosa.mul", {"tensor<2xi8>", "tensor<2xi8>", "tensor<1xi8>"}, {"tensor<2xi16>"}},
       "i8,i8,i16",
       "i8,i8,i32"},
      {"an extension candidate with a higher score wins",
       {"tosa.add", {"tensor<2xi64>", "tensor<2xi64>"}, {"tensor<2xi32>"}},
       "i64,i64,i32",
       "i64,i64,i64"},
      {"on equal scores the profile candidate wins",
       {"tosa.add", {"tensor<2xi32>", "tensor<2xi64>"}, {"tensor<2xf32>"}},
       "i32,i64,f32",
       "i32,i32,i32"},
      {"a later version's tuple can be suggested",
       {"tosa.argmax", {"tensor<2x3xi64>"}, {"tensor<3xi16>"}, "axis = 0 : i32"},
       "i64,i16",
       "i64,i64"},
      {"no candidate of the collected length",
       {"tosa.row_gather_block_scaled",
        {"tensor<4x2xf32>", "tensor<4x2xf32>", "tensor<1x2xi32>", "tensor<1xi32>"},
        {"tensor<1x2x2xf32>"},
        blockSize},
       "f32,f32,i32,i32,f32",
       ""},
      {"unsigned types are written as integers",
       {"tosa.sub", {"tensor<2xui8>", "tensor<2xui8>"}, {"tensor<2xui8>"}},
       "i8,i8,i8",
       "i32,i32,i32"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    Operation *op = build(c.op);
    ASSERT_NE(op, nullptr);
    ruda::LogicalResult result = ruda::success();
    // The result is assigned inside the call while the messages are returned from it, so a row can
    // compare both.
    std::vector<std::string> emitted = errors([&] { result = checker.checkInvalid(op); });
    if (!c.got) {
      EXPECT_TRUE(succeeded(result));
      EXPECT_TRUE(emitted.empty());
    } else {
      EXPECT_TRUE(failed(result));
      EXPECT_EQ(emitted, std::vector<std::string>{invalidMessage(c.op.name, c.got, c.suggestion)});
    }
  }
}

}  // namespace
