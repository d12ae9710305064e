// The structural comparison of two pieces of IR: equal trees agree, and each
// kind of difference is found and named.
#include "IRStructure.h"

#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Diagnostics.h"
#include "kova/Parser/Parser.h"

#include <gtest/gtest.h>

using namespace kova;
using namespace kova::testing;

namespace {

// Parses a small base module and variants that differ from it in one respect, and checks the text
// that structuralDifference returns for each. The base is parsed once and stays the expected side
// throughout. An empty string means that the trees agree.
constexpr const char *kBase = R"(
"test.f"() ({
^bb0(%a: i32, %b: i32):
  %0 = "test.add"(%a, %b) {k = 1 : i32} : (i32, i32) -> i32
  "test.use"(%0, %a) : (i32, i32) -> ()
}) : () -> ()
)";

TEST(IRStructure, FindsEachKindOfDifference) {
  // Both sides must come from one context: attributes are uniqued there and the comparison takes
  // them by identity.
  KovaContext context;
  context.allowUnregisteredDialects();
  CapturingDiagnosticHandler diagnostics(&context);
  OwningOpRef<ModuleOp> base = parseSourceString(kBase, &context);
  ASSERT_TRUE(base) << diagnostics.str();
  // The expected text is a path and a reason: after an operation's name, #0^0 is its region 0,
  // block 0. For swapped operands, %a is value 0 and %b value 1, so operand 0 is 0 on one side and
  // 1 on the other. The first difference ends the walk, so a changed result type is reported at
  // test.add, before its use.
  const struct {
    const char *label;
    const char *text;
    const char *difference;
  } cases[] = {
      {"the same IR", kBase, ""},
      {"another operation", R"(
"test.f"() ({
^bb0(%a: i32, %b: i32):
  %0 = "test.sub"(%a, %b) {k = 1 : i32} : (i32, i32) -> i32
  "test.use"(%0, %a) : (i32, i32) -> ()
}) : () -> ())",
       "/builtin.module#0^0/test.f#0^0/test.add: operation test.sub"},
      {"another attribute value", R"(
"test.f"() ({
^bb0(%a: i32, %b: i32):
  %0 = "test.add"(%a, %b) {k = 2 : i32} : (i32, i32) -> i32
  "test.use"(%0, %a) : (i32, i32) -> ()
}) : () -> ())",
       "/builtin.module#0^0/test.f#0^0/test.add: attributes differ"},
      {"operands swapped", R"(
"test.f"() ({
^bb0(%a: i32, %b: i32):
  %0 = "test.add"(%b, %a) {k = 1 : i32} : (i32, i32) -> i32
  "test.use"(%0, %a) : (i32, i32) -> ()
}) : () -> ())",
       "/builtin.module#0^0/test.f#0^0/test.add: value of operand 0"},
      {"another result type", R"(
"test.f"() ({
^bb0(%a: i32, %b: i32):
  %0 = "test.add"(%a, %b) {k = 1 : i32} : (i32, i32) -> i64
  "test.use"(%0, %a) : (i64, i32) -> ()
}) : () -> ())",
       "/builtin.module#0^0/test.f#0^0/test.add: type of result 0"},
      {"another argument type", R"(
"test.f"() ({
^bb0(%a: i32, %b: i16):
  %0 = "test.add"(%a, %b) {k = 1 : i32} : (i32, i16) -> i32
  "test.use"(%0, %a) : (i32, i32) -> ()
}) : () -> ())",
       "/builtin.module#0^0/test.f#0^0: type of argument 1"},
      {"one operation more", R"(
"test.f"() ({
^bb0(%a: i32, %b: i32):
  %0 = "test.add"(%a, %b) {k = 1 : i32} : (i32, i32) -> i32
  "test.use"(%0, %a) : (i32, i32) -> ()
  "test.use"(%0, %a) : (i32, i32) -> ()
}) : () -> ())",
       "/builtin.module#0^0/test.f#0^0: operation count"},
  };
  for (const auto &c : cases) {
    OwningOpRef<ModuleOp> other = parseSourceString(c.text, &context);
    ASSERT_TRUE(other) << c.label << "\n" << diagnostics.str();
    EXPECT_EQ(structuralDifference(base->getOperation(), other->getOperation()), c.difference)
        << c.label;
  }
}

}  // namespace
