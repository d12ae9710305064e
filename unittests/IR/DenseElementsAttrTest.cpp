// DenseElementsAttr storage rules, splat detection, raw-buffer validation,
// typed value access and the ElementsAttr value-kind rules.
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/KovaContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kova;

namespace {

// The context is declared first because members are initialised in order of declaration and the
// types below are made from it.
class DenseElementsAttrTest : public ::testing::Test {
protected:
  KovaContext ctx;
  Type i1 = IntegerType::get(&ctx, 1);
  Type i4 = IntegerType::get(&ctx, 4);
  Type i8 = IntegerType::get(&ctx, 8);
  Type i16 = IntegerType::get(&ctx, 16);
  Type i32 = IntegerType::get(&ctx, 32);
  Type i48 = IntegerType::get(&ctx, 48);
  Type i64 = IntegerType::get(&ctx, 64);
  Type ui8 = IntegerType::get(&ctx, 8, IntegerType::Unsigned);
  Type index = IndexType::get(&ctx);
  Type f32 = Float32Type::get(&ctx);
  Type f64 = Float64Type::get(&ctx);
  Type f16 = Float16Type::get(&ctx);

  // The shape and element type become a ranked tensor, seen through the general ShapedType that
  // the attribute functions take.
  ShapedType tensor(ArrayRef<int64_t> shape, Type elementType) {
    return ruda::cast<ShapedType>(Type(RankedTensorType::get(shape, elementType)));
  }
};

TEST_F(DenseElementsAttrTest, StorageBytesPerElementType) {
  // Widths are rounded up to whole bytes and no further: 9 bits take 2 bytes, and 48 bits take 6,
  // not 8. Elements narrower than a byte are not packed. A result of 0 marks a type that cannot be
  // stored.
  struct Case {
    Type type;
    size_t bytes;
  } cases[] = {
      {i1, 1},
      {i4, 1},
      {i8, 1},
      {IntegerType::get(&ctx, 9), 2},
      {i16, 2},
      {i32, 4},
      {i48, 6},
      {i64, 8},
      {index, 8},
      {Float4E2M1FNType::get(&ctx), 1},
      {Float6E2M3FNType::get(&ctx), 1},
      {Float6E3M2FNType::get(&ctx), 1},
      {Float8E4M3FNType::get(&ctx), 1},
      {Float8E5M2Type::get(&ctx), 1},
      {Float8E8M0FNUType::get(&ctx), 1},
      {BFloat16Type::get(&ctx), 2},
      {f16, 2},
      {f32, 4},
      {f64, 8},
      {NoneType::get(&ctx), 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(DenseElementsAttr::getElementStorageBytes(c.type), c.bytes)
        << "bit width " << c.type.getIntOrFloatBitWidth();
}

TEST_F(DenseElementsAttrTest, RawBufferMustBeWholeDataOrOneElement) {
  ShapedType t = tensor({2, 3}, i16);  // 6 elements of 2 bytes
  struct Case {
    size_t size;
    bool valid;
    bool splat;
  } cases[] = {{12, true, false}, {2, true, true},    {0, false, false},  {1, false, false},
               {4, false, false}, {10, false, false}, {14, false, false}, {24, false, false}};
  // Only 12 bytes (6 * 2) and 2 bytes (one element) are accepted. A size of 4 is a multiple of the
  // element size and 24 is twice the whole, and both are refused.
  for (const Case &c : cases) {
    // Every byte is the same, yet the 12-byte buffer must not be reported as a splat: this check
    // judges by size and not by content.
    std::vector<char> buffer(c.size, 1);
    // The out parameter starts with the wrong answer, so a call that forgot to set it would fail
    // the check.
    bool splat = !c.splat;
    EXPECT_EQ(DenseElementsAttr::isValidRawBuffer(t, buffer, splat), c.valid) << c.size;
    if (c.valid) {
      EXPECT_EQ(splat, c.splat) << c.size;
    }
  }
  // Dynamic shapes and unsupported element types have no valid buffer.
  std::vector<char> two(2, 0);
  // Two bytes are one i16 element and would be accepted for a static shape, so the refusal here is
  // due to the shape.
  EXPECT_FALSE(DenseElementsAttr::isValidRawBuffer(tensor({dynamicSize}, i16), two));
  EXPECT_FALSE(DenseElementsAttr::isValidRawBuffer(
      ruda::cast<ShapedType>(Type(UnrankedTensorType::get(i16))), two));
  EXPECT_FALSE(DenseElementsAttr::isValidRawBuffer(tensor({2}, NoneType::get(&ctx)), two));
}

TEST_F(DenseElementsAttrTest, AllEqualValuesMakeASplat) {
  ShapedType t = tensor({4}, i32);
  int32_t same[] = {7, 7, 7, 7};
  int32_t different[] = {7, 7, 7, 8};
  auto splat = DenseElementsAttr::get(t, ArrayRef<int32_t>(same));
  auto full = DenseElementsAttr::get(t, ArrayRef<int32_t>(different));
  ASSERT_TRUE(splat && full);
  EXPECT_TRUE(splat.isSplat());
  // Four bytes are stored for four elements, that is one value. The array with a differing last
  // element keeps all 16 bytes.
  EXPECT_EQ(splat.getRawData().size(), 4u);
  EXPECT_FALSE(full.isSplat());
  EXPECT_EQ(full.getRawData().size(), 16u);
  // A one-element buffer and the full all-equal buffer are the same attribute.
  auto fromOne = DenseElementsAttr::getFromRawBuffer(
      t, ArrayRef<char>(reinterpret_cast<const char *>(same), 4));
  // All 16 bytes are passed here, so the equal elements have to be detected and reduced to one
  // before the attribute is looked up.
  auto fromAll = DenseElementsAttr::getFromRawBuffer(
      t, ArrayRef<char>(reinterpret_cast<const char *>(same), 16));
  EXPECT_EQ(fromOne, splat);
  EXPECT_EQ(fromAll, splat);
  // Splats read the one value at every position.
  std::vector<int32_t> values;
  // The range has four entries although one value is stored, so readers need not treat splats
  // separately.
  for (int32_t v : splat.getValues<int32_t>())
    values.push_back(v);
  EXPECT_EQ(values, std::vector<int32_t>({7, 7, 7, 7}));
  EXPECT_EQ(splat.getSplatValue<int32_t>(), 7);
  // A single value given to get() is a splat of the whole shape.
  ruda::APInt one(32, 3);
  auto fromAPInt = DenseElementsAttr::get(t, ArrayRef<ruda::APInt>(one));
  ASSERT_TRUE(fromAPInt);
  EXPECT_TRUE(fromAPInt.isSplat());
  // The count comes from the shape, not from the amount of data stored.
  EXPECT_EQ(fromAPInt.getNumElements(), 4);
  // A count that is neither 1 nor the element count is refused.
  int32_t three[] = {1, 2, 3};
  // Three values for four elements give a null attribute.
  EXPECT_FALSE(DenseElementsAttr::get(t, ArrayRef<int32_t>(three)));
}

TEST_F(DenseElementsAttrTest, StoredBytesAreLittleEndianAndSized) {
  ruda::APInt vals48[] = {ruda::APInt(48, 0x0000112233445566ull), ruda::APInt(48, 1)};
  auto a48 = DenseElementsAttr::get(tensor({2}, i48), ArrayRef<ruda::APInt>(vals48));
  ASSERT_TRUE(a48);
  // The low byte comes first: 0x112233445566 is stored as 66 55 44 33 22 11. The value 1 follows
  // directly as 1 and five zero bytes, with no padding between the elements.
  const unsigned char expected48[] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 1, 0, 0, 0, 0, 0};
  ASSERT_EQ(a48.getRawData().size(), sizeof(expected48));
  EXPECT_EQ(std::memcmp(a48.getRawData().data(), expected48, sizeof(expected48)), 0);

  bool bools[] = {true, false, true};
  auto b = DenseElementsAttr::get(tensor({3}, i1), ArrayRef<bool>(bools));
  ASSERT_TRUE(b);
  // Each i1 element takes a whole byte holding 0 or 1.
  const char expectedBools[] = {1, 0, 1};
  ASSERT_EQ(b.getRawData().size(), 3u);
  EXPECT_EQ(std::memcmp(b.getRawData().data(), expectedBools, 3), 0);

  // index elements are 8 bytes, read as int64_t and as a 64-bit APInt.
  int64_t idx[] = {-1, 5};
  auto ia = DenseElementsAttr::get(tensor({2}, index), ArrayRef<int64_t>(idx));
  ASSERT_TRUE(ia);
  EXPECT_EQ(ia.getRawData().size(), 16u);
  EXPECT_EQ(ia.getValues<int64_t>()[0], -1);
  EXPECT_EQ(ia.getValues<ruda::APInt>()[0].getBitWidth(), 64u);

  // i4 values occupy one byte each and read back sign-extended.
  ruda::APInt nibbles[] = {ruda::APInt(4, 0xF), ruda::APInt(4, 7)};
  auto n = DenseElementsAttr::get(tensor({2}, i4), ArrayRef<ruda::APInt>(nibbles));
  ASSERT_TRUE(n);
  EXPECT_EQ(n.getRawData().size(), 2u);
  // 0xF has its top bit set in 4 bits and so reads as -1, while 7 is 0111 and stays positive.
  EXPECT_EQ(n.getValues<int8_t>()[0], -1);
  EXPECT_EQ(n.getValues<int8_t>()[1], 7);

  // Unsigned element types read back zero-extended.
  uint8_t u[] = {200, 1};
  auto ua = DenseElementsAttr::get(tensor({2}, ui8), ArrayRef<uint8_t>(u));
  ASSERT_TRUE(ua);
  // The byte for 200 is 0xC8, which would read as -56 if it were sign-extended. The read also
  // shows that getValues can widen to a larger C++ type.
  EXPECT_EQ(ua.getValues<int64_t>()[0], 200);
}

TEST_F(DenseElementsAttrTest, FloatValuesConvertToTheElementFormat) {
  // These start out in double format and are converted on creation. Both values are exact in half
  // precision, so reading them back can be checked with plain equality.
  ruda::APFloat values[] = {ruda::APFloat(1.5), ruda::APFloat(-2.0)};
  auto h = DenseElementsAttr::get(tensor({2}, f16), ArrayRef<ruda::APFloat>(values));
  ASSERT_TRUE(h);
  ASSERT_EQ(h.getRawData().size(), 4u);
  // IEEE half: 1.5 = 0x3E00, -2.0 = 0xC000.
  const unsigned char expected[] = {0x00, 0x3E, 0x00, 0xC0};
  EXPECT_EQ(std::memcmp(h.getRawData().data(), expected, 4), 0);
  EXPECT_EQ(h.getValues<double>()[0], 1.5);
  EXPECT_EQ(h.getValues<ruda::APFloat>()[1].convertToDouble(), -2.0);
  // Read as attributes, the elements are FloatAttr values of the tensor's own element type, not of
  // the wider type they were given in.
  auto asAttr = ruda::dyn_cast<FloatAttr>(h.getValues<Attribute>()[0]);
  ASSERT_TRUE(asAttr);
  EXPECT_EQ(asAttr.getType(), f16);
}

TEST_F(DenseElementsAttrTest, TryGetValuesNeedsTheExactKind) {
  // The buffer holds two zero elements of the given type, which is the whole data. As the elements
  // are equal, the attributes made here are splats.
  auto make = [&](Type elementType) {
    std::vector<char> zeros(DenseElementsAttr::getElementStorageBytes(elementType) * 2, 0);
    return ruda::cast<ElementsAttr>(
        Attribute(DenseElementsAttr::getFromRawBuffer(tensor({2}, elementType), zeros)));
  };
  ElementsAttr ai1 = make(i1), ai4 = make(i4), ai8 = make(i8), ai16 = make(i16), ai32 = make(i32),
               ai64 = make(i64), aui8 = make(ui8), aidx = make(index), af32 = make(f32),
               af64 = make(f64), af16 = make(f16);
  // The flags follow the order of the checks in the loop. i4 reads as int8_t because it is stored
  // in one byte, index reads as int64_t, and i1 reads only as bool. Signedness plays no part, so
  // ui8 matches i8. f16 has no matching C++ type here and is reached through APFloat.
  struct Row {
    ElementsAttr attr;
    bool asBool, asI8, asI16, asI32, asI64, asFloat, asDouble, asAPInt, asAPFloat;
  } rows[] = {
      {ai1, true, false, false, false, false, false, false, true, false},
      {ai4, false, true, false, false, false, false, false, true, false},
      {ai8, false, true, false, false, false, false, false, true, false},
      {aui8, false, true, false, false, false, false, false, true, false},
      {ai16, false, false, true, false, false, false, false, true, false},
      {ai32, false, false, false, true, false, false, false, true, false},
      {ai64, false, false, false, false, true, false, false, true, false},
      {aidx, false, false, false, false, true, false, false, true, false},
      {af16, false, false, false, false, false, false, false, false, true},
      {af32, false, false, false, false, false, true, false, false, true},
      {af64, false, false, false, false, false, false, true, false, true},
  };
  for (const Row &r : rows) {
    // The trace adds the bit width to a failure message. i8 and ui8 share width 8, so for that
    // width the message alone does not tell the two rows apart.
    SCOPED_TRACE(testing::Message()
                 << "bit width " << r.attr.getElementType().getIntOrFloatBitWidth());
    EXPECT_EQ(succeeded(r.attr.tryGetValues<bool>()), r.asBool);
    EXPECT_EQ(succeeded(r.attr.tryGetValues<int8_t>()), r.asI8);
    EXPECT_EQ(succeeded(r.attr.tryGetValues<int16_t>()), r.asI16);
    EXPECT_EQ(succeeded(r.attr.tryGetValues<int32_t>()), r.asI32);
    EXPECT_EQ(succeeded(r.attr.tryGetValues<int64_t>()), r.asI64);
    EXPECT_EQ(succeeded(r.attr.tryGetValues<float>()), r.asFloat);
    EXPECT_EQ(succeeded(r.attr.tryGetValues<double>()), r.asDouble);
    EXPECT_EQ(succeeded(r.attr.tryGetValues<ruda::APInt>()), r.asAPInt);
    EXPECT_EQ(succeeded(r.attr.tryGetValues<ruda::APFloat>()), r.asAPFloat);
  }
  // The range of a splat holds the element count.
  auto range = ai32.tryGetValues<int32_t>();
  ASSERT_TRUE(succeeded(range));
  // The data is all zeros and stored once, but the range still covers both elements.
  EXPECT_EQ(range->size(), 2u);

  // A resource attribute gives no values.
  auto resource =
      DenseResourceElementsAttr::get(tensor({2}, i32), "r", HeapAsmResourceBlob::allocate(8, 4));
  // The element type matches and the 8 bytes fit two i32 values, so the failure comes from the
  // kind of attribute, not from its type or size.
  EXPECT_TRUE(failed(ruda::cast<ElementsAttr>(Attribute(resource)).tryGetValues<int32_t>()));
}

TEST_F(DenseElementsAttrTest, ReshapeAndMapValues) {
  int32_t values[] = {1, 2, 3, 4, 5, 6};
  auto a = DenseElementsAttr::get(tensor({2, 3}, i32), ArrayRef<int32_t>(values));
  ASSERT_TRUE(a);
  // Reshaping needs the same number of elements and the same element type. 3x2 also has 6
  // elements; the shape {4} and the i64 element type below are both refused with null.
  auto r = a.reshape(tensor({3, 2}, i32));
  ASSERT_TRUE(r);
  // The flat order of the data does not change, so the last element is still 6.
  EXPECT_EQ(r.getValues<int32_t>()[5], 6);
  EXPECT_FALSE(a.reshape(tensor({4}, i32)));
  EXPECT_FALSE(a.reshape(tensor({2, 3}, i64)));

  // The function must return values of the new element type's width, here 8 bits. The largest
  // result is 6 * 10 = 60, which fits, and the shape is carried over.
  auto mapped =
      ruda::cast<DenseIntElementsAttr>(Attribute(a)).mapValues(i8, [](const ruda::APInt &v) {
        return ruda::APInt(8, v.getZExtValue() * 10);
      });
  ASSERT_TRUE(mapped);
  EXPECT_EQ(mapped.getElementType(), i8);
  EXPECT_EQ(mapped.getType().getShape(), ArrayRef<int64_t>({2, 3}));
  EXPECT_EQ(mapped.getValues<int8_t>()[2], 30);

  // Mapping every element to one value gives a splat.
  auto zeros = a.mapValues(i32, [](const ruda::APInt &) { return ruda::APInt(32, 0); });
  ASSERT_TRUE(zeros);
  // The results are examined for equality just as given values are, so a mapping can turn full
  // data into a splat.
  EXPECT_TRUE(zeros.isSplat());
}

TEST_F(DenseElementsAttrTest, RawIntOrFloatChecksTheElementSize) {
  int32_t values[] = {1, 2};
  ArrayRef<char> bytes(reinterpret_cast<const char *>(values), sizeof(values));
  // The arguments after the bytes describe the caller's elements: their size in bytes, then
  // whether they are integers, then whether they are signed. They must agree with the tensor's
  // element type.
  EXPECT_TRUE(DenseElementsAttr::getRawIntOrFloat(tensor({2}, i32), bytes, 4, true, true));
  // Size and byte count fit i32, but the data is described as not being integers, so it is
  // refused.
  EXPECT_FALSE(DenseElementsAttr::getRawIntOrFloat(tensor({2}, i32), bytes, 4, false, true));
  // Eight bytes are one i64 element.
  EXPECT_TRUE(DenseElementsAttr::getRawIntOrFloat(tensor({1}, i64), bytes, 8, true, true));
  // The 8 bytes would also pass as a single i64 value, so it is the stated element size of 4 that
  // causes the refusal.
  EXPECT_FALSE(DenseElementsAttr::getRawIntOrFloat(tensor({2}, i64), bytes, 4, true, true));
  EXPECT_TRUE(DenseElementsAttr::getRawIntOrFloat(tensor({2}, f32), bytes, 4, false, true));
}

}  // namespace

namespace {

TEST_F(DenseElementsAttrTest, OwnedRawBuffersAreTakenOverOrFreed) {
  // Four bytes are copied for each value, so the buffer must be at least that large: four values
  // need the 16 bytes used below.
  auto fill = [](DenseElementsAttr::OwnedRawBuffer &buffer, std::vector<int32_t> values) {
    std::memcpy(buffer.data(), values.data(), values.size() * 4);
  };
  // New, not a splat: the attribute keeps the buffer as its data.
  DenseElementsAttr::OwnedRawBuffer first(16);
  fill(first, {1, 2, 3, 4});
  // The address is noted before the move, because the buffer object gives its memory away in the
  // call below.
  const char *bytes = first.data();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 16, 0u);
  auto a = DenseElementsAttr::getFromOwnedRawBuffer(tensor({4}, i32), std::move(first));
  ASSERT_TRUE(a);
  // The same address shows that the bytes were taken over without a copy.
  EXPECT_EQ(a.getRawData().data(), bytes);
  EXPECT_EQ(a.getValues<int32_t>()[3], 4);

  // Equal to an attribute that exists: that one, and the buffer is freed.
  DenseElementsAttr::OwnedRawBuffer again(16);
  fill(again, {1, 2, 3, 4});
  // The contents and type match the first attribute, so that one is returned and the second buffer
  // is not needed.
  EXPECT_EQ(DenseElementsAttr::getFromOwnedRawBuffer(tensor({4}, i32), std::move(again)), a);

  // All elements equal: stored as a splat of one element, not the buffer.
  DenseElementsAttr::OwnedRawBuffer same(16);
  fill(same, {7, 7, 7, 7});
  const char *sameBytes = same.data();
  auto splat = DenseElementsAttr::getFromOwnedRawBuffer(tensor({4}, i32), std::move(same));
  ASSERT_TRUE(splat);
  EXPECT_TRUE(splat.isSplat());
  EXPECT_NE(splat.getRawData().data(), sameBytes);
  // Only one element of the 16 bytes handed over is kept.
  EXPECT_EQ(splat.getRawData().size(), 4u);

  // The wrong size for the type: null, the buffer freed.
  DenseElementsAttr::OwnedRawBuffer odd(12);
  fill(odd, {1, 2, 3});
  // The tensor needs 16 bytes, or 4 for a splat, and 12 is neither.
  EXPECT_FALSE(DenseElementsAttr::getFromOwnedRawBuffer(tensor({4}, i32), std::move(odd)));
  // An empty buffer gives an empty attribute.
  auto empty = DenseElementsAttr::getFromOwnedRawBuffer(tensor({0, 3}, i32),
                                                        DenseElementsAttr::OwnedRawBuffer(0));
  // 0 * 3 gives no elements, so zero bytes are the whole data here, whereas an empty buffer for
  // the 2x3 shape was refused above.
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.getNumElements(), 0);
}

}  // namespace
