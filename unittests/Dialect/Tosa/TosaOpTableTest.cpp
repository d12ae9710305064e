// The columns of the operation table that validation reads: the operands
// that must be compile-time constants and what the compliance checker
// collects, for every row, against lists written here.
#include "kova/Dialect/Tosa/TosaOps.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kova;
using namespace kova::tosa;

namespace {

/// Every row's schema by operation name ("tosa.conv2d").
const std::map<std::string, const OpSchema *> &schemasByName() {
  static const std::map<std::string, const OpSchema *> schemas = {
#define TOSA_OP(Class, mnemonic, ...) {"tosa." #mnemonic, &Class::getSchema()},
#include "kova/Dialect/Tosa/TosaOps.def"
  };
  return schemas;
}

/// The operand positions of the constant groups for `numOperands` operands.
std::vector<unsigned> constantPositions(const OpSchema &schema, unsigned numOperands) {
  std::vector<unsigned> positions;
  for (unsigned group : schema.constantOperands) {
    auto [start, length] = tosa::detail::groupRange(schema.operands, group, numOperands);
    if (length != 0)
      positions.push_back(start);
  }
  return positions;
}

TEST(TosaOpTable, ConstantOperands) {
  const struct {
    const char *op;
    unsigned numOperands;
    std::vector<unsigned> positions;
  } cases[] = {
      {"tosa.mul", 3, {2}},
      {"tosa.table", 2, {1}},
      {"tosa.pad", 3, {2}},
      {"tosa.rescale", 5, {1, 2, 3, 4}},
      {"tosa.conv2d", 5, {3, 4}},
      {"tosa.conv3d", 5, {3, 4}},
      {"tosa.depthwise_conv2d", 5, {3, 4}},
      {"tosa.transpose_conv2d", 5, {3, 4}},
      {"tosa.matmul", 4, {2, 3}},
      {"tosa.row_gather", 3, {2}},
      // One value: the row count is operand 2; with block scales, 3.
      {"tosa.row_gather_block_scaled", 3, {2}},
      {"tosa.row_gather_block_scaled", 4, {3}},
      {"tosa.avg_pool2d", 3, {1, 2}},
      {"tosa.avg_pool2d_adaptive", 6, {1, 2}},
      {"tosa.negate", 3, {1, 2}},
      {"tosa.slice_shape", 3, {1, 2}},
      // A pad without its pad constant has none to test.
      {"tosa.pad", 2, {}},
  };
  std::set<std::string> listed;
  for (const auto &c : cases) {
    const OpSchema &schema = *schemasByName().at(c.op);
    EXPECT_EQ(constantPositions(schema, c.numOperands), c.positions)
        << c.op << " with " << c.numOperands << " operands";
    listed.insert(c.op);
  }
  // No other row lists a constant operand.
  for (const auto &[name, schema] : schemasByName()) {
    if (!listed.count(name)) {
      EXPECT_TRUE(schema->constantOperands.empty()) << name;
    }
  }
}

/// The positions a row collects, written as in the lists below: oN the
/// operand of group N, ON every operand of group N, rN and RN results
/// likewise, and the name of a type attribute.
std::string describeCollection(const OpSchema &schema) {
  std::string text;
  for (const CollectItem &item : schema.collected) {
    if (!text.empty())
      text += " ";
    switch (item.kind) {
      case CollectItem::Operand:
        text += 'o';
        text += std::to_string(item.index);
        break;
      case CollectItem::Operands:
        text += 'O';
        text += std::to_string(item.index);
        break;
      case CollectItem::Result:
        text += 'r';
        text += std::to_string(item.index);
        break;
      case CollectItem::Results:
        text += 'R';
        text += std::to_string(item.index);
        break;
      case CollectItem::AttrType:
        text += schema.attrs[item.index].name.str();
        break;
      default:
        text += "?";
    }
  }
  return text;
}

TEST(TosaOpTable, ComplianceTypes) {
  // The classes with a rule of their own, and what it collects.
  const std::map<std::string, std::string> own = {
      {"tosa.avg_pool2d", "o0 o1 o2 acc_type r0"},
      {"tosa.avg_pool2d_adaptive", "o0 o1 o2 acc_type r0"},
      {"tosa.conv2d", "o0 o1 o2 o3 o4 acc_type r0"},
      {"tosa.conv3d", "o0 o1 o2 o3 o4 acc_type r0"},
      {"tosa.depthwise_conv2d", "o0 o1 o2 o3 o4 acc_type r0"},
      {"tosa.transpose_conv2d", "o0 o1 o2 o3 o4 acc_type r0"},
      {"tosa.conv2d_block_scaled", "o0 o1 o2 o3 o4 r0"},
      {"tosa.matmul", "o0 o1 o2 o3 r0"},
      {"tosa.mul", "o0 o1 r0"},
      {"tosa.select", "o1 o2 r0"},
      {"tosa.pad", "o0 o2 r0"},
      {"tosa.rescale", "o0 o3 o4 r0"},
      {"tosa.gather", "o0 o1 r0"},
      {"tosa.row_gather", "o0 o1 r0"},
      {"tosa.scatter", "o0 o1 o2 r0"},
      {"tosa.concat", "o0 r0"},
      {"tosa.row_gather_block_scaled", "O0 o1 o2 R0"},
      {"tosa.reshape", "o0 r0"},
      {"tosa.slice", "o0 r0"},
      {"tosa.tile", "o0 r0"},
      {"tosa.transpose", "o0 r0"},
      {"tosa.resize", "o0 r0"},
      {"tosa.max_pool2d_adaptive", "o0 r0"},
      {"tosa.variable", "type"},
      {"tosa.variable_write", "o0"},
      {"tosa.dim", "o0"},
  };
  // The classes that collect nothing, and those without a rule.
  const std::set<std::string> nothing = {"tosa.add_shape",       "tosa.assert_equal_shape",
                                         "tosa.const_shape",     "tosa.concat_shape",
                                         "tosa.div_floor_shape", "tosa.div_ceil_shape",
                                         "tosa.log2_ceil_shape", "tosa.exp2_shape",
                                         "tosa.max_shape",       "tosa.log2_floor_shape",
                                         "tosa.mod_shape",       "tosa.min_shape",
                                         "tosa.slice_shape",     "tosa.mul_shape",
                                         "tosa.sub_shape",       "tosa.yield",
                                         "tosa.cond_if",         "tosa.while_loop"};
  const std::set<std::string> unsupported = {"tosa.custom", "tosa.reshape_block_scaled"};
  ASSERT_EQ(own.size(), 26u);
  ASSERT_EQ(nothing.size(), 18u);

  unsigned numAllValues = 0;
  for (const auto &[name, schema] : schemasByName()) {
    SCOPED_TRACE(name);
    if (auto it = own.find(name); it != own.end()) {
      EXPECT_EQ(schema->collectRule, CollectRule::Positions);
      EXPECT_EQ(describeCollection(*schema), it->second);
      continue;
    }
    EXPECT_TRUE(schema->collected.empty());
    if (nothing.count(name)) {
      EXPECT_EQ(schema->collectRule, CollectRule::Nothing);
    } else if (unsupported.count(name)) {
      EXPECT_EQ(schema->collectRule, CollectRule::Unsupported);
    } else {
      EXPECT_EQ(schema->collectRule, CollectRule::AllValues);
      ++numAllValues;
    }
  }
  // With the 26 of their own, the 80 operations of the compliance tables.
  EXPECT_EQ(numAllValues, 54u);
}

}  // namespace
