// tryGetDenseResourceValues: a typed view of a resource blob, in place, or
// nothing.
#include "tosa-transforms/RewritePatterns.h"

#include "kova/IR/BuiltinDialect.h"
#include "kova/IR/KovaContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kova;
using namespace kova::tosa;

namespace {

class DenseResourceValuesTest : public ::testing::Test {
protected:
  RankedTensorType tensor(ArrayRef<int64_t> shape, Type element) {
    return RankedTensorType::get(shape, element);
  }
  /// A resource attribute over a copy of `bytes`, aligned to 8.
  ElementsAttr resource(ShapedType type, const std::vector<uint8_t> &bytes) {
    ArrayRef<char> data(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return ruda::cast<ElementsAttr>(Attribute(DenseResourceElementsAttr::get(
        type, "blob", HeapAsmResourceBlob::allocateAndCopyWithAlign(data, 8))));
  }
  static std::vector<uint8_t> bytesOf(const std::vector<int32_t> &values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
  }

  KovaContext context;
  Type i1 = IntegerType::get(&context, 1);
  Type i8 = IntegerType::get(&context, 8);
  Type i32 = IntegerType::get(&context, 32);
  Type f32 = Float32Type::get(&context);
};

TEST_F(DenseResourceValuesTest, ViewsAValidBlobInPlace) {
  ElementsAttr attr = resource(tensor({6}, i32), bytesOf({1, -2, 3, -4, 5, 6}));
  auto view = tryGetDenseResourceValues<int32_t>(attr);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(std::vector<int32_t>(view->begin(), view->end()),
            (std::vector<int32_t>{1, -2, 3, -4, 5, 6}));
  // In place: the view points into the blob.
  auto handle = ruda::cast<DenseResourceElementsAttr>(Attribute(attr)).getRawHandle();
  EXPECT_EQ(reinterpret_cast<const char *>(view->data()), handle.getBlob()->getData().data());

  // The length is the byte count over sizeof(T); the element type is not
  // consulted.
  EXPECT_EQ(tryGetDenseResourceValues<int8_t>(attr)->size(), 24u);
  EXPECT_EQ(tryGetDenseResourceValues<int16_t>(attr)->size(), 12u);
  EXPECT_EQ(tryGetDenseResourceValues<int64_t>(attr)->size(), 3u);
  EXPECT_EQ(tryGetDenseResourceValues<float>(attr)->size(), 6u);
}

TEST_F(DenseResourceValuesTest, AFloatResourceGivesTheIntegerViewOfItsBits) {
  float values[] = {1.0f, -2.5f};
  std::vector<uint8_t> bytes(sizeof(values));
  std::memcpy(bytes.data(), values, sizeof(values));
  ElementsAttr attr = resource(tensor({2}, f32), bytes);
  auto ints = tryGetDenseResourceValues<int32_t>(attr);
  ASSERT_TRUE(ints.has_value());
  EXPECT_EQ((*ints)[0], 0x3F800000);
  EXPECT_EQ(uint32_t((*ints)[1]), 0xC0200000u);
  auto floats = tryGetDenseResourceValues<float>(attr);
  ASSERT_TRUE(floats.has_value());
  EXPECT_EQ((*floats)[1], -2.5f);
}

TEST_F(DenseResourceValuesTest, RefusesWhatIsNotAValidBlob) {
  // Not a resource attribute.
  int32_t values[] = {1, 2};
  ElementsAttr dense = DenseElementsAttr::get(tensor({2}, i32), ArrayRef<int32_t>(values));
  EXPECT_FALSE(tryGetDenseResourceValues<int32_t>(dense).has_value());
  EXPECT_FALSE(tryGetDenseResourceValues<int32_t>(ElementsAttr()).has_value());

  // A handle without a blob.
  auto &manager = DenseResourceElementsHandle::getManagerInterface(&context);
  ElementsAttr empty = ruda::cast<ElementsAttr>(
      Attribute(DenseResourceElementsAttr::get(tensor({2}, i32), manager.insert("nothing"))));
  EXPECT_FALSE(tryGetDenseResourceValues<int32_t>(empty).has_value());

  // The wrong size for the type: neither the whole data nor one element.
  EXPECT_FALSE(tryGetDenseResourceValues<int32_t>(resource(tensor({6}, i32), bytesOf({1, 2, 3})))
                   .has_value());
  // One element is a valid (splat) buffer.
  auto one = tryGetDenseResourceValues<int32_t>(resource(tensor({6}, i32), bytesOf({7})));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->size(), 1u);
}

TEST_F(DenseResourceValuesTest, BoolViewsHoldOnlyZeroAndOne) {
  auto valid = tryGetDenseResourceValues<bool>(resource(tensor({3}, i1), {1, 0, 1}));
  ASSERT_TRUE(valid.has_value());
  EXPECT_EQ(std::vector<bool>(valid->begin(), valid->end()),
            (std::vector<bool>{true, false, true}));
  EXPECT_FALSE(tryGetDenseResourceValues<bool>(resource(tensor({3}, i1), {1, 2, 0})).has_value());
  // The same bytes as i8 are fine.
  EXPECT_TRUE(tryGetDenseResourceValues<int8_t>(resource(tensor({3}, i8), {1, 2, 0})).has_value());
}

TEST_F(DenseResourceValuesTest, MisalignedBlobsAreRefused) {
  // The manager realigns what it inserts; `update` installs a blob as it is.
  alignas(8) static const char storage[8 + 4 * 4] = {};
  ElementsAttr attr = resource(tensor({4}, i32), bytesOf({1, 2, 3, 4}));
  auto handle = ruda::cast<DenseResourceElementsAttr>(Attribute(attr)).getRawHandle();
  DenseResourceElementsHandle::getManagerInterface(&context).getBlobManager().update(
      handle.getKey(),
      UnmanagedAsmResourceBlob::allocateWithAlign(ArrayRef<char>(storage + 1, 16), 1));
  ASSERT_EQ(handle.getBlob()->getData().data(), storage + 1);
  EXPECT_FALSE(tryGetDenseResourceValues<int32_t>(attr).has_value());
  EXPECT_FALSE(tryGetDenseResourceValues<int16_t>(attr).has_value());
  EXPECT_FALSE(tryGetDenseResourceValues<float>(attr).has_value());
  // Bytes need no alignment.
  ASSERT_TRUE(tryGetDenseResourceValues<int8_t>(attr).has_value());
  EXPECT_EQ(tryGetDenseResourceValues<int8_t>(attr)->size(), 16u);
}

}  // namespace
