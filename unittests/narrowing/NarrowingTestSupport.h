// Helpers shared by the narrowing and conversion pass tests: the printed form
// of an operation, the first function of a module, the narrowing pass of
// either kind, and a function's single result read back through the
// reference evaluator and compared value by value.
#ifndef KOVA_UNITTESTS_NARROWING_NARROWINGTESTSUPPORT_H
#define KOVA_UNITTESTS_NARROWING_NARROWINGTESTSUPPORT_H

#include "ReferenceEvaluator.h"

#include "tosa-transforms/Passes.h"

#include "kova/Dialect/Func/FuncOps.h"
#include "kova/IR/BuiltinOps.h"

#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace kova::testing {

inline std::string printed(Operation *op) {
  std::string text;
  ruda::raw_string_ostream os(text);
  op->print(os);
  os.flush();
  return text;
}

inline func::FuncOp firstFunction(ModuleOp module) {
  func::FuncOp f;
  module.getOperation()->walk([&](func::FuncOp op) {
    if (!f)
      f = op;
  });
  return f;
}

/// "tosa-narrow-f64-to-f32" when `floatPass`, else "tosa-narrow-i64-to-i32".
inline std::unique_ptr<Pass> narrowingPass(bool floatPass, bool aggressive, bool boundaries) {
  if (floatPass)
    return tosa::createTosaNarrowF64ToF32Pass({aggressive, boundaries});
  return tosa::createTosaNarrowI64ToI32Pass({aggressive, boundaries});
}

/// Equal values, with every NaN equal to every NaN and -0.0 apart from 0.0.
inline bool sameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

/// Evaluates `function` without arguments and expects one result holding
/// `expected`; failures name `name`.
inline void expectOnlyResult(func::FuncOp function, const std::vector<double> &expected,
                             const std::string &name) {
  std::string error;
  auto result = evaluate(function, {}, error);
  ASSERT_TRUE(ruda::succeeded(result)) << name << ": " << error;
  ASSERT_EQ(result->size(), 1u) << name;
  const std::vector<double> &actual = (*result)[0].elements;
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(sameValue(actual[i], expected[i]))
        << name << " element " << i << ": expected " << expected[i] << ", got " << actual[i];
}

}  // namespace kova::testing

#endif  // KOVA_UNITTESTS_NARROWING_NARROWINGTESTSUPPORT_H
