// Uniquing of types and attributes: equal parameters give the same object,
// also when many threads create them at once.
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/Location.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace kova;

namespace {

// Each EXPECT_NE below changes one thing about a pair, such as signedness, width, order or element
// type, so a failure points at the part of the key that was lost.
TEST(UniquingTest, EqualParametersGiveTheSameObject) {
  KovaContext ctx;
  Type i32 = IntegerType::get(&ctx, 32);
  EXPECT_EQ(i32, IntegerType::get(&ctx, 32));
  // Signedness belongs to the key. The two-argument get gives the signless type, which differs
  // from a signed type of the same width.
  EXPECT_NE(i32, IntegerType::get(&ctx, 32, IntegerType::Signed));
  EXPECT_NE(i32, IntegerType::get(&ctx, 31));
  EXPECT_EQ(IntegerType::get(&ctx, 7, IntegerType::Unsigned),
            IntegerType::get(&ctx, 7, IntegerType::Unsigned));

  Type f32 = Float32Type::get(&ctx);
  EXPECT_EQ(RankedTensorType::get({2, dynamicSize}, f32),
            RankedTensorType::get({2, dynamicSize}, f32));
  // Both shapes hold the same sizes and 6 elements, so only the order of the dimensions tells them
  // apart.
  EXPECT_NE(RankedTensorType::get({2, 3}, f32), RankedTensorType::get({3, 2}, f32));
  // The encoding is part of the type.
  Attribute enc = StringAttr::get(&ctx, "enc");
  EXPECT_NE(RankedTensorType::get({2}, f32), RankedTensorType::get({2}, f32, enc));
  EXPECT_EQ(RankedTensorType::get({2}, f32, enc).getEncoding(), enc);

  EXPECT_EQ(FunctionType::get(&ctx, {i32, f32}, {i32}), FunctionType::get(&ctx, {i32, f32}, {i32}));
  // Written in a row, both signatures read i32, f32, i32. They differ just in where the inputs
  // end, so a key without that boundary would merge them.
  EXPECT_NE(FunctionType::get(&ctx, {i32}, {f32, i32}), FunctionType::get(&ctx, {i32, f32}, {i32}));

  // The characters decide, not where they are stored: a literal and a temporary std::string give
  // one attribute.
  EXPECT_EQ(StringAttr::get(&ctx, "abc"), StringAttr::get(&ctx, std::string("abc")));
  EXPECT_EQ(IntegerAttr::get(i32, 5), IntegerAttr::get(i32, 5));
  // The value 5 is the same on both sides. The attribute's type is part of the key as well.
  EXPECT_NE(IntegerAttr::get(i32, 5), IntegerAttr::get(IntegerType::get(&ctx, 64), 5));
  EXPECT_EQ(FloatAttr::get(f32, 1.5), FloatAttr::get(f32, 1.5));
  EXPECT_EQ(FileLineColLoc::get(&ctx, "a.kir", 3, 4), FileLineColLoc::get(&ctx, "a.kir", 3, 4));
  EXPECT_NE(FileLineColLoc::get(&ctx, "a.kir", 3, 4), FileLineColLoc::get(&ctx, "a.kir", 4, 3));
}

TEST(UniquingTest, FileLocationsAreUniqueForEveryLineAndColumn) {
  KovaContext ctx;
  // Several columns of one line, and lines far beyond any file's length.
  unsigned lines[] = {1, 2, 1023, 1024, 5000000, 4294967295u};
  // Column 1 appears twice, so each line asks for the same location again after another column
  // came between. With 6 lines this gives 18 entries in `first`.
  unsigned columns[] = {1, 7, 1};
  std::vector<const void *> first;
  for (unsigned line : lines)
    for (unsigned column : columns)
      first.push_back(FileLineColLoc::get(&ctx, "x.kir", line, column).getAsOpaquePointer());
  // `i` walks `first` in step with the loops below, so they must visit lines and columns in the
  // same order as the loop that filled it.
  size_t i = 0;
  for (unsigned line : lines) {
    for (unsigned column : columns) {
      FileLineColLoc loc = FileLineColLoc::get(&ctx, "x.kir", line, column);
      EXPECT_EQ(loc.getAsOpaquePointer(), first[i++]);
      // The largest line, 4294967295, is the maximum of a 32-bit unsigned, so the line must be
      // kept at full width next to the column.
      EXPECT_EQ(loc.getLine(), line);
      EXPECT_EQ(loc.getColumn(), column);
      EXPECT_EQ(loc.getFilename().getValue(), "x.kir");
    }
  }
  EXPECT_NE(FileLineColLoc::get(&ctx, "x.kir", 2, 7), FileLineColLoc::get(&ctx, "x.kir", 2, 1));
  EXPECT_NE(FileLineColLoc::get(&ctx, "y.kir", 2, 7), FileLineColLoc::get(&ctx, "x.kir", 2, 7));
  // Converting to Attribute drops the static class, so isa has to find the kind from the object
  // itself.
  EXPECT_TRUE(ruda::isa<FileLineColLoc>(Attribute(FileLineColLoc::get(&ctx, "x.kir", 9, 9))));
}

TEST(UniquingTest, ContextsDoNotShare) {
  KovaContext a, b;
  // Equality holds within one context only. The same parameters in another context give another
  // object, and getContext leads back to the one it was made in.
  EXPECT_NE(IntegerType::get(&a, 32), IntegerType::get(&b, 32));
  EXPECT_EQ(IntegerType::get(&a, 32).getContext(), &a);
}

TEST(UniquingTest, ClassTestsUseTypeIDs) {
  KovaContext ctx;
  Type i8 = IntegerType::get(&ctx, 8);
  Type tensor = RankedTensorType::get({4}, i8);
  EXPECT_TRUE(ruda::isa<IntegerType>(i8));
  EXPECT_FALSE(ruda::isa<FloatType>(i8));
  // BFloat16Type is converted to Type first, so the test for the broader FloatType is made at run
  // time.
  EXPECT_TRUE(ruda::isa<FloatType>(Type(BFloat16Type::get(&ctx))));
  EXPECT_TRUE(ruda::isa<ShapedType>(tensor));
  EXPECT_TRUE(ruda::isa<TensorType>(tensor));
  EXPECT_FALSE(ruda::isa<ShapedType>(i8));
  // The type ID is that of the concrete class, while the isa tests above also accept broader
  // classes such as ShapedType for a ranked tensor.
  EXPECT_EQ(i8.getTypeID(), TypeID::get<IntegerType>());
  EXPECT_EQ(ruda::cast<ShapedType>(tensor).getElementType(), i8);
}

TEST(UniquingTest, ThreadsCreatingTheSameObjectsAgree) {
  KovaContext ctx;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  // Sized before any thread starts. Each thread then appends to its own seen[t] only, which needs
  // no lock, and leaves the context as the object under contention.
  std::vector<std::vector<const void *>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      Type f32 = Float32Type::get(&ctx);
      for (int i = 0; i < kPerThread; ++i) {
        // Every thread creates the same sequence of new objects.
        Type tensor = RankedTensorType::get({i, 3}, f32);
        Attribute str = StringAttr::get(&ctx, std::string("name").append(std::to_string(i)));
        // Widths run from 32 to 63 and then repeat: i = 0 and i = 32 both use 32 bits, but their
        // values differ, so every attribute is still a new object.
        Attribute intAttr = IntegerAttr::get(IntegerType::get(&ctx, 32 + i % 32), i);
        Attribute loc = FileLineColLoc::get(&ctx, "f.kir", unsigned(i), 1);
        seen[t].push_back(tensor.getAsOpaquePointer());
        seen[t].push_back(str.getAsOpaquePointer());
        seen[t].push_back(intAttr.getAsOpaquePointer());
        seen[t].push_back(loc.getAsOpaquePointer());
      }
    });
  }
  // Joining makes the threads' writes to `seen` visible here. A std::thread destroyed while still
  // joinable would end the program.
  for (std::thread &t : threads)
    t.join();
  for (int t = 1; t < kThreads; ++t)
    EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
  // And the objects are distinct from each other.
  std::vector<const void *> sorted = seen[0];
  // std::unique compares neighbours only, hence the sort. It returns the end when none of the 2000
  // * 4 = 8000 pointers occurs twice.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
}

TEST(UniquingTest, ShapedTypeQueries) {
  KovaContext ctx;
  Type f32 = Float32Type::get(&ctx);
  auto t = ruda::cast<ShapedType>(Type(RankedTensorType::get({2, dynamicSize, 4}, f32)));
  EXPECT_TRUE(t.hasRank());
  EXPECT_EQ(t.getRank(), 3);
  EXPECT_EQ(t.getDimSize(1), ShapedType::kDynamic);
  // Index 7 lies beyond the rank of 3, and the query answers kDynamic for it.
  EXPECT_EQ(t.getDimSize(7), ShapedType::kDynamic);
  EXPECT_FALSE(t.hasStaticShape());
  EXPECT_EQ(t.getNumDynamicDims(), 1);
  EXPECT_EQ(ShapedType::kDynamic, std::numeric_limits<int64_t>::min());

  auto unranked = ruda::cast<ShapedType>(Type(UnrankedTensorType::get(f32)));
  EXPECT_FALSE(unranked.hasRank());
  // A count that cannot be given is -1, which differs from kDynamic, the minimum of int64_t.
  EXPECT_EQ(unranked.getNumElements(), -1);

  // cloneWith keeps the encoding and the kind; no shape keeps the shape.
  Attribute enc = StringAttr::get(&ctx, "e");
  auto encoded = ruda::cast<ShapedType>(Type(RankedTensorType::get({2}, f32, enc)));
  Type i8 = IntegerType::get(&ctx, 8);
  // Shape and element type change together here, from {2} of f32 to {5} of i8, and the encoding
  // must survive.
  auto cloned = ruda::cast<RankedTensorType>(Type(encoded.cloneWith(ArrayRef<int64_t>{5}, i8)));
  EXPECT_EQ(cloned.getEncoding(), enc);
  EXPECT_EQ(cloned.getShape(), ArrayRef<int64_t>({5}));
  auto sameShape = ruda::cast<RankedTensorType>(Type(encoded.cloneWith(std::nullopt, i8)));
  EXPECT_EQ(sameShape.getShape(), ArrayRef<int64_t>({2}));
  EXPECT_EQ(sameShape.getEncoding(), enc);
  auto unranked8 = ruda::cast<ShapedType>(Type(UnrankedTensorType::get(f32)));
  // Without a shape an unranked tensor stays unranked. Given one, as in the next check, it becomes
  // a ranked tensor.
  EXPECT_TRUE(ruda::isa<UnrankedTensorType>(Type(unranked8.cloneWith(std::nullopt, i8))));
  EXPECT_TRUE(ruda::isa<RankedTensorType>(Type(unranked8.cloneWith(ArrayRef<int64_t>{3}, i8))));
  EXPECT_TRUE(ruda::isa<VectorType>(
      Type(ruda::cast<ShapedType>(Type(VectorType::get({4}, f32))).clone(i8))));
}

TEST(UniquingTest, NumElementsDetectsOverflow) {
  struct Case {
    std::vector<int64_t> shape;
    int64_t expected;
  };
  const int64_t big = int64_t(1) << 32;
  // An empty shape is a scalar with one element, and a zero size gives 0. With big = 2^32, big *
  // (big / 2) is 2^63, one more than int64_t holds, while (big - 1) * (big / 2) is 2^63 - 2^31 and
  // still fits. A dynamic size gives -1, as overflow does.
  Case cases[] = {
      {{}, 1},
      {{0, 5}, 0},
      {{2, 3, 4}, 24},
      {{big, big / 2}, -1},  // 2^63 does not fit
      {{big - 1, big / 2}, (big - 1) * (big / 2)},
      {{dynamicSize, 2}, -1},
      {{std::numeric_limits<int64_t>::max(), 2}, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ShapedType::getNumElements(c.shape), c.expected)
        << "shape of rank " << c.shape.size();
}

TEST(UniquingTest, TypePredicates) {
  KovaContext ctx;
  Type si8 = IntegerType::get(&ctx, 8, IntegerType::Signed);
  Type ui8 = IntegerType::get(&ctx, 8, IntegerType::Unsigned);
  Type i8 = IntegerType::get(&ctx, 8);
  // isInteger checks the width alone, so all three kinds of signedness pass.
  for (Type t : {si8, ui8, i8})
    EXPECT_TRUE(t.isInteger(8));
  EXPECT_TRUE(i8.isSignlessInteger(8));
  EXPECT_FALSE(si8.isSignlessInteger());
  EXPECT_TRUE(ui8.isUnsignedInteger(8));
  EXPECT_TRUE(si8.isSignedInteger());
  // Index counts as an integer or index type but not as an integer or float type, which is why the
  // two predicates disagree on it.
  EXPECT_TRUE(Type(IndexType::get(&ctx)).isIntOrIndex());
  EXPECT_FALSE(Type(IndexType::get(&ctx)).isIntOrFloat());

  struct Width {
    Type type;
    unsigned bits;
  } widths[] = {{Float4E2M1FNType::get(&ctx), 4}, {Float6E2M3FNType::get(&ctx), 6},
                {Float6E3M2FNType::get(&ctx), 6}, {Float8E4M3FNType::get(&ctx), 8},
                {Float8E5M2Type::get(&ctx), 8},   {Float8E8M0FNUType::get(&ctx), 8},
                {BFloat16Type::get(&ctx), 16},    {Float16Type::get(&ctx), 16},
                {Float32Type::get(&ctx), 32},     {Float64Type::get(&ctx), 64},
                {IntegerType::get(&ctx, 48), 48}, {NoneType::get(&ctx), 0}};
  // NoneType is in the table to fix the answer for a type that is neither integer nor float: a
  // width of 0.
  for (const Width &w : widths)
    EXPECT_EQ(w.type.getIntOrFloatBitWidth(), w.bits);
}

}  // namespace
