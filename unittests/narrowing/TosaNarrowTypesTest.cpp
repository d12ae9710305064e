// The i64-to-i32 and f64-to-f32 narrowing passes from C++: the type each kind
// of type takes through a narrowed signature; the values a dense or resource
// constant takes in both modes, read back through the reference evaluator,
// and those of a scalar attribute; default-mode narrowing checked
// numerically against the wide function; the module unchanged after a failed
// conversion; and the wide resource blob left as it was.
#include "NarrowingTestSupport.h"
#include "ValidationTestSupport.h"

#include "tosa-transforms/Passes.h"

#include "kova/IR/DenseElementsAttr.h"
#include "kova/Rewrite/PatternMatch.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

/// The reasons of the match failures that rewrites post on this thread.
class MatchFailureNotices : public RewriterBase::Listener {
public:
  // Renders the reason to text at once: the diagnostic is a local that the callback fills in, so
  // only the string outlives the call.
  void notifyMatchFailure(Location loc,
                          ruda::function_ref<void(Diagnostic &)> reasonCallback) override {
    Diagnostic reason(loc, DiagnosticSeverity::Remark);
    reasonCallback(reason);
    reasons.push_back(reason.str());
  }
  // In the order posted. The tests compare the whole vector, so an extra or repeated notice fails
  // them as much as a missing one.
  std::vector<std::string> reasons;
};

// Runs one of the two narrowing passes with chosen options and reads the resulting signature. Both
// `run` overloads return whether the pass manager succeeded, leaving it to each test to decide
// whether failure is expected.
class TosaNarrowTypesTest : public ValidationTest {
protected:
  // Short form for tests that want the function signature narrowed as well and don't look at
  // match-failure reasons: it passes `true` for `boundaries` and no listener.
  bool run(bool floatPass, bool aggressive, ModuleOp module) {
    return run(floatPass, aggressive, true, module);
  }
  /// Runs the pass on every function of `module` on this thread; the
  /// match-failure reasons go to `notices` when given.
  bool run(bool floatPass, bool aggressive, bool boundaries, ModuleOp module,
           MatchFailureNotices *notices = nullptr) {
    PassManager pm(&context);
    // The listener below is registered for the calling thread, so the pass has to run on that
    // thread. With worker threads, reasons could be posted where `notices` doesn't hear them.
    pm.setThreadCount(1);
    pm.addNestedPass<func::FuncOp>(narrowingPass(floatPass, aggressive, boundaries));
    // Push and pop must stay paired around the run. The result is kept in `ok` rather than
    // returned directly, so the listener, which belongs to the caller's stack, is also removed
    // when the pass fails.
    if (notices)
      context.pushThreadRewriteListener(notices);
    bool ok = succeeded(pm.run(module.getOperation()));
    if (notices)
      context.popThreadRewriteListener();
    return ok;
  }
  // Looks only at the first function of the module and gives its type as printed, for example
  // "(tensor<2xi32>) -> tensor<2xi32>".
  static std::string functionType(ModuleOp module) {
    std::string type;
    ruda::raw_string_ostream os(type);
    firstFunction(module).getFunctionType().print(os);
    os.flush();
    return type;
  }
};

// The function just returns its argument, so the signature alone shows what the type converter
// does. Input and result have the same type, and one expected string therefore serves for both
// sides of the arrow.
TEST_F(TosaNarrowTypesTest, TypeOfEachKind) {
  struct Case {
    const char *input;
    const char *integerPass;  // The type after tosa-narrow-i64-to-i32.
    const char *floatPass;    // The type after tosa-narrow-f64-to-f32.
  };
  // Signless, signed and unsigned 64-bit integers all end as signless i32. Shape, dynamic
  // dimensions, encoding and unrankedness carry over; only the element type changes. Each row is
  // also run through the other pass, which must leave the type alone: tensor<2xi64> stays as it is
  // under the float pass.
  const Case cases[] = {
      {"tensor<2xi64>", "tensor<2xi32>", "tensor<2xi64>"},
      {"tensor<2xsi64>", "tensor<2xi32>", "tensor<2xsi64>"},
      {"tensor<2xui64>", "tensor<2xi32>", "tensor<2xui64>"},
      {"tensor<2xi32>", "tensor<2xi32>", "tensor<2xi32>"},
      {"tensor<2xi1>", "tensor<2xi1>", "tensor<2xi1>"},
      {"tensor<2xui8>", "tensor<2xui8>", "tensor<2xui8>"},
      {"tensor<2xf64>", "tensor<2xf64>", "tensor<2xf32>"},
      {"tensor<2xf32>", "tensor<2xf32>", "tensor<2xf32>"},
      {"tensor<2xf16>", "tensor<2xf16>", "tensor<2xf16>"},
      {"tensor<2xbf16>", "tensor<2xbf16>", "tensor<2xbf16>"},
      {"tensor<?x3xi64, \"enc\">", "tensor<?x3xi32, \"enc\">", "tensor<?x3xi64, \"enc\">"},
      {"tensor<?x3xf64, \"enc\">", "tensor<?x3xf64, \"enc\">", "tensor<?x3xf32, \"enc\">"},
      {"tensor<*xi64>", "tensor<*xi32>", "tensor<*xi64>"},
      {"tensor<*xf64>", "tensor<*xf64>", "tensor<*xf32>"},
      // Vectors are neither ranked nor unranked tensors: they stay.
      {"vector<4xi64>", "vector<4xi64>", "vector<4xi64>"},
      {"vector<4xf64>", "vector<4xf64>", "vector<4xf64>"},
  };
  for (const Case &c : cases) {
    for (bool floatPass : {false, true}) {
      std::string text = std::string("func.func @f(%a: ") + c.input + ") -> " + c.input +
                         " {\n  func.return %a : " + c.input + "\n}\n";
      OwningOpRef<ModuleOp> module = parse(text);
      ASSERT_TRUE(module) << c.input;
      // Default mode is enough here: the body holds no constant or attribute whose value could be
      // refused.
      ASSERT_TRUE(run(floatPass, false, *module)) << c.input << diagnostics.str();
      const char *expected = floatPass ? c.floatPass : c.integerPass;
      EXPECT_EQ(functionType(*module), std::string("(") + expected + ") -> " + expected)
          << c.input << (floatPass ? " (float pass)" : " (integer pass)");
    }
  }
}

// Each row is a function that returns one constant, narrowed once per mode. Default mode must
// either keep every value exactly or fail; aggressive mode must succeed and clamp integers or
// round floats.
TEST_F(TosaNarrowTypesTest, DenseValuesInBothModes) {
  const double nan = std::nan("");
  struct Case {
    const char *values;  // The constant's attribute.
    const char *type;    // Its wide tensor type.
    bool floatPass;
    // The narrowed elements in default mode (nullopt: refused), then in
    // aggressive mode.
    std::optional<std::vector<double>> exact;
    // Used for the aggressive run only, and filled in even where default mode refuses.
    std::vector<double> saturated;
  };
  // Integer rows sit on both sides of the 32-bit limits: 2147483647 fits, while 2147483648 is
  // refused by default and clamps to 2147483647. The target is signless i32 even for ui64, so an
  // unsigned value above 2147483647 is refused too, although it would fit in 32 unsigned bits. For
  // floats, 0.1 changes when rounded to f32 and is refused, whereas 1.5 survives. A splat such as
  // dense<7> over three elements must read back as 7, 7, 7, and empty tensors succeed in both
  // modes.
  const Case cases[] = {
      {"dense<[2147483647, -2147483648]>",
       "tensor<2xi64>",
       false,
       std::vector<double>{2147483647, -2147483648.0},
       {2147483647, -2147483648.0}},
      {"dense<2147483648>", "tensor<1xi64>", false, std::nullopt, {2147483647}},
      {"dense<-2147483649>", "tensor<1xi64>", false, std::nullopt, {-2147483648.0}},
      {"dense<2147483647>", "tensor<1xui64>", false, std::vector<double>{2147483647}, {2147483647}},
      {"dense<2147483648>", "tensor<1xui64>", false, std::nullopt, {2147483647}},
      {"dense<18446744073709551615>", "tensor<1xui64>", false, std::nullopt, {2147483647}},
      {"dense<7>", "tensor<3xi64>", false, std::vector<double>{7, 7, 7}, {7, 7, 7}},
      {"dense<[7, 2147483648, -3]>", "tensor<3xi64>", false, std::nullopt, {7, 2147483647, -3}},
      {"dense<[1.5, -0.0]>", "tensor<2xf64>", true, std::vector<double>{1.5, -0.0}, {1.5, -0.0}},
      {"dense<0.1>", "tensor<1xf64>", true, std::nullopt, {double(0.1f)}},
      {"dense<1.0e300>",
       "tensor<1xf64>",
       true,
       std::nullopt,
       {std::numeric_limits<double>::infinity()}},
      {"dense<0x7FF8000000000000>", "tensor<1xf64>", true, std::vector<double>{nan}, {nan}},
      {"dense<>", "tensor<0xi64>", false, std::vector<double>{}, {}},
      {"dense<>", "tensor<0xf64>", true, std::vector<double>{}, {}},
      {"dense<2.5>",
       "tensor<4xf64>",
       true,
       std::vector<double>{2.5, 2.5, 2.5, 2.5},
       {2.5, 2.5, 2.5, 2.5}},
  };
  for (const Case &c : cases) {
    for (bool aggressive : {false, true}) {
      // The function takes no arguments and returns the constant, so evaluating it yields the
      // narrowed elements directly.
      std::string text = std::string("func.func @f() -> ") + c.type +
                         " {\n  %0 = tosa.const {values = " + c.values + " : " + c.type +
                         "} : () -> " + c.type + "\n  func.return %0 : " + c.type + "\n}\n";
      OwningOpRef<ModuleOp> module = parse(text);
      ASSERT_TRUE(module) << c.values;
      std::string name =
          std::string(c.values) + " : " + c.type + (aggressive ? " (aggressive)" : " (default)");
      bool ok = run(c.floatPass, aggressive, *module);
      // A refused constant has to fail the whole pass. There are no narrowed values to read
      // afterwards, so the row ends here for this mode.
      if (!aggressive && !c.exact) {
        EXPECT_FALSE(ok) << name;
        continue;
      }
      ASSERT_TRUE(ok) << name << diagnostics.str();
      // `*c.exact` is reached only in default mode with a value present, because the refused rows
      // have already left the loop body.
      expectOnlyResult(firstFunction(*module), aggressive ? c.saturated : *c.exact, name);
    }
  }
}

// Default-mode narrowing without boundary conversion computes what the wide
// function computes, on values at the ends of the 32-bit range.
TEST_F(TosaNarrowTypesTest, DefaultModeKeepsValues) {
  // Each function is evaluated before and after narrowing with the same arguments, and the results
  // are compared as wide tensors.
  struct Case {
    const char *name;
    bool floatPass;
    // Searched for in the printed module, so it has to match the printer's spelling. It is a
    // fragment of an operation's type that can only appear once the body works on 32-bit elements.
    const char *narrowed;  // A piece of the narrowed body.
    const char *text;
    // One entry per function argument: its shape, then its elements in row-major order.
    std::vector<TensorValue> arguments;
  };
  // In the first case the rows (1, -1, 2147483647), (-2147483648, 5, 0) and (2147483647,
  // -2147483648, 0) are reversed along axis 1 and transposed, giving (2147483647, 0, 0), (-1, 5,
  // -2147483648), (1, -2147483648, 2147483647). In the i64 list, padding by one in front gives
  // (-7, 2147483647, -2147483648, 0, 5); the resource follows at indices 5 and 6, so the slice
  // from 4 of size 2 takes one padded element and one resource element. In the f64 list, the slice
  // from 3 gives (-0.0, 0.25), an argument value and a pad value.
  const Case cases[] = {
      {"i64 data movement",
       false,
       "tensor<1x3xi32>) -> tensor<3x3xi32>",
       R"(
func.func @f(%a: tensor<2x3xi64>) -> tensor<3x3xi64> {
  %c = "tosa.const"() {values = dense<[[2147483647, -2147483648, 0]]> : tensor<1x3xi64>} : () -> tensor<1x3xi64>
  %0 = "tosa.concat"(%a, %c) {axis = 0 : i32} : (tensor<2x3xi64>, tensor<1x3xi64>) -> tensor<3x3xi64>
  %1 = "tosa.reverse"(%0) {axis = 1 : i32} : (tensor<3x3xi64>) -> tensor<3x3xi64>
  %2 = tosa.transpose %1 {perms = array<i32: 1, 0>} : (tensor<3x3xi64>) -> tensor<3x3xi64>
  func.return %2 : tensor<3x3xi64>
})",
       {{{2, 3}, {1, -1, 2147483647, -2147483648.0, 5, 0}}}},
      {"f64 data movement",
       true,
       "tensor<1x2xf32>) -> tensor<3x2xf32>",
       R"(
func.func @f(%a: tensor<2x2xf64>) -> tensor<3x2xf64> {
  %c = "tosa.const"() {values = dense<[[1.5, -0.0]]> : tensor<1x2xf64>} : () -> tensor<1x2xf64>
  %0 = "tosa.concat"(%a, %c) {axis = 0 : i32} : (tensor<2x2xf64>, tensor<1x2xf64>) -> tensor<3x2xf64>
  %1 = "tosa.reverse"(%0) {axis = 0 : i32} : (tensor<3x2xf64>) -> tensor<3x2xf64>
  func.return %1 : tensor<3x2xf64>
})",
       {{{2, 2}, {0.5, -2.25, 1024, 3.0}}}},
      {"i64 typed list with a resource",
       false,
       "(tensor<5xi32>, tensor<2xi32>) -> tensor<7xi32>",
       R"(
func.func @f(%a: tensor<4xi64>, %b: tensor<4xi8>, %h: tensor<4xf16>) -> (tensor<2xi64>, tensor<2x2xi64>, tensor<4xi64>, tensor<4xf32>) {
  %r = "tosa.const"() {values = dense_resource<r> : tensor<2xi64>} : () -> tensor<2xi64>
  %p = tosa.const_shape {values = dense<[1, 0]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %pc = "tosa.const"() {values = dense<-7> : tensor<1xi64>} : () -> tensor<1xi64>
  %0 = tosa.pad %a, %p, %pc : (tensor<4xi64>, !tosa.shape<2>, tensor<1xi64>) -> tensor<5xi64>
  %1 = tosa.concat %0, %r {axis = 0 : i32} : (tensor<5xi64>, tensor<2xi64>) -> tensor<7xi64>
  %2 = tosa.clamp %1 {min_val = -2147483648 : i64, max_val = 100 : i64} : (tensor<7xi64>) -> tensor<7xi64>
  %s = tosa.const_shape {values = dense<[4]> : tensor<1xindex>} : () -> !tosa.shape<1>
  %z = tosa.const_shape {values = dense<[2]> : tensor<1xindex>} : () -> !tosa.shape<1>
  %3 = tosa.slice %2, %s, %z : (tensor<7xi64>, !tosa.shape<1>, !tosa.shape<1>) -> tensor<2xi64>
  %4 = tosa.cast %b : (tensor<4xi8>) -> tensor<4xi64>
  %n = tosa.const_shape {values = dense<[2, 2]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %5 = tosa.reshape %4, %n : (tensor<4xi64>, !tosa.shape<2>) -> tensor<2x2xi64>
  %6 = tosa.cast %h : (tensor<4xf16>) -> tensor<4xi64>
  %7 = tosa.identity %6 : (tensor<4xi64>) -> tensor<4xi64>
  %8 = tosa.cast %a : (tensor<4xi64>) -> tensor<4xf32>
  func.return %3, %5, %7, %8 : tensor<2xi64>, tensor<2x2xi64>, tensor<4xi64>, tensor<4xf32>
}
resources {
  r = align(8) "0xFFFFFF7F0000000000000080FFFFFFFF"
})",
       {{{4}, {2147483647, -2147483648.0, 0, 5}},
        {{4}, {-128, 127, 0, 1}},
        {{4}, {65504, -65504, 2.5, -0.5}}}},
      {"f64 typed list with a resource",
       true,
       "(tensor<4xf32>, !tosa.shape<2>, tensor<1xf32>) -> tensor<6xf32>",
       R"(
func.func @f(%a: tensor<4xf64>, %h: tensor<4xf16>) -> (tensor<4xf64>, tensor<2x2xf64>, tensor<4xi32>, tensor<4xf64>) {
  %r = "tosa.const"() {values = dense_resource<r> : tensor<2xf64>} : () -> tensor<2xf64>
  %p = tosa.const_shape {values = dense<[0, 2]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %pc = "tosa.const"() {values = dense<0.25> : tensor<1xf64>} : () -> tensor<1xf64>
  %0 = tosa.pad %a, %p, %pc : (tensor<4xf64>, !tosa.shape<2>, tensor<1xf64>) -> tensor<6xf64>
  %s = tosa.const_shape {values = dense<[3]> : tensor<1xindex>} : () -> !tosa.shape<1>
  %z = tosa.const_shape {values = dense<[2]> : tensor<1xindex>} : () -> !tosa.shape<1>
  %1 = tosa.slice %0, %s, %z : (tensor<6xf64>, !tosa.shape<1>, !tosa.shape<1>) -> tensor<2xf64>
  %2 = tosa.concat %1, %r {axis = 0 : i32} : (tensor<2xf64>, tensor<2xf64>) -> tensor<4xf64>
  %n = tosa.const_shape {values = dense<[2, 2]> : tensor<2xindex>} : () -> !tosa.shape<2>
  %3 = tosa.reshape %a, %n : (tensor<4xf64>, !tosa.shape<2>) -> tensor<2x2xf64>
  %4 = tosa.cast %a : (tensor<4xf64>) -> tensor<4xi32>
  %5 = tosa.cast %h : (tensor<4xf16>) -> tensor<4xf64>
  %6 = tosa.identity %5 : (tensor<4xf64>) -> tensor<4xf64>
  func.return %2, %3, %4, %6 : tensor<4xf64>, tensor<2x2xf64>, tensor<4xi32>, tensor<4xf64>
}
resources {
  r = align(8) "0x000000000000F83F0000000000000080"
})",
       {{{4}, {3.5, -2.5, 1.0e9, -0.0}}, {{4}, {65504, -0.0, 0.5, -3.0}}}},
  };
  for (const Case &c : cases) {
    // Parsed twice because the pass rewrites its module in place; `before` stays wide as the
    // reference.
    OwningOpRef<ModuleOp> before = parse(c.text), after = parse(c.text);
    ASSERT_TRUE(before && after) << c.name;
    // Builds the passes with their default options instead of going through `run`, whose short
    // form narrows the signature. Here the signature must stay wide so that both versions accept
    // the same arguments and return comparable types.
    PassManager pm(&context);
    if (c.floatPass)
      pm.addNestedPass<func::FuncOp>(createTosaNarrowF64ToF32Pass());
    else
      pm.addNestedPass<func::FuncOp>(createTosaNarrowI64ToI32Pass());
    ASSERT_TRUE(succeeded(pm.run(after->getOperation()))) << c.name << diagnostics.str();
    // The body was narrowed, with casts at the wide boundaries.
    std::string text;
    ruda::raw_string_ostream os(text);
    after->getOperation()->print(os);
    os.flush();
    // Without this check a pass that did nothing would satisfy the comparison below, since both
    // functions would then be identical.
    EXPECT_NE(text.find(c.narrowed), std::string::npos) << text;
    std::string error;
    auto expected = evaluate(firstFunction(*before), c.arguments, error);
    ASSERT_TRUE(succeeded(expected)) << c.name << ": before: " << error;
    auto actual = evaluate(firstFunction(*after), c.arguments, error);
    ASSERT_TRUE(succeeded(actual)) << c.name << ": after: " << error;
    // Checked fatally before the loop, which indexes both result lists with the same `r`.
    ASSERT_EQ(expected->size(), actual->size()) << c.name;
    for (size_t r = 0; r < expected->size(); ++r)
      EXPECT_EQ((*expected)[r], (*actual)[r]) << c.name << ": expected " << toString((*expected)[r])
                                              << ", got " << toString((*actual)[r]);
  }
}

/// The resources-section text of 64-bit little-endian words.
std::string hexOfWords(const std::vector<uint64_t> &words) {
  // Writes the low byte of each word first whatever the host's byte order, and each byte as two
  // upper-case digits. The word 7 becomes 0700000000000000; an empty list gives just "0x", which
  // is the blob of a zero-element tensor.
  static const char digits[] = "0123456789ABCDEF";
  std::string hex = "0x";
  for (uint64_t word : words)
    for (int byte = 0; byte < 8; ++byte) {
      // Shifting by 8 * byte brings byte 0, the least significant, out first.
      unsigned value = unsigned(word >> (8 * byte)) & 0xFF;
      // Within a byte the high digit comes first, so 0x7F is written "7F" even though the bytes
      // themselves run from low to high.
      hex += digits[value >> 4];
      hex += digits[value & 0xF];
    }
  return hex;
}

// Copies the bit pattern instead of converting the number, so the sign of -0.0 and the bits of a
// NaN survive. bitsOf(1.5) is 0x3FF8000000000000, whereas a cast to uint64_t would give 1.
uint64_t bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The values a resource constant takes in both modes, read back from the
// narrowed blob through the reference evaluator.
TEST_F(TosaNarrowTypesTest, ResourceValuesInBothModes) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *type;  // The constant's wide tensor type.
    // The raw 64-bit pattern of each element, also for floats, so that the blob's bytes are fixed
    // by the test and not by a number parser. Its length is the element count of `type`.
    std::vector<uint64_t> words;
    bool floatPass;
    // The narrowed elements in default mode (nullopt: refused), then in
    // aggressive mode.
    std::optional<std::vector<double>> exact;
    std::vector<double> saturated;
  };
  // The same bits can mean different things by type: ~0 is -1 in i64 and narrows exactly, but in
  // ui64 it is the largest value and is refused or clamped to 2147483647. For floats, the largest
  // finite f32 value passes unchanged, while 1.0e300 overflows to infinity when aggressive. The
  // NaN row differs from the dense table above, where default mode accepts the same kind of value.
  const Case cases[] = {
      {"tensor<2xi64>",
       {uint64_t(int64_t(2147483647)), uint64_t(int64_t(-2147483648))},
       false,
       std::vector<double>{2147483647, -2147483648.0},
       {2147483647, -2147483648.0}},
      {"tensor<1xi64>", {uint64_t(2147483648)}, false, std::nullopt, {2147483647}},
      {"tensor<1xi64>", {uint64_t(int64_t(-2147483649))}, false, std::nullopt, {-2147483648.0}},
      {"tensor<2xi64>",
       {uint64_t(INT64_MAX), uint64_t(INT64_MIN)},
       false,
       std::nullopt,
       {2147483647, -2147483648.0}},
      // All ones in a signless or signed type is -1.
      {"tensor<1xi64>", {~uint64_t(0)}, false, std::vector<double>{-1}, {-1}},
      {"tensor<1xsi64>", {~uint64_t(0)}, false, std::vector<double>{-1}, {-1}},
      {"tensor<1xsi64>", {uint64_t(int64_t(-2147483649))}, false, std::nullopt, {-2147483648.0}},
      // Unsigned values are read as unsigned.
      {"tensor<1xui64>",
       {uint64_t(2147483647)},
       false,
       std::vector<double>{2147483647},
       {2147483647}},
      {"tensor<1xui64>", {uint64_t(2147483648)}, false, std::nullopt, {2147483647}},
      {"tensor<1xui64>", {~uint64_t(0)}, false, std::nullopt, {2147483647}},
      // One value out of range refuses the whole constant, or saturates alone.
      {"tensor<3xi64>",
       {7, uint64_t(2147483648), uint64_t(int64_t(-3))},
       false,
       std::nullopt,
       {7, 2147483647, -3}},
      {"tensor<0xi64>", {}, false, std::vector<double>{}, {}},
      {"tensor<2xf64>",
       {bitsOf(1.5), bitsOf(-0.0)},
       true,
       std::vector<double>{1.5, -0.0},
       {1.5, -0.0}},
      {"tensor<1xf64>", {bitsOf(0.1)}, true, std::nullopt, {double(0.1f)}},
      {"tensor<1xf64>", {bitsOf(1.0e300)}, true, std::nullopt, {inf}},
      {"tensor<1xf64>", {bitsOf(-1.0e300)}, true, std::nullopt, {-inf}},
      // A NaN never equals itself after the round trip: refused, and kept a
      // NaN when aggressive. The infinities are exact.
      {"tensor<1xf64>", {bitsOf(nan)}, true, std::nullopt, {nan}},
      {"tensor<2xf64>",
       {bitsOf(inf), bitsOf(-inf)},
       true,
       std::vector<double>{inf, -inf},
       {inf, -inf}},
      {"tensor<1xf64>",
       {bitsOf(double(std::numeric_limits<float>::max()))},
       true,
       std::vector<double>{double(std::numeric_limits<float>::max())},
       {double(std::numeric_limits<float>::max())}},
      {"tensor<0xf64>", {}, true, std::vector<double>{}, {}},
  };
  for (const Case &c : cases) {
    for (bool aggressive : {false, true}) {
      // The constant refers to the blob by the key `r`, and the resources section after the
      // function supplies its bytes, aligned for 64-bit elements.
      std::string text = std::string("func.func @f() -> ") + c.type +
                         " {\n  %0 = tosa.const {values = dense_resource<r> : " + c.type +
                         "} : () -> " + c.type + "\n  func.return %0 : " + c.type +
                         "\n}\nresources {\n  r = align(8) \"" + hexOfWords(c.words) + "\"\n}\n";
      OwningOpRef<ModuleOp> module = parse(text);
      ASSERT_TRUE(module) << text;
      std::string name = std::string(c.type) + " " + hexOfWords(c.words) +
                         (aggressive ? " (aggressive)" : " (default)");
      // A new listener for each run, so that reasons from an earlier row or mode can't leak into
      // this one.
      MatchFailureNotices notices;
      bool ok = run(c.floatPass, aggressive, true, *module, &notices);
      if (!aggressive && !c.exact) {
        EXPECT_FALSE(ok) << name;
        // Exactly one reason is expected per refused constant, however many of its elements are
        // out of range: the row with INT64_MAX and INT64_MIN still posts a single message.
        EXPECT_EQ(notices.reasons,
                  std::vector<std::string>{
                      "Failed to convert dense resource elements attribute without precision "
                      "loss; enable aggressive rewrite to override."})
            << name;
        continue;
      }
      ASSERT_TRUE(ok) << name << diagnostics.str();
      // Aggressive mode overrides the loss silently, and an exact conversion has nothing to
      // report.
      EXPECT_TRUE(notices.reasons.empty()) << name;
      // Still a resource constant, of the narrow type, 4 bytes per value.
      ConstOp constant;
      // The walk keeps the last constant it meets, which is enough as the function holds one. If
      // none were left, `constant` would stay null and the next check would stop the test.
      module->getOperation()->walk([&](ConstOp op) { constant = op; });
      ASSERT_TRUE(constant) << name;
      auto resource = ruda::dyn_cast<DenseResourceElementsAttr>(Attribute(constant.getValues()));
      // The cast gives null if the values came back as an ordinary dense attribute, which would
      // read back with the same numbers and so go unnoticed by the evaluation below.
      ASSERT_TRUE(resource) << name << ": " << printed(module->getOperation());
      // Signless for si64 and ui64 sources too, matching the type conversion of the tensor itself.
      EXPECT_EQ(resource.getElementType(),
                c.floatPass ? Type(Float32Type::get(&context))
                            : Type(IntegerType::get(&context, 32, IntegerType::Signless)))
          << name;
      // Required even for an empty tensor, whose blob must exist and hold zero bytes.
      ASSERT_TRUE(resource.getRawHandle().getBlob()) << name;
      // Two 64-bit words, 16 bytes, must become 8 bytes. A blob that kept its wide size would fail
      // here.
      EXPECT_EQ(resource.getRawHandle().getBlob()->getData().size(), 4 * c.words.size()) << name;

      expectOnlyResult(firstFunction(*module), aggressive ? c.saturated : *c.exact, name);
    }
  }
}

// The scalar rule on attributes of rebuilt operations: a discardable
// attribute of a tosa.identity, rebuilt by its typed pattern in default mode
// and by the generic rebuild in aggressive mode.
TEST_F(TosaNarrowTypesTest, ScalarValuesInBothModes) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *attr;
    bool floatPass;
    // Rows with this flag leave `exact` empty and `saturated` at 0; neither is read for them, so
    // the empty `exact` does not mean refused.
    bool unchanged;  // Nothing to narrow: the attribute stays as it is.
    // The narrowed value in default mode (nullopt: refused), then in
    // aggressive mode.
    std::optional<double> exact;
    double saturated;
  };
  // The integer rows follow the same limits as the tensor constants, with signed and unsigned
  // types side by side. In the float rows 1.0e-300 is too small for f32, so it is refused by
  // default and becomes 0.0 when aggressive, and 3.4028234663852886e38 is the largest finite f32
  // value and passes exactly. The unchanged rows pair a pass with an attribute it has no business
  // with: an already narrow type, or a 64-bit type that belongs to the other pass.
  const Case cases[] = {
      {"2147483647 : i64", false, false, 2147483647, 2147483647},
      {"-2147483648 : i64", false, false, -2147483648.0, -2147483648.0},
      {"2147483648 : i64", false, false, std::nullopt, 2147483647},
      {"-2147483649 : i64", false, false, std::nullopt, -2147483648.0},
      {"9223372036854775807 : i64", false, false, std::nullopt, 2147483647},
      {"-1 : i64", false, false, -1, -1},
      {"2147483647 : si64", false, false, 2147483647, 2147483647},
      {"-2147483649 : si64", false, false, std::nullopt, -2147483648.0},
      {"2147483647 : ui64", false, false, 2147483647, 2147483647},
      {"2147483648 : ui64", false, false, std::nullopt, 2147483647},
      {"18446744073709551615 : ui64", false, false, std::nullopt, 2147483647},
      {"-5 : i32", false, true, {}, 0},
      {"7 : i16", false, true, {}, 0},
      {"0.1 : f64", false, true, {}, 0},
      {"1.5 : f64", true, false, 1.5, 1.5},
      {"-0.0 : f64", true, false, -0.0, -0.0},
      {"0.1 : f64", true, false, std::nullopt, double(0.1f)},
      {"1.0e300 : f64", true, false, std::nullopt, inf},
      {"-1.0e300 : f64", true, false, std::nullopt, -inf},
      {"1.0e-300 : f64", true, false, std::nullopt, 0.0},
      {"3.4028234663852886e38 : f64", true, false, 3.4028234663852886e38, 3.4028234663852886e38},
      {"0x7FF0000000000000 : f64", true, false, inf, inf},
      // A quiet NaN converts without loss.
      {"0x7FF8000000000000 : f64", true, false, nan, nan},
      {"0.1 : f32", true, true, {}, 0},
      {"1.5 : f16", true, true, {}, 0},
      {"2147483648 : i64", true, true, {}, 0},
  };
  for (const Case &c : cases) {
    for (bool aggressive : {false, true}) {
      // The tensor type is the one the chosen pass narrows, which forces the identity to be
      // rebuilt. On an operation that needs no rebuilding the attribute would not be looked at.
      const char *type = c.floatPass ? "tensor<4xf64>" : "tensor<4xi64>";
      std::string text = std::string("func.func @f(%a: ") + type + ") -> " + type +
                         " {\n  %0 = tosa.identity %a {k = " + c.attr + "} : (" + type + ") -> " +
                         type + "\n  func.return %0 : " + type + "\n}\n";
      OwningOpRef<ModuleOp> module = parse(text);
      ASSERT_TRUE(module) << text;
      std::string name = std::string(c.attr) + (c.floatPass ? " (float pass" : " (integer pass") +
                         (aggressive ? ", aggressive)" : ", default)");
      MatchFailureNotices notices;
      bool ok = run(c.floatPass, aggressive, true, *module, &notices);
      // `unchanged` has to be tested as well, because those rows also have an empty `exact` yet
      // must succeed in default mode.
      if (!aggressive && !c.unchanged && !c.exact) {
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(notices.reasons,
                  std::vector<std::string>{"Scalar attribute narrowing would lose precision; "
                                           "enable aggressive rewrite to override."})
            << name;
        continue;
      }
      ASSERT_TRUE(ok) << name << diagnostics.str();
      EXPECT_TRUE(notices.reasons.empty()) << name;
      IdentityOp identity;
      module->getOperation()->walk([&](IdentityOp op) { identity = op; });
      ASSERT_TRUE(identity) << name;
      // Shows that the operation really was rebuilt, also in the unchanged rows, where an
      // untouched attribute alone would prove nothing.
      EXPECT_EQ(print(TypeAttr::get(identity.getOutput().getType())),
                c.floatPass ? "tensor<4xf32>" : "tensor<4xi32>")
          << name;
      Attribute attr = identity->getAttr("k");
      if (c.unchanged) {
        // Parses and prints the expected text as well, so that both sides have the printer's
        // spelling of the number and type.
        EXPECT_EQ(print(attr), print(parseAttribute(c.attr, &context))) << name;
        continue;
      }
      // Only rows that were accepted get here, so in default mode `exact` holds a value.
      double expected = aggressive ? c.saturated : *c.exact;
      if (c.floatPass) {
        // Tolerates a null attribute: if the rebuild dropped `k`, the assertion below reports it
        // instead of the cast crashing.
        auto floatAttr = ruda::dyn_cast_if_present<FloatAttr>(attr);
        ASSERT_TRUE(floatAttr) << name << ": " << print(attr);
        EXPECT_TRUE(floatAttr.getType().isF32()) << name << ": " << print(attr);
        // Plain equality would reject the NaN row, as a NaN differs from itself. Widening f32 to
        // double loses nothing, so the comparison sees the stored value: 0.1 narrowed reads back
        // as double(0.1f), not 0.1.
        EXPECT_TRUE(sameValue(floatAttr.getValue().convertToDouble(), expected))
            << name << ": expected " << expected << ", got " << print(attr);
      } else {
        auto intAttr = ruda::dyn_cast_if_present<IntegerAttr>(attr);
        ASSERT_TRUE(intAttr) << name << ": " << print(attr);
        // The attribute's type must be signless i32 even when the source was si64 or ui64.
        EXPECT_EQ(intAttr.getType(), Type(IntegerType::get(&context, 32, IntegerType::Signless)))
            << name << ": " << print(attr);
        // Every 32-bit integer is exact in a double, so comparing as doubles hides no difference.
        EXPECT_EQ(double(intAttr.getInt()), expected) << name << ": " << print(attr);
      }
    }
  }
}

// An operation whose types are all narrow is legal: it is not rebuilt, and
// its 64-bit attribute stays, in both modes.
TEST_F(TosaNarrowTypesTest, NarrowOperationKeepsWideAttribute) {
  // Both attribute values, 0.1 and 2147483648, are ones the scalar rule refuses by default and
  // alters when aggressive. If the operation were rebuilt, the run would fail in one mode and the
  // printed text would change in the other.
  for (bool floatPass : {false, true})
    for (bool aggressive : {false, true}) {
      const char *text = floatPass ? R"(
func.func @f(%a: tensor<4xf32>) -> tensor<4xf32> {
  %0 = tosa.identity %a {k = 0.1 : f64} : (tensor<4xf32>) -> tensor<4xf32>
  func.return %0 : tensor<4xf32>
})"
                                   : R"(
func.func @f(%a: tensor<4xi32>) -> tensor<4xi32> {
  %0 = tosa.identity %a {k = 2147483648 : i64} : (tensor<4xi32>) -> tensor<4xi32>
  func.return %0 : tensor<4xi32>
})";
      OwningOpRef<ModuleOp> module = parse(text);
      ASSERT_TRUE(module);
      // Taken from the parsed module and not from the source text, so that formatting differences
      // between the two don't matter.
      std::string before = printed(module->getOperation());
      ASSERT_TRUE(run(floatPass, aggressive, true, *module)) << diagnostics.str();
      EXPECT_EQ(printed(module->getOperation()), before);
    }
}

// A failed conversion is undone: the module prints as before, whatever the
// pass had already narrowed (constants, a resource, a signature, regions
// moved into a rebuilt operation), and the wide blob keeps its bytes.
TEST_F(TosaNarrowTypesTest, FunctionUnchangedAfterFailure) {
  struct Case {
    const char *name;
    // `boundaries` says whether the signature is narrowed too, which gives the rollback a changed
    // function type and changed block arguments to undo.
    bool floatPass, aggressive, boundaries;
    const char *text;
  };
  // The constants and the reverse come before the additions and can be narrowed, as their values
  // fit in 32 bits. Default mode then fails on tosa.add, with earlier work to undo, including a
  // resource constant.
  const char *addAfterConstants = R"(
func.func @f(%a: tensor<3xi64>) -> tensor<3xi64> {
  %0 = "tosa.const"() {values = dense<[1, 2, 3]> : tensor<3xi64>} : () -> tensor<3xi64>
  %1 = "tosa.const"() {values = dense_resource<r> : tensor<3xi64>} : () -> tensor<3xi64>
  %2 = tosa.reverse %0 {axis = 0 : i32} : (tensor<3xi64>) -> tensor<3xi64>
  %3 = tosa.add %2, %1 : (tensor<3xi64>, tensor<3xi64>) -> tensor<3xi64>
  %4 = tosa.add %3, %a : (tensor<3xi64>, tensor<3xi64>) -> tensor<3xi64>
  func.return %4 : tensor<3xi64>
}
resources {
  r = align(8) "0x0100000000000000FFFFFFFFFFFFFFFFFFFFFF7F00000000"
})";
  // The arith.constant makes both passes fail in both modes, although its own tensor<2xi32> is not
  // wide. The function carries an i64 and an f64 identity, so whichever pass runs has something to
  // narrow before the failure.
  const char *arithAfterIdentity = R"(
func.func @f(%a: tensor<3xi64>, %b: tensor<3xf64>) -> (tensor<3xi64>, tensor<3xf64>, tensor<2xi32>) {
  %0 = tosa.identity %a : (tensor<3xi64>) -> tensor<3xi64>
  %1 = tosa.identity %b : (tensor<3xf64>) -> tensor<3xf64>
  %2 = arith.constant {value = dense<[1, 2]> : tensor<2xi32>} : () -> tensor<2xi32>
  func.return %0, %1, %2 : tensor<3xi64>, tensor<3xf64>, tensor<2xi32>
})";
  // Aggressive mode does not lift every refusal: the arith.constant rows and the acc_type = i64
  // attribute must fail with it too. The cond_if row puts the failing addition in a nested region,
  // so undoing it includes moving that region back into the original operation.
  const Case cases[] = {
      {"add in default mode", false, false, false, addAfterConstants},
      {"add in default mode, narrowed signature", false, false, true, addAfterConstants},
      {"f64 add in default mode, narrowed signature", true, false, true, R"(
func.func @f(%a: tensor<2xf64>) -> tensor<2xf64> {
  %0 = "tosa.const"() {values = dense<[1.5, 2.5]> : tensor<2xf64>} : () -> tensor<2xf64>
  %1 = tosa.add %0, %a : (tensor<2xf64>, tensor<2xf64>) -> tensor<2xf64>
  func.return %1 : tensor<2xf64>
})"},
      {"add inside the region of a rebuilt cond_if", false, false, true, R"(
func.func @f(%c: tensor<i1>, %a: tensor<4xi64>) -> tensor<4xi64> {
  %r = "tosa.cond_if"(%c, %a) ({
  ^bb0(%x: tensor<4xi64>):
    %0 = tosa.identity %x : (tensor<4xi64>) -> tensor<4xi64>
    %1 = tosa.add %0, %x : (tensor<4xi64>, tensor<4xi64>) -> tensor<4xi64>
    "tosa.yield"(%1) : (tensor<4xi64>) -> ()
  }, {
  ^bb0(%y: tensor<4xi64>):
    "tosa.yield"(%y) : (tensor<4xi64>) -> ()
  }) : (tensor<i1>, tensor<4xi64>) -> tensor<4xi64>
  func.return %r : tensor<4xi64>
})"},
      {"arith.constant, integer pass, default mode", false, false, true, arithAfterIdentity},
      {"arith.constant, integer pass, aggressive", false, true, true, arithAfterIdentity},
      {"arith.constant, float pass, default mode", true, false, true, arithAfterIdentity},
      {"arith.constant, float pass, aggressive", true, true, true, arithAfterIdentity},
      {"type attribute, aggressive", false, true, true, R"(
func.func @f(%a: tensor<1x4x4x1xi64>, %z: tensor<1xi64>) -> tensor<1x4x4x1xi64> {
  %0 = tosa.identity %a : (tensor<1x4x4x1xi64>) -> tensor<1x4x4x1xi64>
  %1 = tosa.avg_pool2d %0, %z, %z {acc_type = i64, kernel = array<i64: 1, 1>, pad = array<i64: 0, 0, 0, 0>, stride = array<i64: 1, 1>} : (tensor<1x4x4x1xi64>, tensor<1xi64>, tensor<1xi64>) -> tensor<1x4x4x1xi64>
  func.return %1 : tensor<1x4x4x1xi64>
})"},
  };
  for (const Case &c : cases) {
    OwningOpRef<ModuleOp> module = parse(c.text);
    ASSERT_TRUE(module) << c.name;
    std::string before = printed(module->getOperation());
    // Each wide blob's address with a copy of its bytes, taken before the pass runs. The list is
    // empty for rows without a resource constant, and the last loop then checks nothing.
    std::vector<std::pair<const AsmResourceBlob *, std::string>> blobs;
    module->getOperation()->walk([&](ConstOp op) {
      if (auto resource = ruda::dyn_cast<DenseResourceElementsAttr>(Attribute(op.getValues()))) {
        ArrayRef<char> data = resource.getRawHandle().getBlob()->getData();
        // The string owns its bytes; keeping only the array reference would compare the blob with
        // itself later.
        blobs.push_back({resource.getRawHandle().getBlob(), std::string(data.begin(), data.end())});
      }
    });
    // Not fatal, so that the module is still compared when the pass unexpectedly succeeds, which
    // shows what it changed.
    EXPECT_FALSE(run(c.floatPass, c.aggressive, c.boundaries, *module)) << c.name;
    EXPECT_EQ(printed(module->getOperation()), before) << c.name;
    for (const auto &[blob, bytes] : blobs) {
      // Reads through the address saved earlier and not through the module, so a write into the
      // wide buffer is caught wherever the attributes now point.
      ArrayRef<char> data = blob->getData();
      EXPECT_EQ(std::string(data.begin(), data.end()), bytes) << c.name;
    }
  }
}

/// The bytes of `blob`.
std::string bytesOf(const AsmResourceBlob *blob) {
  // `blob` must not be null. Building the string from a range keeps zero bytes, which these
  // little-endian values are full of.
  ArrayRef<char> data = blob->getData();
  return std::string(data.begin(), data.end());
}

// A resource used by a narrowed function and by one the pass does not touch:
// the wide blob keeps its entry and bytes and is printed beside the narrowed
// one. Once nothing refers to it, the printer leaves it out, but the context
// still holds it unchanged.
TEST_F(TosaNarrowTypesTest, OldResourceBlobUnchanged) {
  OwningOpRef<ModuleOp> module = parse(R"(
func.func @narrowed() -> tensor<3xi64> {
  %0 = "tosa.const"() {values = dense_resource<wide> : tensor<3xi64>} : () -> tensor<3xi64>
  func.return %0 : tensor<3xi64>
}
func.func @kept() -> tensor<3xi64> {
  %0 = "tosa.const"() {values = dense_resource<wide> : tensor<3xi64>} : () -> tensor<3xi64>
  func.return %0 : tensor<3xi64>
}
resources {
  wide = align(8) "0x0100000000000000FFFFFFFFFFFFFFFFFFFFFF7F00000000"
})");
  ASSERT_TRUE(module);
  std::vector<func::FuncOp> functions;
  // Functions are collected in module order: index 0 is `narrowed`, index 1 is `kept`.
  module->getOperation()->walk([&](func::FuncOp op) { functions.push_back(op); });
  ASSERT_EQ(functions.size(), 2u);
  // Gives the resource attribute of the function's constant, or null if there is no constant or
  // its values are of another kind. Callers assert on the result before using its blob.
  auto valuesOf = [](func::FuncOp function) {
    DenseResourceElementsAttr attr;
    function->walk([&](ConstOp op) {
      attr = ruda::dyn_cast<DenseResourceElementsAttr>(Attribute(op.getValues()));
    });
    return attr;
  };
  // Taken from the function that the first run leaves alone, so it stays the reference for the
  // wide resource.
  DenseResourceElementsAttr wide = valuesOf(functions[1]);
  ASSERT_TRUE(wide && wide.getRawHandle().getBlob());
  // Read from the handle instead of being assumed equal to the name in the text, and copied to a
  // string for the searches and the lookup further down.
  std::string key = wide.getRawHandle().getKey().str();
  const AsmResourceBlob *wideBlob = wide.getRawHandle().getBlob();
  // A copy, so that it can be compared with the live blob after each run.
  const std::string wideBytes = bytesOf(wideBlob);
  const size_t wideAlignment = wideBlob->getDataAlignment();

  // Narrow the first function only.
  PassManager pm(&context, "func.func");
  // The manager is anchored on func.func and not on the module, which lets it run on a single
  // function now and be reused for the second one later.
  pm.addPass(createTosaNarrowI64ToI32Pass());
  ASSERT_TRUE(succeeded(pm.run(functions[0].getOperation()))) << diagnostics.str();

  DenseResourceElementsAttr narrowed = valuesOf(functions[0]);
  ASSERT_TRUE(narrowed && narrowed.getRawHandle().getBlob());
  // The narrowed constant needs a handle of its own. Sharing the wide one would change what `kept`
  // refers to.
  EXPECT_NE(narrowed.getRawHandle(), wide.getRawHandle());
  EXPECT_EQ(valuesOf(functions[1]), wide);
  // The same blob object, not just equal contents: the entry must not have been given a
  // replacement.
  EXPECT_EQ(wide.getRawHandle().getBlob(), wideBlob);
  EXPECT_EQ(bytesOf(wideBlob), wideBytes);
  EXPECT_EQ(wideBlob->getDataAlignment(), wideAlignment);
  // Compared byte for byte: three 4-byte integers, 12 bytes in place of the 24 of the wide blob.
  const int32_t narrowValues[] = {1, -1, 2147483647};
  EXPECT_EQ(bytesOf(narrowed.getRawHandle().getBlob()),
            std::string(reinterpret_cast<const char *>(narrowValues), sizeof narrowValues));

  std::string text = printed(module->getOperation());
  std::string narrowedKey = narrowed.getRawHandle().getKey().str();
  // While `kept` still uses it, the wide resource must be printed with its original alignment and
  // all of its bytes.
  EXPECT_NE(text.find(key + " = align(8) \"0x0100000000000000FFFFFFFFFFFFFFFFFFFFFF7F00000000\""),
            std::string::npos)
      << text;
  // Alignment falls from 8 to 4 with the element size. The bytes are the three values low byte
  // first: 1 is 01000000, -1 is FFFFFFFF and 2147483647 is FFFFFF7F.
  EXPECT_NE(text.find(narrowedKey + " = align(4) \"0x01000000FFFFFFFFFFFFFF7F\""),
            std::string::npos)
      << text;

  // Now narrow the other function too: the old blob is no longer printed,
  // and the manager still holds it as it was.
  ASSERT_TRUE(succeeded(pm.run(functions[1].getOperation()))) << diagnostics.str();
  text = printed(module->getOperation());
  // The " = " limits the search to the definition of this key, so a narrowed key that merely
  // begins with the same characters doesn't match.
  EXPECT_EQ(text.find(key + " = "), std::string::npos) << text;
  // The printed text no longer shows the entry, so it is looked up by key in the context's blob
  // manager.
  DialectResourceBlobManager::BlobEntry *entry =
      DenseResourceElementsHandle::getManagerInterface(&context).getBlobManager().lookup(key);
  ASSERT_TRUE(entry && entry->getBlob());
  // The address saved before the first run must still be the entry's blob after both runs.
  EXPECT_EQ(entry->getBlob(), wideBlob);
  EXPECT_EQ(bytesOf(entry->getBlob()), wideBytes);
}

}  // namespace
