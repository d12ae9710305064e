// The operation parser and printer: malformed input gives one located error
// (a table of inputs and the exact first diagnostic), modules round-trip
// through the generic and short forms, and hostile input (deep nesting,
// huge sizes, arbitrary bytes) fails cleanly.
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/KovaContext.h"
#include "kova/Parser/Parser.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace kova;

namespace {

std::string printed(Operation *op, OpPrintingFlags flags = {}) {
  std::string text;
  ruda::raw_string_ostream os(text);
  op->print(os, flags);
  return text;
}

// gtest builds a new fixture for each test, so captured diagnostics do not leak from one test into
// the next. Inside a test the context and the handler are shared by all its parses, which is why
// the helpers clear the diagnostics first.
class ParserTest : public ::testing::Test {
protected:
  // The tests use foo.* operations that no dialect registers. Without this permission a parse
  // would stop at "unregistered operation 'foo.op'", as the strict context below shows, before
  // reaching the error a case is about.
  ParserTest() { context.allowUnregisteredDialects(); }

  /// The first diagnostic of a parse that must fail.
  std::string firstError(const std::string &text) {
    // The handler keeps collecting over the whole test. Without the clear, front() would give the
    // error of an earlier case.
    diagnostics.clear();
    OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "t.kir");
    if (module)
      return "<parsed>";
    if (diagnostics.getDiagnostics().empty())
      return "<no diagnostic>";
    return diagnostics.getDiagnostics().front().str();
  }

  /// Parses, prints, and checks that the printed text parses and prints the
  /// same again; gives the first printing.
  std::string roundTrip(const std::string &text, OpPrintingFlags flags = {}) {
    diagnostics.clear();
    OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "t.kir");
    // Failures come back as text because gtest's ASSERT macros cannot be used in a function that
    // returns a value. The caller's comparison then shows the diagnostics.
    if (!module)
      return "<error> " + diagnostics.str();
    std::string once = printed(module->getOperation(), flags);
    OwningOpRef<ModuleOp> again = parseSourceString(once, &context, "printed.kir");
    if (!again)
      return "<reparse error> " + diagnostics.str() + "\n" + once;
    std::string twice = printed(again->getOperation(), flags);
    // It is the printing that must be stable, not the input: attribute order, value names and
    // block labels may change in the first printing but not in the second. A mismatch is recorded
    // without stopping the test, and the caller still gets the first printing.
    EXPECT_EQ(once, twice);
    return once;
  }

  KovaContext context;
  // Declared after the context because it takes the context's address. Members are destroyed in
  // reverse order, so the handler also goes before the context it listens to.
  CapturingDiagnosticHandler diagnostics{&context};
};

struct ErrorCase {
  const char *input;
  const char *error;
};

TEST_F(ParserTest, ErrorsAreLocated) {
  // Columns start at 1: in "foo.op"(%a the name takes columns 1 to 8, the parenthesis 9 and %a 10
  // and 11, so the end of file is at 12. Several integer cases sit just outside a range: 128 is
  // one above the maximum of si8, -129 one below the signed minimum of eight bits, 256 one above
  // their unsigned maximum, and 18446744073709551616 is 2^64. A value used before its definition
  // with another type is reported at the definition, and in the reverse order at the use.
  const ErrorCase cases[] = {
      // Truncated text.
      {"\"foo.op\"(%a",
       "t.kir:1:12: error: expected ')' to end the operand list before end of file"},
      {"\"foo.op\"() : () -> tensor<2x", "t.kir:1:29: error: expected type before end of file"},
      {"\"foo.op\"() ({\n", "t.kir:2:1: error: expected '}' to end the region before end of file"},
      {"\"foo.op\"() {a = \"abc} : () -> ()", "t.kir:1:17: error: expected '\"' in string literal"},
      // Unknown types, attributes and dialects.
      {"\"foo.op\"() : () ->\nfoo", "t.kir:2:1: error: unknown type 'foo'"},
      {"\"foo.op\"() : () ->\ni0", "t.kir:2:1: error: invalid integer width in type 'i0'"},
      {"\"foo.op\"() {a =\nbar} : () -> ()", "t.kir:2:1: error: unknown attribute 'bar'"},
      {"\"foo.op\"() {a =\n#bad.x} : () -> ()",
       "t.kir:2:1: error: unknown dialect 'bad' in attribute '#bad.x'"},
      {"\"foo.op\"() : () ->\n!bad.t", "t.kir:2:1: error: unknown dialect 'bad' in type '!bad.t'"},
      {"\"foo.op\"() : () -> tensor<2x3>", "t.kir:1:30: error: expected 'x' in dimension list"},
      {"\"foo.op\"() :\ni32",
       "t.kir:2:1: error: expected a function type '(inputs) -> results' for the operation, got "
       "'i32'"},
      {"\"foo.op\"() {a = 1,\na = 2} : () -> ()",
       "t.kir:2:1: error: duplicate key 'a' in dictionary attribute"},
      // Operand counts and values.
      {"%0 = \"foo.op\"() : () -> i32\n\"foo.op\"(%0, %0) :\n(i32) -> ()",
       "t.kir:3:1: error: expected 2 operand types but had 1"},
      {"%0, %1 = \"foo.op\"() : () -> i32",
       "t.kir:1:1: error: operation defines 1 results but was provided 2 to bind"},
      {"\"foo.op\"(\n%x) : (i32) -> ()", "t.kir:2:1: error: use of undeclared SSA value '%x'"},
      {"%0 = \"foo.op\"() : () -> i32\n%0 = \"foo.op\"() : () -> i32",
       "t.kir:2:1: error: redefinition of SSA value '%0'"},
      {"%0 = \"foo.op\"() : () -> i32\n\"foo.op\"(\n%0) : (f32) -> ()",
       "t.kir:3:1: error: use of value '%0' expects different type than prior uses: 'f32' vs "
       "'i32'"},
      {"\"foo.op\"(%0) : (f32) -> ()\n%0 = \"foo.op\"() : () -> i32",
       "t.kir:2:1: error: definition of SSA value '%0' has type 'i32'"},
      {"%0 = \"foo.op\"() : () -> i32\n\"foo.u\"(\n%0#1) : (i32) -> ()",
       "t.kir:3:1: error: reference to invalid result number: '%0#1' (the value has 1 results)"},
      // A use in a nested region is not satisfied by a later definition
      // outside it.
      {"\"foo.op\"() ({\n\"foo.use\"(\n%v) : (i32) -> ()\n}) : () -> ()\n%v = \"foo.def\"() : () "
       "-> i32",
       "t.kir:3:1: error: use of undeclared SSA value '%v'"},
      // Blocks.
      {"\"foo.op\"() ({\n\"foo.br\"()[\n^bb5] : () -> ()\n}) : () -> ()",
       "t.kir:3:1: error: reference to an undefined block '^bb5'"},
      {"\"foo.op\"() ({\n^bb0:\n\"foo.t\"() : () -> ()\n^bb0:\n\"foo.t\"() : () -> ()\n}) : () "
       "-> ()",
       "t.kir:4:1: error: redefinition of block '^bb0'"},
      // Integer and float literals.
      {"\"foo.op\"() {v =\n128 : si8} : () -> ()",
       "t.kir:2:1: error: integer literal '128' does not fit in type 'si8'"},
      {"\"foo.op\"() {v =\n-129 : i8} : () -> ()",
       "t.kir:2:1: error: integer literal '-129' does not fit in type 'i8'"},
      {"\"foo.op\"() {v =\n256 : i8} : () -> ()",
       "t.kir:2:1: error: integer literal '256' does not fit in type 'i8'"},
      {"\"foo.op\"() {v =\n-1 : ui8} : () -> ()",
       "t.kir:2:1: error: negative integer literal '-1' is not valid for unsigned type 'ui8'"},
      {"\"foo.op\"() {v =\n1 : i128} : () -> ()",
       "t.kir:2:1: error: integer values wider than 64 bits are not supported (type 'i128')"},
      {"\"foo.op\"() {v =\n18446744073709551616} : () -> ()",
       "t.kir:2:1: error: integer literal '18446744073709551616' does not fit in type 'i64'"},
      {"\"foo.op\"() {v =\n0x1FFFF : f16} : () -> ()",
       "t.kir:2:1: error: hexadecimal float literal '0x1FFFF' does not fit in type 'f16'"},
      {"\"foo.op\"() {v =\n1.5 : i32} : () -> ()",
       "t.kir:2:1: error: floating point literal '1.5' is not valid for integer type 'i32'"},
      // Dense literals.
      {"\"foo.op\"() {v = dense<\n[1, 2, 3]> : tensor<4xi32>} : () -> ()",
       "t.kir:2:1: error: expected 4 elements for type 'tensor<4xi32>' but got 3"},
      {"\"foo.op\"() {v = dense<\n[[1, 2], [3, 4]]> : tensor<4xi32>} : () -> ()",
       "t.kir:2:1: error: dense literal has shape [2, 2] but type 'tensor<4xi32>' has shape [4]"},
      {"\"foo.op\"() {v = dense<[[1, 2],\n[3]]> : tensor<2x2xi32>} : () -> ()",
       "t.kir:2:1: error: dense literal element of shape [1] differs from the shape [2] of the "
       "elements before it"},
      {"\"foo.op\"() {v = dense<[1,\n300]> : tensor<2xi8>} : () -> ()",
       "t.kir:2:1: error: integer literal '300' does not fit in type 'i8'"},
      {"\"foo.op\"() {v = dense<[1,\n2.5]> : tensor<2xi8>} : () -> ()",
       "t.kir:2:1: error: floating point literal '2.5' is not valid for integer type 'i8'"},
      {"\"foo.op\"() {v = dense<[1,\ntrue]> : tensor<2xf32>} : () -> ()",
       "t.kir:2:1: error: expected float literal for element type 'f32'"},
      {"\"foo.op\"() {v =\ndense<> : tensor<2xi8>} : () -> ()",
       "t.kir:2:1: error: expected 2 elements for type 'tensor<2xi8>' but got 0"},
      {"\"foo.op\"() {v = dense<1> :\ntensor<*xi8>} : () -> ()",
       "t.kir:2:1: error: dense literal needs a statically shaped tensor or vector type, got "
       "'tensor<*xi8>'"},
      {"\"foo.op\"() {v = dense<1> :\ntensor<?xi8>} : () -> ()",
       "t.kir:2:1: error: dense literal needs a statically shaped tensor or vector type, got "
       "'tensor<?xi8>'"},
      {"\"foo.op\"() {v = dense<\n\"0x123\"> : tensor<1xi8>} : () -> ()",
       "t.kir:2:1: error: hex data has an odd number of digits"},
      {"\"foo.op\"() {v = dense<\"0x12G4\"> : tensor<2xi8>} : () -> ()",
       "t.kir:1:28: error: invalid hex digit 'G' in hex data"},
      {"\"foo.op\"() {v = dense<\n\"1234\"> : tensor<2xi8>} : () -> ()",
       "t.kir:2:2: error: hex data must start with '0x'"},
      {"\"foo.op\"() {v = dense<\n\"0x010203\"> : tensor<2xi8>} : () -> ()",
       "t.kir:2:1: error: hex data holds 3 bytes but type 'tensor<2xi8>' needs 2 elements of 1 "
       "bytes (or one element for a splat)"},
      {"\"foo.op\"() {v = dense<\n\"0x0102\"> : tensor<2xi1>} : () -> ()",
       "t.kir:2:1: error: hex data of i1 elements must hold bytes 0 or 1, byte 1 is 2"},
      // Resources.
      {"\"foo.op\"() {v = dense_resource<b> : tensor<1xi8>} : () -> ()\nresources {\nb = "
       "align(1) \"0x1\"\n}",
       "t.kir:3:14: error: hex data has an odd number of digits"},
      {"\"foo.op\"() {v = dense_resource<b> : tensor<1xi8>} : () -> ()\nresources {\nb = "
       "align(1) \"0x0g\"\n}",
       "t.kir:3:18: error: invalid hex digit 'g' in hex data"},
      {"\"foo.op\"() {v = dense_resource<b> : tensor<1xi8>} : () -> ()\nresources {\nb = "
       "align(1) \"01\"\n}",
       "t.kir:3:15: error: hex data must start with '0x'"},
      {"\"foo.op\"() {v = dense_resource<b> : tensor<1xi8>} : () -> ()\nresources {\nb = "
       "align(\n3) \"0x01\"\n}",
       "t.kir:4:1: error: resource alignment must be a power of two no larger than 2^16, got 3"},
      {"\"foo.op\"() {v = dense_resource<\nb> : tensor<2xi32>} : () -> ()\nresources {\nb = "
       "align(4) \"0x01000000\"\n}",
       "t.kir:2:1: error: resource 'b' holds 4 bytes but type 'tensor<2xi32>' needs 2 elements of "
       "4 bytes"},
      {"\"foo.op\"() {v = dense_resource<b> : tensor<1xi8>} : () -> ()\nresources {\nb = align(1) "
       "\"0x01\"\n\nb = align(1) \"0x02\"\n}",
       "t.kir:5:1: error: redefinition of resource 'b'"},
      // Stray text.
      {"\"foo.op\"() : () -> ()\n)", "t.kir:2:1: error: expected operation name"},
      {"\"foo.op\"() : () -> () /", "t.kir:1:23: error: unexpected character '/'"},
  };
  for (const ErrorCase &c : cases)
    EXPECT_EQ(firstError(c.input), c.error) << "input:\n" << c.input;
}

TEST_F(ParserTest, UnregisteredOperationsNeedPermission) {
  KovaContext strict;
  // The fixture's handler listens to the fixture's context, so the strict one needs its own to
  // catch the error.
  CapturingDiagnosticHandler captured(&strict);
  EXPECT_FALSE(parseSourceString("\"foo.op\"() : () -> ()", &strict, "t.kir"));
  ASSERT_EQ(captured.getDiagnostics().size(), 1u);
  EXPECT_EQ(captured.getDiagnostics()[0].str(),
            "t.kir:1:1: error: unregistered operation 'foo.op'");
}

TEST_F(ParserTest, LineOffsetShiftsLocations) {
  ParserConfig config;
  config.lineOffset = 10;
  EXPECT_FALSE(parseSourceString("\n\"foo.op\"(%x) : (i32) -> ()", &context, "t.kir", config));
  ASSERT_FALSE(diagnostics.getDiagnostics().empty());
  EXPECT_EQ(diagnostics.getDiagnostics()[0].str(),
            "t.kir:12:10: error: use of undeclared SSA value '%x'");
}

TEST_F(ParserTest, GenericModuleRoundTrip) {
  // The text holds much that the first printing normalizes. The attributes {z, a} come out sorted
  // as {a, z}, %a and %b become %arg0 and %arg1, and results are numbered in the order of the
  // text, so %late, used before it is defined, prints as %1 and %inner as %2. The leading comment
  // is dropped and a module is put around the operations.
  const char *text = R"(// comment
%0:2 = "foo.pair"() {z = 1 : i32, a} : () -> (i32, f32)
"foo.use"(%0#1, %0#0) : (f32, i32) -> ()
"foo.region"(%0#0) ({
^bb0(%a: i32, %b: f32):
  "foo.br"(%a)[^bb2, ^bb1] : (i32) -> ()
^bb1:
  "foo.use"(%late) : (i64) -> ()
  %late = "foo.def"() : () -> i64
  "foo.br"()[^bb2] : () -> ()
^bb2:
  "foo.nested"() ({
    %inner = "foo.use2"(%0#0, %a) : (i32, i32) -> i8
  }) : () -> ()
  "foo.ret"() : () -> ()
}, {
}) : (i32) -> ()
)";
  // Operations with regions or successors keep the quoted form here, and the others take the short
  // one. The order of the successors [^bb2, ^bb1] and the empty second region must survive.
  EXPECT_EQ(roundTrip(text), R"(module {
  %0:2 = foo.pair {a, z = 1 : i32} : () -> (i32, f32)
  foo.use %0#1, %0#0 : (f32, i32) -> ()
  "foo.region"(%0#0) ({
  ^bb0(%arg0: i32, %arg1: f32):
    "foo.br"(%arg0)[^bb2, ^bb1] : (i32) -> ()
  ^bb1:
    foo.use %1 : (i64) -> ()
    %1 = foo.def : () -> i64
    "foo.br"()[^bb2] : () -> ()
  ^bb2:
    "foo.nested"() ({
      %2 = foo.use2 %0#0, %arg0 : (i32, i32) -> i8
    }) : () -> ()
    foo.ret : () -> ()
  }, {
  }) : (i32) -> ()
}
)");
}

// Names restart in each operation isolated from above, so inside one a name
// may be that of an outer value: the region's own definition wins, even for a
// use written before it, and an outer value is meant only when the region
// does not define the name.
TEST_F(ParserTest, IsolatedRegionsHideOuterNames) {
  // %1 has an outer definition of type i8 and an inner one of type i1 that comes after the use, so
  // the use cannot be bound when it is read, although a value of that name is already known. %0
  // has no definition in the inner module, so there the outer value is the right one.
  const char *text = R"(%0 = "foo.outer"() : () -> f32
%1 = "foo.outer"() : () -> i8
module {
  "foo.use"(%1, %0) : (i1, f32) -> ()
  %1 = "foo.def"() : () -> i1
}
)";
  OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "t.kir");
  ASSERT_TRUE(module) << diagnostics.str();
  // The text has three operations at the top, so the parser wraps them and this block is the
  // wrapper's body: the two outer definitions, then the written module.
  Block *top = module->getBody();
  Operation &outer0 = top->front();
  Operation &inner = top->back();
  Block &innerBody = inner.getRegion(0).front();
  Operation &use = innerBody.front();
  Operation &def = innerBody.back();
  EXPECT_EQ(use.getOperand(0), def.getResult(0));
  EXPECT_EQ(use.getOperand(1), outer0.getResult(0));

  // Printing names the inner values from %0 again, and that reads back.
  EXPECT_EQ(roundTrip("%0 = \"foo.outer\"() : () -> f32\nmodule {\n  \"foo.use\"(%x) : (i1) -> ()\n"
                      "  %x = \"foo.def\"() : () -> i1\n}\n"),
            R"(module {
  %0 = foo.outer : () -> f32
  module {
    foo.use %0 : (i1) -> ()
    %0 = foo.def : () -> i1
  }
}
)");
}

// Uses of a name in nested isolated regions, all before its definition at
// the top: each region hands its pending uses outwards at its end.
TEST_F(ParserTest, PendingUsesPassOutwardsThroughIsolatedRegions) {
  // The definition of %x comes last, so at the end of each written module the name is still
  // unknown and the use can only be settled further out. The second text below defines %x first,
  // as i32, and uses it as f32 two modules down. It ends in a truncated operation, so the type
  // error has to be given before the parser complains about that later mistake.
  const char *text = R"("foo.use"(%x) : (i32) -> ()
module {
  "foo.use"(%x) : (i32) -> ()
  module {
    "foo.use"(%x) : (i32) -> ()
  }
}
%x = "foo.def"() : () -> i32
)";
  OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "t.kir");
  ASSERT_TRUE(module) << diagnostics.str();
  Block *top = module->getBody();
  Value def = top->back().getResult(0);
  // The second of the three top operations. Its body holds a use and then the innermost module,
  // which is why back() leads one level further in.
  Operation &outerModule = *std::next(top->begin());
  Block &middle = outerModule.getRegion(0).front();
  Block &inner = middle.back().getRegion(0).front();
  EXPECT_EQ(top->front().getOperand(0), def);
  EXPECT_EQ(middle.front().getOperand(0), def);
  EXPECT_EQ(inner.front().getOperand(0), def);

  // A type that disagrees with the outer definition is an error at the use.
  EXPECT_EQ(firstError("%x = \"foo.def\"() : () -> i32\nmodule {\n  module {\n    "
                       "\"foo.use\"(%x) : (f32) -> ()\n  }\n  \"foo.bad\"(\n"),
            "t.kir:4:15: error: use of value '%x' expects different type than prior uses: 'f32' "
            "vs 'i32'");
}

TEST_F(ParserTest, GenericFormOnRequest) {
  OpPrintingFlags generic;
  generic.printGenericOpForm();
  // One operation is written in each form, as the parser takes both. The printed text is a single
  // "builtin.module" operation, which the second parse must return as it is: with a further module
  // around it, the second printing would differ from the first.
  EXPECT_EQ(roundTrip("%0 = foo.a {k = 2 : i8} : () -> i1\n\"foo.b\"(%0) : (i1) -> ()", generic),
            R"("builtin.module"() ({
  %0 = "foo.a"() {k = 2 : i8} : () -> i1
  "foo.b"(%0) : (i1) -> ()
}) : () -> ()
)");
}

TEST_F(ParserTest, OneModuleIsTheResult) {
  // A text that is a single module gives that module, attributes included, without a wrapper. The
  // 1 prints without a type suffix because an integer written without one is an i64.
  OwningOpRef<ModuleOp> module = parseSourceString(
      "module attributes {x = 1} {\n  \"foo.a\"() : () -> ()\n}", &context, "t.kir");
  ASSERT_TRUE(module) << diagnostics.str();
  EXPECT_EQ(printed(module->getOperation()),
            "module attributes {x = 1} {\n  foo.a : () -> ()\n}\n");
  // Two modules, or a module beside another operation, are wrapped.
  OwningOpRef<ModuleOp> two = parseSourceString("module {\n}\nmodule {\n}", &context, "t.kir");
  ASSERT_TRUE(two);
  EXPECT_EQ(printed(two->getOperation()), "module {\n  module {\n  }\n  module {\n  }\n}\n");
}

TEST_F(ParserTest, LocationsPrintOnRequest) {
  OpPrintingFlags debug;
  debug.enableDebugInfo();
  // foo.a has no location of its own and gets the place where it starts, 1:1. foo.b starts at 2:3,
  // but its trailing loc wins. The printed text spells out each location, so the second parse,
  // though its buffer is called printed.kir, still prints t.kir.
  std::string text = "\"foo.a\"() : () -> ()\n  \"foo.b\"() : () -> () loc(\"other.kir\":7:3)\n";
  EXPECT_EQ(roundTrip(text, debug),
            "module {\n  foo.a : () -> () loc(\"t.kir\":1:1)\n  foo.b : () -> "
            "() loc(\"other.kir\":7:3)\n} loc(\"t.kir\":1:1)\n");
}

TEST_F(ParserTest, ResourcesRoundTrip) {
  // blob is used and defined, nodata is used without a definition, and unused is defined without a
  // use. The hex digits are bytes in memory order: 01 00 02 00 fills the two 16-bit elements of
  // tensor<2xi16>.
  const char *text =
      "\"foo.a\"() {v = dense_resource<blob> : tensor<2xi16>, w = "
      "dense_resource<nodata> : tensor<1xi8>} : () -> ()\n"
      "resources {\n  blob = align(8) \"0x01000200\"\n  unused = align(1) \"0x00\"\n}\n";
  OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "t.kir");
  ASSERT_TRUE(module) << diagnostics.str();
  Operation &op = module->getBody()->front();
  auto blob = ruda::dyn_cast<DenseResourceElementsAttr>(op.getAttr("v"));
  ASSERT_TRUE(blob);
  AsmResourceBlob *data = blob.getRawHandle().getBlob();
  ASSERT_TRUE(data);
  // The length is given on both sides because the data holds zero bytes; a string made from the
  // bare literal would end after its first byte.
  EXPECT_EQ(std::string(data->getData().data(), data->getData().size()),
            std::string("\x01\x00\x02\x00", 4));
  // The alignment is checked twice: what the blob claims, which may be more than the 8 asked for,
  // and then the address of the data itself.
  EXPECT_GE(data->getDataAlignment(), 8u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data->getData().data()) % 8, 0u);
  // A key the section does not define is a handle without a blob.
  auto empty = ruda::dyn_cast<DenseResourceElementsAttr>(op.getAttr("w"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty.getRawHandle());
  EXPECT_FALSE(empty.getRawHandle().getBlob());

  std::string once = printed(module->getOperation());
  StringRef key = blob.getRawHandle().getKey();
  // The printed section lists neither unused, which no attribute refers to, nor nodata, which has
  // no bytes to print. The keys come from the handles, so the expected text does not rely on their
  // spelling in the input.
  std::string expected = "module {\n  foo.a {v = dense_resource<" + key.str() +
                         "> : tensor<2xi16>, w = dense_resource<" +
                         empty.getRawHandle().getKey().str() + "> : tensor<1xi8>} : () -> ()\n}\n" +
                         "\nresources {\n  " + key.str() + " = align(8) \"0x01000200\"\n}\n";
  EXPECT_EQ(once, expected);
  // The first module is still alive, so the printed key is read into a context that already holds
  // a resource under it.
  OwningOpRef<ModuleOp> again = parseSourceString(once, &context, "printed.kir");
  ASSERT_TRUE(again) << diagnostics.str();
  auto blob2 = ruda::dyn_cast<DenseResourceElementsAttr>(again->getBody()->front().getAttr("v"));
  ASSERT_TRUE(blob2 && blob2.getRawHandle().getBlob());
  EXPECT_EQ(std::string(blob2.getRawHandle().getBlob()->getData().data(), 4),
            std::string("\x01\x00\x02\x00", 4));
}

TEST_F(ParserTest, DeepNestingIsRefused) {
  // The expected texts do not depend on the exact depth, so more depths can be added here as long
  // as they exceed the limit of 512.
  const int depths[] = {100000};
  for (int depth : depths) {
    // The 16 characters before the first bracket put bracket n in column 16 + n, so the 512th is
    // in column 528.
    std::string attr =
        "\"foo.op\"() {v = " + std::string(depth, '[') + std::string(depth, ']') + "} : () -> ()";
    // The dictionary is the first level, so the 512th '[' is one too many.
    std::string expected =
        "t.kir:1:" + std::to_string(16 + 512) + ": error: nesting too deep (more than 512 levels)";
    EXPECT_EQ(firstError(attr), expected);

    std::string regions;
    for (int i = 0; i < depth; ++i)
      regions += "\"foo.op\"() ({\n";
    EXPECT_EQ(firstError(regions), "t.kir:513:13: error: nesting too deep (more than 512 levels)");

    std::string types = "\"foo.op\"() : () -> " + std::string(depth, '(') + "i32";
    EXPECT_EQ(firstError(types).substr(0, 6), "t.kir:");
    EXPECT_NE(firstError(types).find("nesting too deep"), std::string::npos);
  }
  // Just inside the limit is fine.
  std::string ok =
      "\"foo.op\"() {v = " + std::string(511, '[') + std::string(511, ']') + "} : () -> ()";
  EXPECT_EQ(firstError(ok), "<parsed>");
}

// Arbitrary bytes and mutations of valid text never crash or hang, and a
// failed parse always says why.
TEST_F(ParserTest, MalformedInputFailsCleanly) {
  const std::string seed =
      "%0:2 = \"foo.pair\"() {a = dense<[[1, 2]]> : tensor<1x2xi32>, b = array<i64: 1>} : () -> "
      "(i32, f32)\n\"foo.r\"(%0#0) ({\n^bb0(%x: i32):\n  \"foo.br\"(%x)[^bb1] : (i32) -> ()\n"
      "^bb1:\n  \"foo.t\"() {c = dense<\"0x01\"> : tensor<1xi8>, d = 1.5 : f16} : () -> ()\n}) : "
      "(i32) -> ()\n";
  // The fixed seed makes a run repeatable. The C++ standard lays down the numbers of this engine
  // but not those of the distribution classes, so the plain % keeps the inputs the same on
  // different libraries.
  std::mt19937 random(7);
  const char alphabet[] = "%^@!#\"(){}[]<>,:=-?*x0123456789.abcdefi \n\\";
  for (int i = 0; i < 3000; ++i) {
    std::string text = seed;
    int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // The + 1 allows a position at the end of the text, and keeps the divisor from being zero
      // when a cut has left the text empty.
      size_t pos = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0:
          // The - 1 leaves out the terminating null of the array.
          text.insert(pos, 1, alphabet[random() % (sizeof(alphabet) - 1)]);
          break;
        case 1:
          if (pos < text.size())
            text.erase(pos, 1);
          break;
        default:
          text = text.substr(0, pos);
          break;
      }
    }
    diagnostics.clear();
    OwningOpRef<ModuleOp> module = parseSourceString(text, &context, "t.kir");
    // Some edits leave a valid text, so success is accepted. A failure must have left a diagnostic
    // in this round, which is why the list is cleared before the parse.
    if (!module) {
      EXPECT_FALSE(diagnostics.getDiagnostics().empty()) << text;
    }
  }
}

}  // namespace
