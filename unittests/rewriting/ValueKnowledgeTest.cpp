// ValueKnowledge: what a type tells (getKnowledgeFromType), narrowing two
// knowledges (join) and widening them (generalize), both symmetric, and the
// tensor type rebuilt from a knowledge (toTensorType). Each table row
// prints its input, the actual and the expected knowledge.
#include "tosa-transforms/TosaShapeKnowledge.h"

#include "RewritingTestSupport.h"

#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/Parser/Parser.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

constexpr int64_t D = dynamicSize;

class ValueKnowledgeTest : public ::testing::Test {
protected:
  ValueKnowledgeTest() { context.loadDialect<TosaDialect>(); }

  Type type(StringRef text) {
    Type parsed = parseType(text, &context);
    EXPECT_TRUE(parsed) << text.str();
    return parsed;
  }

  /// "invalid? ranked [2, ?] f32" or "unranked f32".
  static std::string describe(const ValueKnowledge &k) {
    std::string text = k.invalid ? "invalid " : "";
    if (k.ranked) {
      text += "ranked [";
      for (size_t i = 0; i < k.dims.size(); ++i) {
        if (i)
          text += ", ";
        text += k.dims[i] == D ? "?" : std::to_string(k.dims[i]);
      }
      text += "] ";
    } else {
      text += "unranked ";
    }
    return text + printType(k.elementType);
  }

  /// A knowledge from its parts ("" for no element type).
  ValueKnowledge knowledge(bool ranked, std::vector<int64_t> dims, StringRef element,
                           bool invalid = false) {
    ValueKnowledge k;
    k.invalid = invalid;
    k.ranked = ranked;
    k.dims.assign(dims.begin(), dims.end());
    k.elementType = element.empty() ? Type() : type(element);
    return k;
  }
  ValueKnowledge ranked(std::vector<int64_t> dims, StringRef element = "f32") {
    return knowledge(true, std::move(dims), element);
  }
  ValueKnowledge unranked(StringRef element = "f32") { return knowledge(false, {}, element); }

  KovaContext context;
};

TEST_F(ValueKnowledgeTest, KnowledgeFromType) {
  struct Case {
    const char *type;
    const char *expected;
  };
  const Case cases[] = {
      {"tensor<2x?x3xf32>", "ranked [2, ?, 3] f32"},
      {"tensor<*xi8>", "unranked i8"},
      {"tensor<f32>", "ranked [] f32"},
      {"tensor<4xf32, \"e\">", "ranked [4] f32"},
      {"vector<2x3xf16>", "ranked [2, 3] f16"},
      // Not a shaped type: nothing known, nothing contradicted.
      {"i32", "unranked <none>"},
      {"!tosa.shape<3>", "unranked <none>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(describe(ValueKnowledge::getKnowledgeFromType(type(c.type))), c.expected)
        << "type " << c.type;
  EXPECT_EQ(describe(ValueKnowledge::getKnowledgeFromType(Type())), "unranked <none>");
}

TEST_F(ValueKnowledgeTest, JoinNarrowsAndIsSymmetric) {
  ValueKnowledge invalidInput = knowledge(true, {2}, "f32", /*invalid=*/true);
  struct Case {
    ValueKnowledge lhs, rhs;
    const char *expected;
  };
  const Case cases[] = {
      {ranked({2, D}), ranked({D, 3}), "ranked [2, 3] f32"},
      {ranked({D, D}), ranked({D, 5}), "ranked [?, 5] f32"},
      {ranked({2, 3}), ranked({2, 3}), "ranked [2, 3] f32"},
      // Two static sizes that differ: a contradiction, the dimension dynamic,
      // the element type kept; every dimension is still visited.
      {ranked({2}), ranked({3}), "invalid ranked [?] f32"},
      {ranked({2, 7, D}), ranked({3, 7, 4}), "invalid ranked [?, 7, 4] f32"},
      // Ranks that differ are not a contradiction.
      {ranked({2, 3}), ranked({2, 3, 4}), "unranked f32"},
      {unranked(), ranked({5}), "ranked [5] f32"},
      {unranked(), unranked(), "unranked f32"},
      {ranked({}), ranked({}), "ranked [] f32"},
      {ranked({2}), ranked({2}, "i32"), "invalid unranked <none>"},
      {unranked("f32"), unranked("i32"), "invalid unranked <none>"},
      {invalidInput, ranked({2}), "invalid unranked <none>"},
      {invalidInput, invalidInput, "invalid unranked <none>"},
      // Two non-shaped types: nothing known either way.
      {unranked(""), unranked(""), "unranked <none>"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(describe(ValueKnowledge::join(c.lhs, c.rhs)), c.expected)
        << "join(" << describe(c.lhs) << ", " << describe(c.rhs) << ")";
    EXPECT_EQ(describe(ValueKnowledge::join(c.rhs, c.lhs)), c.expected)
        << "join(" << describe(c.rhs) << ", " << describe(c.lhs) << ")";
  }
}

TEST_F(ValueKnowledgeTest, GeneralizeWidensAndIsSymmetric) {
  ValueKnowledge invalidInput = knowledge(true, {2}, "f32", /*invalid=*/true);
  struct Case {
    ValueKnowledge current, other;
    const char *expected;
  };
  const Case cases[] = {
      {ranked({2, 3}), ranked({2, 4}), "ranked [2, ?] f32"},
      {ranked({2, 3}), ranked({2, 3}), "ranked [2, 3] f32"},
      {ranked({D, 3}), ranked({D, 3}), "ranked [?, 3] f32"},
      {ranked({D, 3}), ranked({1, 3}), "ranked [?, 3] f32"},
      {ranked({2, 3}), ranked({2, 3, 1}), "unranked f32"},
      {ranked({2, 3}), unranked(), "unranked f32"},
      {ranked({}), ranked({}), "ranked [] f32"},
      {ranked({2}), ranked({2}, "f16"), "invalid unranked <none>"},
      {invalidInput, ranked({2}), "invalid unranked <none>"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(describe(ValueKnowledge::generalize(c.current, c.other)), c.expected)
        << "generalize(" << describe(c.current) << ", " << describe(c.other) << ")";
    EXPECT_EQ(describe(ValueKnowledge::generalize(c.other, c.current)), c.expected)
        << "generalize(" << describe(c.other) << ", " << describe(c.current) << ")";
  }
}

TEST_F(ValueKnowledgeTest, ToTensorType) {
  struct Case {
    ValueKnowledge knowledge;
    const char *expected;
  };
  const Case cases[] = {
      {ranked({2, D}), "tensor<2x?xf32>"},
      {ranked({}, "i8"), "tensor<i8>"},
      {unranked("f16"), "tensor<*xf16>"},
      // The invalid flag is not looked at.
      {knowledge(true, {D}, "f32", /*invalid=*/true), "tensor<?xf32>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(printType(c.knowledge.toTensorType()), c.expected) << describe(c.knowledge);

  // A type rebuilt from the knowledge of an encoded tensor has no encoding.
  Type encoded = type("tensor<4x?xf32, \"e\">");
  Type rebuilt = ValueKnowledge::getKnowledgeFromType(encoded).toTensorType();
  EXPECT_EQ(printType(rebuilt), "tensor<4x?xf32>");
  EXPECT_NE(rebuilt, encoded);
}

}  // namespace
