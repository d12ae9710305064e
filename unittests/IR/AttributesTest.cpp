// Dictionaries (sorted, names unique), named-attribute lists, dense arrays,
// symbol references, and the resource blob manager with its typed views.
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/DialectResourceBlobManager.h"
#include "kova/IR/KovaContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kova;

namespace {

/// `prefix` followed by `i` (built without operator+ on a literal, which
/// trips a false -Wrestrict warning of GCC 12 at -O3).
std::string numbered(const char *prefix, int i) {
  std::string result(prefix);
  result += std::to_string(i);
  return result;
}

// The names come out in the dictionary's own iteration order, so comparing the result with a
// literal list checks order and count as well as content.
std::vector<std::string> namesOf(DictionaryAttr dict) {
  std::vector<std::string> names;
  for (const NamedAttribute &attr : dict)
    names.push_back(attr.getName().str());
  return names;
}

TEST(AttributesTest, DictionaryIsSortedWithUniqueNames) {
  KovaContext ctx;
  Type i32 = IntegerType::get(&ctx, 32);
  // The value type is fixed to i32, so the same name and number give an equal NamedAttribute each
  // time. The identity comparison further down depends on that.
  auto named = [&](StringRef name, int64_t v) {
    return NamedAttribute(StringAttr::get(&ctx, name), IntegerAttr::get(i32, v));
  };
  // "a" is given twice, as 2 and then as 4, and the names are out of order. Three entries must
  // remain, with 4 kept for "a".
  DictionaryAttr dict =
      DictionaryAttr::get(&ctx, {named("b", 1), named("a", 2), named("c", 3), named("a", 4)});
  EXPECT_EQ(namesOf(dict), std::vector<std::string>({"a", "b", "c"}));
  // Of equal names the last one given is kept.
  EXPECT_EQ(ruda::cast<IntegerAttr>(dict.get("a")).getInt(), 4);
  // A name that is absent gives a null attribute, which tests as false.
  EXPECT_FALSE(dict.get("d"));
  // Order of construction does not matter for identity.
  EXPECT_EQ(DictionaryAttr::get(&ctx, {named("a", 4), named("c", 3), named("b", 1)}), dict);
  EXPECT_TRUE(DictionaryAttr::get(&ctx, {}).empty());

  // Sorting is by text, not by identity of the name attributes; a large
  // dictionary is searched by bisection.
  std::vector<NamedAttribute> many;
  // The names go in as k30 down to k1. Sorted by text they run k1, k10, k11 and so on up to k19,
  // then k2, so neither the order of insertion nor the numeric order would pass the check below.
  for (int i = 30; i > 0; --i)
    many.push_back(named(numbered("k", i), i));
  DictionaryAttr big = DictionaryAttr::get(&ctx, many);
  std::vector<std::string> names = namesOf(big);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Each name must be found, not just the first and last. A search that compared names differently
  // from the sort would miss some of them, for instance k2, which stands after k19.
  for (int i = 1; i <= 30; ++i)
    EXPECT_EQ(ruda::cast<IntegerAttr>(big.get(numbered("k", i))).getInt(), i);

  // The two "x" entries have "y" between them, so comparing neighbours in the given order would
  // not find the pair. That is why the call has to say the list is not sorted.
  ruda::SmallVector<NamedAttribute> dup = {named("x", 1), named("y", 1), named("x", 2)};
  auto found = DictionaryAttr::findDuplicate(dup, /*isSorted=*/false);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->getName().getValue(), "x");
}

TEST(AttributesTest, NamedAttrList) {
  KovaContext ctx;
  Type i64 = IntegerType::get(&ctx, 64);
  NamedAttrList list;
  // Appending keeps the order of the calls, so "z" stands before "a" and the list reports itself
  // unsorted. Lookup by name must still work in that state.
  list.append("z", IntegerAttr::get(i64, 1));
  list.append("a", IntegerAttr::get(i64, 2));
  EXPECT_FALSE(list.isSorted());
  EXPECT_EQ(ruda::cast<IntegerAttr>(list.get("z")).getInt(), 1);
  // Setting a name that is present replaces its value and hands back the former one, here 1. The
  // size stays 2 because no entry is added.
  Attribute old = list.set("z", IntegerAttr::get(i64, 3));
  EXPECT_EQ(ruda::cast<IntegerAttr>(old).getInt(), 1);
  EXPECT_EQ(list.size(), 2u);
  // The list is still unsorted here; the dictionary built from it must be sorted and must hold the
  // replaced value 3.
  DictionaryAttr dict = list.getDictionary(&ctx);
  EXPECT_EQ(namesOf(dict), std::vector<std::string>({"a", "z"}));
  EXPECT_EQ(ruda::cast<IntegerAttr>(dict.get("z")).getInt(), 3);
  // Erasing returns the removed value, so the caller can still use it.
  EXPECT_EQ(ruda::cast<IntegerAttr>(list.erase("a")).getInt(), 2);
  EXPECT_FALSE(list.get("a"));
  // The dictionary is requested a second time after the erase. A result kept from the earlier
  // request would still have two entries.
  EXPECT_EQ(list.getDictionary(&ctx).size(), 1u);
}

TEST(AttributesTest, ScalarAttributes) {
  KovaContext ctx;
  Type i8 = IntegerType::get(&ctx, 8);
  // Values are fitted to the type's width.
  auto v = IntegerAttr::get(i8, -1);
  // In 8 bits -1 is 0xFF. getInt sign-extends that to -1, while getUInt zero-extends it to 255.
  EXPECT_EQ(v.getValue().getBitWidth(), 8u);
  EXPECT_EQ(v.getInt(), -1);
  EXPECT_EQ(v.getUInt(), 255u);
  // The 32-bit value is cut to its low 8 bits, 0xFF, and so gives the same attribute as -1 does.
  EXPECT_EQ(IntegerAttr::get(i8, ruda::APInt(32, 0xFFFFFFFF)), v);
  EXPECT_EQ(IntegerAttr::get(Type(IndexType::get(&ctx)), 5).getValue().getBitWidth(), 64u);

  BoolAttr t = BoolAttr::get(&ctx, true);
  EXPECT_TRUE(t.getValue());
  EXPECT_FALSE(BoolAttr::get(&ctx, false).getValue());
  // BoolAttr is recognised by type: a plain IntegerAttr of type i1 qualifies, while the i8
  // attribute does not.
  EXPECT_TRUE(ruda::isa<BoolAttr>(Attribute(IntegerAttr::get(IntegerType::get(&ctx, 1), 1))));
  EXPECT_FALSE(ruda::isa<BoolAttr>(Attribute(v)));
  EXPECT_TRUE(ruda::isa<TypedAttr>(Attribute(t)));

  Type f16 = Float16Type::get(&ctx);
  auto half = FloatAttr::get(f16, 0.1);
  // 0x2E66 has exponent field 11 and fraction 614, which is (1 + 614/1024) / 16, about 0.09998. It
  // is the nearest half-precision value to 0.1.
  EXPECT_EQ(half.getValue().bitcastToAPInt().getZExtValue(), 0x2E66u);  // 0.1 rounded to half
  EXPECT_EQ(&half.getValue().getSemantics(), &ruda::APFloat::IEEEhalf());
  // 2.5 is exact in f32, so the trip through the narrower format loses nothing and plain equality
  // is enough.
  EXPECT_EQ(FloatAttr::get(Type(Float32Type::get(&ctx)), 2.5).getValueAsDouble(), 2.5);
  // A type that is not a float type gives a null attribute instead of a conversion.
  EXPECT_FALSE(FloatAttr::get(i8, 1.0));

  EXPECT_EQ(TypeAttr::get(i8).getValue(), i8);
  EXPECT_EQ(UnitAttr::get(&ctx), UnitAttr::get(&ctx));
}

TEST(AttributesTest, DenseArraysAndSymbolRefs) {
  KovaContext ctx;
  auto perms = DenseI32ArrayAttr::get(&ctx, {1, 0, 2});
  EXPECT_EQ(perms.asArrayRef(), ArrayRef<int32_t>({1, 0, 2}));
  // The element type decides the class. The values 1, 0 and 2 would fit in 64 bits, yet the i32
  // array is not an i64 array.
  EXPECT_TRUE(ruda::isa<DenseI32ArrayAttr>(Attribute(perms)));
  EXPECT_FALSE(ruda::isa<DenseI64ArrayAttr>(Attribute(perms)));
  auto flags = DenseBoolArrayAttr::get(&ctx, {true, false});
  EXPECT_EQ(flags.asArrayRef(), ArrayRef<bool>({true, false}));
  EXPECT_EQ(DenseI64ArrayAttr::get(&ctx, {}).size(), 0);

  // Without nested references the result is a flat reference, which can be held in the narrower
  // class directly.
  FlatSymbolRefAttr flat = SymbolRefAttr::get(&ctx, "f");
  EXPECT_EQ(flat.getValue(), "f");
  // This names "f" inside "outer": the root is where a lookup starts and the leaf is the symbol
  // finally meant.
  SymbolRefAttr nested = SymbolRefAttr::get(&ctx, "outer", {flat});
  EXPECT_FALSE(ruda::isa<FlatSymbolRefAttr>(Attribute(nested)));
  EXPECT_TRUE(ruda::isa<FlatSymbolRefAttr>(Attribute(flat)));
  EXPECT_EQ(nested.getRootReference().getValue(), "outer");
  EXPECT_EQ(nested.getLeafReference().getValue(), "f");
}

TEST(AttributesTest, BlobManagerMakesKeysUniqueAndAligns) {
  KovaContext ctx;
  DialectResourceBlobManager &manager = ctx.getResourceBlobManager();
  // Entries are held by reference across later inserts, and the address of the second is compared
  // below, so an entry must not move when others are added.
  auto &first = manager.insert("w", HeapAsmResourceBlob::allocate(4, 4));
  auto &second = manager.insert("w", HeapAsmResourceBlob::allocate(4, 4));
  // An entry may be made with no data. It still takes a unique key, and its blob pointer is null.
  auto &third = manager.insert("w", std::nullopt);
  EXPECT_EQ(first.getKey(), "w");
  // The first "w" keeps its name; later clashes get the suffixes _0 and _1.
  EXPECT_EQ(second.getKey(), "w_0");
  EXPECT_EQ(third.getKey(), "w_1");
  EXPECT_EQ(third.getBlob(), nullptr);
  EXPECT_EQ(manager.lookup("w_0"), &second);
  EXPECT_EQ(manager.lookup("missing"), nullptr);

  // Misaligned bytes are copied to storage aligned to max(request, 8).
  alignas(64) char raw[80] = {};
  // The data starts one byte past a 64-byte boundary, so its address is odd and meets no alignment
  // above 1.
  for (int i = 0; i < 16; ++i)
    raw[1 + i] = char(i);
  // For 1 and 4 the expected alignment is 8, for 16 and 32 it is the request itself. Even a
  // request of 1, which the odd address already meets, must therefore lead to a copy.
  for (size_t align : {1, 4, 16, 32}) {
    auto &entry = manager.insert(
        "u", UnmanagedAsmResourceBlob::allocateWithAlign(ArrayRef<char>(raw + 1, 16), align));
    const AsmResourceBlob *blob = entry.getBlob();
    ASSERT_NE(blob, nullptr);
    uintptr_t address = reinterpret_cast<uintptr_t>(blob->getData().data());
    EXPECT_EQ(address % std::max<size_t>(align, 8), 0u) << align;
    EXPECT_EQ(blob->getData().size(), 16u);
    EXPECT_EQ(std::memcmp(blob->getData().data(), raw + 1, 16), 0);
  }
}

TEST(AttributesTest, ResourceViews) {
  KovaContext ctx;
  Type si32 = IntegerType::get(&ctx, 32, IntegerType::Signed);
  Type f32 = Float32Type::get(&ctx);
  int32_t values[] = {1, -2, 3};
  // The alignment is taken from the element type int32_t, and the blob holds its own copy of the
  // array.
  auto blob = HeapAsmResourceBlob::allocateAndCopyInferAlign<int32_t>(values);
  auto attr = DenseResourceElementsAttr::get(
      ruda::cast<ShapedType>(Type(RankedTensorType::get({3}, si32))), "blob", std::move(blob));
  // The i32 view accepts any signedness of width 32, not other widths.
  EXPECT_TRUE(ruda::isa<DenseI32ResourceElementsAttr>(Attribute(attr)));
  EXPECT_TRUE(ruda::isa<DenseUI32ResourceElementsAttr>(Attribute(attr)));
  EXPECT_FALSE(ruda::isa<DenseI64ResourceElementsAttr>(Attribute(attr)));
  EXPECT_FALSE(ruda::isa<DenseF32ResourceElementsAttr>(Attribute(attr)));
  EXPECT_TRUE(ruda::isa<DenseRawResourceElementsAttr>(Attribute(attr)));
  // Resource-backed and inline elements are separate classes; what they share is the ElementsAttr
  // interface.
  EXPECT_FALSE(ruda::isa<DenseElementsAttr>(Attribute(attr)));
  EXPECT_TRUE(ruda::isa<ElementsAttr>(Attribute(attr)));
  auto view = ruda::cast<DenseI32ResourceElementsAttr>(Attribute(attr)).tryGetAsArrayRef();
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(*view, ArrayRef<int32_t>(values));

  // A handle without a blob gives no view.
  auto &empty = ctx.getResourceBlobManager().insert("nothing");
  auto noData =
      DenseResourceElementsAttr::get(ruda::cast<ShapedType>(Type(RankedTensorType::get({3}, f32))),
                                     DenseResourceElementsHandle(&empty, nullptr));
  // The cast succeeds because it depends on the type, f32. Only the attempt to read the data finds
  // that there is no blob.
  EXPECT_FALSE(ruda::cast<DenseF32ResourceElementsAttr>(Attribute(noData)).tryGetAsArrayRef());

  // Bool views refuse bytes other than 0 and 1.
  char bytes[] = {0, 1, 2};
  // Three i1 elements take one byte each, so the size is right and it is the value 2 in the last
  // byte that makes the view fail.
  auto boolAttr = DenseResourceElementsAttr::get(
      ruda::cast<ShapedType>(Type(RankedTensorType::get({3}, IntegerType::get(&ctx, 1)))), "b",
      HeapAsmResourceBlob::allocateAndCopyWithAlign(bytes, 1));
  EXPECT_FALSE(ruda::cast<DenseBoolResourceElementsAttr>(Attribute(boolAttr)).tryGetAsArrayRef());
}

}  // namespace
