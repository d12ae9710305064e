// Narrowing of constants larger than the blocks the passes work in: one value
// that does not fit, at the start, at either side of a block boundary or at
// the end, held as a dense attribute or as a resource. Default mode refuses
// each; aggressive mode changes that value alone. The expected values are
// computed here element by element, independently of the passes' loops.
#include "NarrowingTestSupport.h"
#include "ValidationTestSupport.h"

#include "tosa-transforms/Passes.h"

#include "kova/IR/DenseElementsAttr.h"
#include "kova/IR/DialectResourceBlobManager.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// More than three blocks of 4096 elements, ending inside a partial block.
constexpr size_t kCount = 3 * 4096 + 5;

class TosaNarrowLargeConstantsTest : public ValidationTest {
protected:
  /// A module whose function returns a constant of `elementType` over the
  /// 8-byte host values `data`, as a dense attribute or as a resource.
  OwningOpRef<ModuleOp> makeModule(const char *elementType, const std::vector<uint64_t> &data,
                                   bool resource) {
    std::string type = "tensor<" + std::to_string(data.size()) + "x" + elementType + ">";
    OwningOpRef<ModuleOp> module =
        parse("func.func @f() -> " + type + " {\n  %0 = tosa.const {values = dense<0> : " + type +
              "} : () -> " + type + "\n  func.return %0 : " + type + "\n}\n");
    if (!module)
      return module;
    Operation *constant = findConstant(*module);
    auto shaped = ruda::cast<ShapedType>(constant->getResult(0).getType());
    ArrayRef<char> raw(reinterpret_cast<const char *>(data.data()), data.size() * 8);
    Attribute attr;
    if (resource)
      attr = DenseResourceElementsAttr::get(shaped, "wide",
                                            HeapAsmResourceBlob::allocateAndCopyWithAlign(raw, 8));
    else
      attr = DenseElementsAttr::getFromRawBuffer(shaped, raw);
    constant->setAttr("values", attr);
    return module;
  }

  static Operation *findConstant(ModuleOp module) {
    Operation *constant = nullptr;
    module.getOperation()->walk([&](Operation *op) {
      if (ruda::isa<ConstOp>(op))
        constant = op;
    });
    return constant;
  }

  /// The 4-byte elements of the narrowed constant, or empty when it is not a
  /// 32-bit constant of `data.size()` elements.
  static std::vector<uint32_t> narrowedBits(ModuleOp module, size_t count) {
    Attribute attr = findConstant(module)->getAttr("values");
    ArrayRef<char> raw;
    if (auto dense = ruda::dyn_cast<DenseElementsAttr>(attr))
      raw = dense.getRawData();
    else if (auto resource = ruda::dyn_cast<DenseResourceElementsAttr>(attr))
      raw = resource.getRawHandle().getBlob()->getData();
    if (raw.size() != count * 4)
      return {};
    std::vector<uint32_t> bits(count);
    std::memcpy(bits.data(), raw.data(), raw.size());
    return bits;
  }

  bool run(bool floatPass, bool aggressive, ModuleOp module) {
    PassManager pm(&context);
    pm.addNestedPass<func::FuncOp>(narrowingPass(floatPass, aggressive, true));
    return succeeded(pm.run(module.getOperation()));
  }
};

uint64_t bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  return bits;
}

double doubleOf(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

TEST_F(TosaNarrowLargeConstantsTest, OneValueOutsideAtEachPosition) {
  struct Case {
    const char *elementType;
    bool floatPass;
    uint64_t outside;  // The one value that does not fit exactly.
    uint32_t becomes;  // What it becomes in aggressive mode.
  };
  const float roundedTenth = 0.1f;
  const Case cases[] = {
      {"i64", false, uint64_t(int64_t(2147483648)), 2147483647u},
      {"i64", false, uint64_t(int64_t(-2147483649LL)), 0x80000000u},
      {"i64", false, uint64_t(std::numeric_limits<int64_t>::min()), 0x80000000u},
      {"si64", false, uint64_t(int64_t(4294967296LL)), 2147483647u},
      {"ui64", false, 2147483648u, 2147483647u},
      // All ones is the largest unsigned value, not -1.
      {"ui64", false, ~uint64_t(0), 2147483647u},
      // 2^63 as unsigned: negative if it were read as signed.
      {"ui64", false, uint64_t(1) << 63, 2147483647u},
      {"f64", true, bitsOf(0.1), bitsOf(roundedTenth)},
      {"f64", true, bitsOf(1.0e300), bitsOf(std::numeric_limits<float>::infinity())},
      {"f64", true, bitsOf(-1.0e-300), bitsOf(-0.0f)},
  };
  // The values that fit: the ends of the 32-bit range and small values for
  // the integers, values exact in f32 (the largest finite, the smallest
  // subnormal, -0.0, an infinity, the smallest normal) for the floats.
  auto fitting = [](const Case &c, size_t i) -> uint64_t {
    if (c.floatPass) {
      const double exact[] = {1.5,
                              -0.0,
                              double(std::numeric_limits<float>::max()),
                              double(std::numeric_limits<float>::denorm_min()),
                              -std::numeric_limits<double>::infinity(),
                              -double(std::numeric_limits<float>::min()),
                              double(i)};
      return bitsOf(exact[i % 7]);
    }
    bool isUnsigned = c.elementType[0] == 'u';
    const int64_t exact[] = {2147483647, isUnsigned ? 0 : -2147483648LL, int64_t(i),
                             isUnsigned ? 1 : -int64_t(i)};
    return uint64_t(exact[i % 4]);
  };
  auto narrowExactly = [](const Case &c, uint64_t value) -> uint32_t {
    if (c.floatPass) {
      return bitsOf(static_cast<float>(doubleOf(value)));
    }
    return uint32_t(value);
  };
  for (const Case &c : cases) {
    for (size_t position : {size_t(0), size_t(4095), size_t(4096), kCount - 1}) {
      std::vector<uint64_t> data(kCount);
      for (size_t i = 0; i < kCount; ++i)
        data[i] = fitting(c, i);
      data[position] = c.outside;
      for (bool resource : {false, true}) {
        for (bool aggressive : {false, true}) {
          std::string name = std::string(c.elementType) + " value " + std::to_string(c.outside) +
                             " at " + std::to_string(position) +
                             (resource ? " in a resource" : " in a dense attribute") +
                             (aggressive ? " (aggressive)" : " (default)");
          OwningOpRef<ModuleOp> module = makeModule(c.elementType, data, resource);
          ASSERT_TRUE(module) << name;
          bool ok = run(c.floatPass, aggressive, *module);
          diagnostics.clear();
          if (!aggressive) {
            EXPECT_FALSE(ok) << name;
            continue;
          }
          ASSERT_TRUE(ok) << name;
          std::vector<uint32_t> bits = narrowedBits(*module, kCount);
          ASSERT_EQ(bits.size(), kCount) << name;
          for (size_t i = 0; i < kCount; ++i) {
            uint32_t expected = i == position ? c.becomes : narrowExactly(c, data[i]);
            ASSERT_EQ(bits[i], expected) << name << ", element " << i;
          }
        }
      }
    }
  }
}

// Everything fits: default mode gives every value exactly.
TEST_F(TosaNarrowLargeConstantsTest, EverythingFits) {
  struct Case {
    const char *elementType;
    bool floatPass;
  };
  const Case cases[] = {{"i64", false}, {"ui64", false}, {"f64", true}};
  for (const Case &c : cases) {
    std::vector<uint64_t> data(kCount);
    std::vector<uint32_t> expected(kCount);
    for (size_t i = 0; i < kCount; ++i) {
      if (c.floatPass) {
        double value = double(int64_t(i) - 6000) / 8;
        data[i] = bitsOf(value);
        expected[i] = bitsOf(static_cast<float>(value));
      } else {
        int64_t value = c.elementType[0] == 'u' ? int64_t(2147483647 - i) : int64_t(i) - 6000;
        data[i] = uint64_t(value);
        expected[i] = uint32_t(value);
      }
    }
    for (bool resource : {false, true}) {
      std::string name = std::string(c.elementType) + (resource ? " resource" : " dense");
      OwningOpRef<ModuleOp> module = makeModule(c.elementType, data, resource);
      ASSERT_TRUE(module) << name;
      ASSERT_TRUE(run(c.floatPass, false, *module)) << name << diagnostics.str();
      EXPECT_EQ(narrowedBits(*module, kCount), expected) << name;
    }
  }
}

// Quiet NaNs of both signs among exact values, in the last block: a dense
// constant keeps them in default mode, as the conversion of each value does;
// a resource refuses them, since a NaN never equals its round trip, and
// keeps them as NaNs when aggressive.
TEST_F(TosaNarrowLargeConstantsTest, NaNs) {
  std::vector<uint64_t> data(kCount);
  std::vector<uint32_t> expected(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    double value = double(i) / 4;
    if (i == kCount - 3)
      value = std::numeric_limits<double>::quiet_NaN();
    if (i == kCount - 1)
      value = -std::numeric_limits<double>::quiet_NaN();
    data[i] = bitsOf(value);
    expected[i] = bitsOf(static_cast<float>(value));
  }
  expected[kCount - 3] = 0x7FC00000u;
  expected[kCount - 1] = 0xFFC00000u;
  struct Case {
    bool resource;
    bool aggressive;
    bool narrowed;
  };
  const Case cases[] = {
      {false, false, true}, {false, true, true}, {true, false, false}, {true, true, true}};
  for (const Case &c : cases) {
    std::string name = std::string(c.resource ? "resource" : "dense") +
                       (c.aggressive ? " (aggressive)" : " (default)");
    OwningOpRef<ModuleOp> module = makeModule("f64", data, c.resource);
    ASSERT_TRUE(module) << name;
    bool ok = run(true, c.aggressive, *module);
    diagnostics.clear();
    ASSERT_EQ(ok, c.narrowed) << name;
    if (ok) {
      EXPECT_EQ(narrowedBits(*module, kCount), expected) << name;
    }
  }
}

}  // namespace
