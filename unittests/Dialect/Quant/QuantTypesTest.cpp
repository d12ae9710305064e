// The quantized types: default storage ranges, queries, uniquing, the
// invariant checks with their messages, and the storage/expressed casts.
#include "kova/Dialect/Quant/QuantTypes.h"
#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/Location.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace kova;
using namespace kova::quant;

namespace {

// Builds quantized types in a context owned by each test and compares them with plain equality.
// Valid parameters go through get, and the type that comes back is queried field by field.
// Parameters that break a rule go through getChecked inside checkedError, which turns the emitted
// error into a string to compare. The cast test starts from a bare quantized type and then wraps
// it in tensors. Every type has to come from the fixture's context, since uniqued types can only
// be equal within one context.
class QuantTypesTest : public ::testing::Test {
protected:
  // The context member is declared further down but is already constructed when this body runs.
  // Loading the dialect here makes its types available before a test body builds one.
  QuantTypesTest() { context.loadDialect<QuantDialect>(); }

  IntegerType i(unsigned width) { return IntegerType::get(&context, width); }
  Type f32() { return Float32Type::get(&context); }

  /// The message of the error a getChecked call emitted ("" when none).
  template <typename GetFn>
  std::string checkedError(GetFn get) {
    // The handler has to be in place before get runs, or the error would not land in it. The
    // message leaves as a string copy, so it outlives the handler.
    CapturingDiagnosticHandler capture(&context);
    // Inside the lambda the plain name would mean the lambda itself, hence the qualified call to
    // the free function.
    auto emitError = [&] { return kova::emitError(UnknownLoc::get(&context)); };
    Type type = get(emitError);
    // A built type ends the check without a look at the diagnostics, so an expected "" means that
    // construction succeeded.
    if (type)
      return "";
    // A null type without a message gets its own text, so it cannot be mistaken for success. Only
    // the first diagnostic counts.
    return capture.getDiagnostics().empty() ? "<no diagnostic>"
                                            : capture.getDiagnostics().front().message;
  }

  KovaContext context;
};

// The full range of each storage type, from 2^(w-1) and 2^w.
TEST_F(QuantTypesTest, DefaultStorageRanges) {
  struct Case {
    bool isSigned;
    unsigned width;
    // These are 64 bits wide because the unsigned 32-bit maximum, 2^32 - 1 = 4294967295, does not
    // fit in a signed 32-bit value.
    int64_t min, max;
  };
  const Case cases[] = {
      {true, 8, -128, 127},
      {false, 8, 0, 255},
      {true, 4, -8, 7},
      {false, 4, 0, 15},
      {true, 1, -1, 0},
      {false, 1, 0, 1},
      {true, 16, -32768, 32767},
      {false, 16, 0, 65535},
      {true, 32, -2147483648LL, 2147483647LL},
      {false, 32, 0, 4294967295LL},
  };
  // All rows share one test, so the streamed sign flag and width tell which row failed.
  for (const Case &c : cases) {
    EXPECT_EQ(QuantizedType::getDefaultMinimumForInteger(c.isSigned, c.width), c.min)
        << c.isSigned << " " << c.width;
    EXPECT_EQ(QuantizedType::getDefaultMaximumForInteger(c.isSigned, c.width), c.max)
        << c.isSigned << " " << c.width;
  }
}

TEST_F(QuantTypesTest, UniformQueriesAndUniquing) {
  // The arguments run: flags, storage type, expressed type, scale, zero point, storage minimum,
  // storage maximum.
  auto type = UniformQuantizedType::get(QuantizationFlags::Signed, i(8), f32(), 0.5, 3, -128, 127);
  ASSERT_TRUE(type);
  EXPECT_TRUE(ruda::isa<QuantizedType>(Type(type)));
  EXPECT_TRUE(type.isSigned());
  EXPECT_EQ(type.getStorageType(), i(8));
  // The storage type stays a signless i8; signedness is kept in the flags alone.
  EXPECT_TRUE(type.getStorageType().isSignless());
  EXPECT_EQ(type.getExpressedType(), f32());
  EXPECT_EQ(type.getStorageTypeIntegralWidth(), 8u);
  EXPECT_EQ(type.getStorageTypeMin(), -128);
  EXPECT_EQ(type.getStorageTypeMax(), 127);
  // The range -128 to 127 is the signed 8-bit default, so it does not count as explicit bounds.
  EXPECT_FALSE(type.hasStorageTypeBounds());
  EXPECT_EQ(type.getScale(), 0.5);
  EXPECT_EQ(type.getZeroPoint(), 3);

  // Same parameters, same type; any difference, another type.
  EXPECT_EQ(type, UniformQuantizedType::get(1, i(8), f32(), 0.5, 3, -128, 127));
  EXPECT_NE(type, UniformQuantizedType::get(1, i(8), f32(), 0.25, 3, -128, 127));
  EXPECT_NE(type, UniformQuantizedType::get(1, i(8), f32(), 0.5, 2, -128, 127));
  EXPECT_NE(type, UniformQuantizedType::get(1, i(8), f32(), 0.5, 3, -127, 127));
  // Clearing the signed flag also forces a new minimum, because -128 lies below the unsigned
  // range.
  EXPECT_NE(type, UniformQuantizedType::get(0, i(8), f32(), 0.5, 3, 0, 127));

  auto narrowed = UniformQuantizedType::get(1, i(8), f32(), 0.5, 0, -127, 127);
  EXPECT_TRUE(narrowed.hasStorageTypeBounds());
  // Bounds are judged against the default for the type's own signedness: 0 to 255 is the full
  // range here.
  auto unsignedType = UniformQuantizedType::get(0, i(8), f32(), 0.5, 0, 0, 255);
  EXPECT_FALSE(unsignedType.isSigned());
  EXPECT_FALSE(unsignedType.hasStorageTypeBounds());

  // Other types are not quantized.
  EXPECT_FALSE(ruda::isa<QuantizedType>(Type(i(8))));
  EXPECT_FALSE(ruda::isa<QuantizedType>(f32()));
}

TEST_F(QuantTypesTest, PerAxisQueriesAndUniquing) {
  const double scales[] = {0.5, 0.25};
  const int64_t zeroPoints[] = {3, 0};
  auto type = UniformQuantizedPerAxisType::get(1, i(8), f32(), scales, zeroPoints, 1, -128, 127);
  ASSERT_TRUE(type);
  EXPECT_TRUE(ruda::isa<QuantizedType>(Type(type)));
  // The per-axis type is a separate kind of quantized type, so code that handles only the uniform
  // one will not match it.
  EXPECT_FALSE(ruda::isa<UniformQuantizedType>(Type(type)));
  EXPECT_EQ(type.getQuantizedDimension(), 1);
  // This stops the test on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(type.getScales().size(), 2u);
  EXPECT_EQ(type.getScales()[1], 0.25);
  EXPECT_EQ(type.getZeroPoints()[0], 3);

  // Only the second entry differs, so uniquing has to compare the whole array and not just its
  // start.
  const double otherScales[] = {0.5, 0.125};
  EXPECT_EQ(type,
            UniformQuantizedPerAxisType::get(1, i(8), f32(), scales, zeroPoints, 1, -128, 127));
  EXPECT_NE(type, UniformQuantizedPerAxisType::get(1, i(8), f32(), otherScales, zeroPoints, 1, -128,
                                                   127));
  EXPECT_NE(type,
            UniformQuantizedPerAxisType::get(1, i(8), f32(), scales, zeroPoints, 0, -128, 127));
}

TEST_F(QuantTypesTest, InvariantMessages) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Type storage;
    Type expressed;
    unsigned flags;
    double scale;
    int64_t min, max;
    const char *message;
  };
  // The first row is valid and each later row breaks one rule. The pair 5, 5 lies inside the
  // signed range, which shows that the minimum must be strictly below the maximum.
  const Case cases[] = {
      {i(8), f32(), 1, 0.5, -128, 127, ""},
      {f32(), f32(), 1, 0.5, -128, 127, "storage type must be an integer type, but got f32"},
      {i(33), f32(), 1, 0.5, -128, 127, "illegal storage type size: 33"},
      {i(8), i(32), 1, 0.5, -128, 127, "expressed type must be a float type, but got i32"},
      {i(8), f32(), 1, 0.5, -129, 127, "illegal storage min and storage max: (-129:127)"},
      {i(8), f32(), 0, 0.5, -1, 255, "illegal storage min and storage max: (-1:255)"},
      {i(8), f32(), 0, 0.5, 0, 256, "illegal storage min and storage max: (0:256)"},
      {i(8), f32(), 1, 0.5, 5, 5, "illegal storage min and storage max: (5:5)"},
      {i(8), f32(), 1, 0.0, -128, 127, "illegal scale: 0"},
      {i(8), f32(), 1, -0.5, -128, 127, "illegal scale: -0.5"},
      {i(8), f32(), 1, inf, -128, 127, "illegal scale: inf"},
      {i(8), f32(), 1, std::nan(""), -128, 127, "illegal scale: nan"},
  };
  for (const Case &c : cases) {
    std::string message = checkedError([&](auto emitError) {
      return UniformQuantizedType::getChecked(emitError, c.flags, c.storage, c.expressed, c.scale,
                                              0, c.min, c.max);
    });
    EXPECT_EQ(message, c.message);
  }

  const double scales[] = {0.5, 0.25};
  const int64_t zeroPoints[] = {0, 0};
  // Two scales meet one zero point here; the message gives the number of scales first.
  EXPECT_EQ(checkedError([&](auto emitError) {
              return UniformQuantizedPerAxisType::getChecked(
                  emitError, 1, i(8), f32(), scales, ArrayRef<int64_t>(zeroPoints).take_front(1), 0,
                  -128, 127);
            }),
            "illegal number of scales and zero points: 2, 1");
  // Equal counts are not enough: both arrays being empty is refused as well.
  EXPECT_EQ(checkedError([&](auto emitError) {
              return UniformQuantizedPerAxisType::getChecked(emitError, 1, i(8), f32(), {}, {}, 0,
                                                             -128, 127);
            }),
            "illegal number of scales and zero points: 0, 0");
  EXPECT_EQ(checkedError([&](auto emitError) {
              return UniformQuantizedPerAxisType::getChecked(emitError, 1, i(8), f32(), scales,
                                                             zeroPoints, -1, -128, 127);
            }),
            "illegal quantized dimension: -1");
}

TEST_F(QuantTypesTest, StorageAndExpressedCasts) {
  auto quantized = UniformQuantizedType::get(1, i(8), f32(), 0.5, 0, -128, 127);
  EXPECT_EQ(QuantizedType::castToStorageType(quantized), Type(i(8)));
  EXPECT_EQ(QuantizedType::castToExpressedType(quantized), f32());

  // The encoding is there to show that a cast swaps the element type and keeps both the shape and
  // the encoding.
  Attribute encoding = StringAttr::get(&context, "enc");
  auto tensor = RankedTensorType::get({2, 3}, quantized, encoding);
  EXPECT_EQ(QuantizedType::castToStorageType(tensor),
            Type(RankedTensorType::get({2, 3}, i(8), encoding)));
  EXPECT_EQ(QuantizedType::castToExpressedType(UnrankedTensorType::get(quantized)),
            Type(UnrankedTensorType::get(f32())));

  // When there is no quantized type to convert, the cast returns a null type, for a tensor and for
  // a scalar alike.
  EXPECT_FALSE(QuantizedType::castToStorageType(RankedTensorType::get({2}, f32())));
  EXPECT_FALSE(QuantizedType::castToStorageType(f32()));
}

}  // namespace
