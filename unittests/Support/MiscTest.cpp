// Results, casting, range helpers, hashing and the bump allocator.
#include "ruda/Allocator.h"
#include "ruda/Casting.h"
#include "ruda/Hashing.h"
#include "ruda/LogicalResult.h"
#include "ruda/STLExtras.h"
#include "ruda/SmallVector.h"
#include "ruda/StringRef.h"
#include "ruda/raw_ostream.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

using namespace ruda;

namespace {

// Both returns convert implicitly to FailureOr<int>. An odd argument has no result: half(4) holds
// 2, half(3) holds a failure.
FailureOr<int> half(int x) {
  if (x % 2)
    return failure();
  return x / 2;
}

TEST(LogicalResultTest, ResultsAndParseResult) {
  EXPECT_TRUE(succeeded(success()));
  EXPECT_TRUE(failed(failure()));
  // The bool argument says whether the named outcome applies, so success(false) is a failure and
  // failure(false) a success.
  EXPECT_TRUE(failed(success(false)));
  EXPECT_TRUE(succeeded(failure(false)));
  EXPECT_TRUE(succeeded(half(4)));
  // Dereferencing is valid because half(4) succeeded; a failed FailureOr has no value to read.
  EXPECT_EQ(*half(4), 2);
  EXPECT_TRUE(failed(half(3)));
  FailureOr<std::string> s = std::string("abc");
  EXPECT_EQ(s->size(), 3u);
  ParseResult ok = success(), bad = failure();
  EXPECT_FALSE(static_cast<bool>(ok));
  EXPECT_TRUE(static_cast<bool>(bad));  // true means failure, for chaining with ||
  // `ok` converts to false, so the second operand is evaluated and its failure becomes the result.
  // In a chain of parse calls, the first failure ends the evaluation.
  EXPECT_TRUE(ok || bad);
}

// A pointer hierarchy and a value-handle hierarchy, as the IR uses them.
struct Shape {
  // The tag the classof functions read: 1 marks a Circle and 2 a Square. Nothing sets it
  // automatically, so a test must assign it before casting.
  int kind;
};
struct Circle : Shape {
  static bool classof(const Shape *s) { return s->kind == 1; }
};
struct Square : Shape {
  static bool classof(const Shape *s) { return s->kind == 2; }
};
struct Storage {
  int kind;
};
// A small value around a Storage pointer, tested for null through its explicit bool conversion. A
// default-constructed one is null.
struct Handle {
  Handle() = default;
  Handle(Storage *impl) : impl(impl) {}
  explicit operator bool() const { return impl != nullptr; }
  Storage *getImpl() const { return impl; }
  Storage *impl = nullptr;
};
// Adds no state, just a condition on the storage. The inherited constructor lets one be built
// straight from a Storage pointer.
struct EvenHandle : Handle {
  using Handle::Handle;
  // Dereferences the storage, so it must not be called on a null handle.
  static bool classof(Handle h) { return h.getImpl()->kind % 2 == 0; }
};
// Not derived from Shape, so a cast to it cannot yield a converted pointer and has to produce a
// Wrapper object.
struct Wrapper {  // a typed view built from a pointer
  Wrapper() = default;
  explicit Wrapper(Shape *s) : shape(s) {}
  static bool classof(Shape *s) { return s->kind == 2; }
  explicit operator bool() const { return shape != nullptr; }
  Shape *shape = nullptr;
};

TEST(CastingTest, PointersHandlesAndWrappers) {
  Circle circle;
  circle.kind = 1;
  Square square;
  square.kind = 2;
  Shape *c = &circle, *s = &square, *none = nullptr;
  EXPECT_TRUE(isa<Circle>(c));
  EXPECT_FALSE(isa<Circle>(s));
  // With several types, isa holds if one of them matches. The extra parentheses keep the macro
  // from splitting its argument at the comma between the template arguments.
  EXPECT_TRUE((isa<Circle, Square>(s)));
  EXPECT_EQ(dyn_cast<Circle>(c), &circle);
  EXPECT_EQ(dyn_cast<Circle>(s), nullptr);
  EXPECT_EQ(cast<Square>(s), &square);
  // Circle::classof would read `kind` through the null pointer, so the null test has to come
  // before it. The two casts below depend on the same order.
  EXPECT_FALSE(isa_and_nonnull<Circle>(none));
  EXPECT_EQ(dyn_cast_or_null<Circle>(none), nullptr);
  EXPECT_EQ(cast_or_null<Circle>(none), nullptr);
  const Shape *constShape = c;
  // Casting from a pointer to const must not drop the const.
  static_assert(std::is_same_v<decltype(cast<Circle>(constShape)), const Circle *>);
  // Shape has no classof, so this has to be settled from the static types alone.
  EXPECT_TRUE(isa<Shape>(&circle));  // upcasts always hold

  Storage even{4}, odd{3};
  Handle h(&even), o(&odd), null;
  EXPECT_TRUE(isa<EvenHandle>(h));
  EXPECT_FALSE(isa<EvenHandle>(o));
  static_assert(std::is_same_v<decltype(dyn_cast<EvenHandle>(h)), EvenHandle>);
  EXPECT_EQ(dyn_cast<EvenHandle>(h).getImpl(), &even);
  // A failed cast between handles gives a null handle by value, where the pointer form gives
  // nullptr.
  EXPECT_FALSE(dyn_cast<EvenHandle>(o));
  // EvenHandle::classof would dereference the null storage, so these variants must check the
  // handle first.
  EXPECT_FALSE(dyn_cast_or_null<EvenHandle>(null));
  EXPECT_FALSE(isa_and_nonnull<EvenHandle>(null));
  EXPECT_EQ(cast<EvenHandle>(h).getImpl(), &even);

  static_assert(std::is_same_v<decltype(dyn_cast<Wrapper>(s)), Wrapper>);
  EXPECT_EQ(dyn_cast<Wrapper>(s).shape, s);
  EXPECT_FALSE(dyn_cast<Wrapper>(c));
  EXPECT_TRUE(isa<Wrapper>(s));
}

TEST(STLExtrasTest, RangeAdaptors) {
  std::vector<int> v = {10, 20, 30};
  std::list<std::string> l = {"a", "b"};
  // The loops append to one string with '|' between sections, so the expected literal can be read
  // section by section.
  std::string out;
  raw_string_ostream os(out);
  for (auto [i, x] : enumerate(v))
    os << i << ':' << x << ' ';
  for (auto it : enumerate(l))
    os << it.index() << it.value();
  os << '|';
  for (auto [x, y] : zip(v, l))  // stops at the shorter range
    os << x << y;
  os << '|';
  // Three ranges at once, ending with the shortest: 10+10 with "a", then 20+20 with "b".
  for (auto [x, y, z] : zip(v, v, l))
    os << x + y << z;
  os << '|';
  interleaveComma(v, os);
  os << '|';
  interleave(
      l, os, [&](const std::string &x) { os << '<' << x << '>'; }, "; ");
  os << '|';
  // This form takes two callbacks, one for the elements and one that runs between neighbours, so
  // there is no trailing '+'.
  interleave(
      v, [&](int x) { os << x; }, [&] { os << '+'; });
  os << '|';
  for (int i : seq(2, 5))
    os << i;
  // The bounds are half-open, and a start beyond the end gives an empty range, so this loop prints
  // nothing.
  for (int i : seq(5, 2))
    os << i;
  os << '|';
  for (int x : drop_begin(v))
    os << x;
  for (int x : reverse(v))
    os << x;
  os << '|';
  for (size_t n : map_range(l, [](const std::string &x) { return x.size() + 1; }))
    os << n;
  EXPECT_EQ(out,
            "0:10 1:20 2:30 0a1b|10a20b|20a40b|10, 20, 30|<a>; <b>|10+20+30|234|20303020"
            "10|22");

  // Writing through enumerate's value and zip's tuple reaches the elements.
  for (auto it : enumerate(v))
    it.value() += static_cast<int>(it.index());
  // The loop variables are copies of the tuple but still refer to the vector's elements. Added
  // indices have made v 10, 21, 32, and adding one gives 11, 22, 33.
  for (auto [x, y] : zip(v, v))
    x = y + 1;
  EXPECT_EQ(v, (std::vector<int>{11, 22, 33}));
}

TEST(STLExtrasTest, AdaptorsKeepTemporaryRangesAlive) {
  // The temporaries die before the loops run unless the adaptor keeps them;
  // the sanitizer build reports any read of a destroyed vector.
  auto makeStrings = [] {
    // The first string has 31 characters, beyond the usual in-object string buffers, so its text
    // sits in heap memory that is freed with the vector.
    return std::vector<std::string>{"long enough to live on the heap", "b"};
  };
  std::string out;
  for (auto [i, s] : enumerate(makeStrings()))
    out += std::to_string(i) + s.substr(0, 4);
  // The two temporaries differ in type and length; the 9 has no partner and is dropped.
  for (auto [x, y] : zip(makeStrings(), SmallVector<int>{7, 8, 9}))
    out += x.substr(0, 1) + std::to_string(y);
  for (const std::string &s : reverse(makeStrings()))
    out += s.substr(0, 1);
  for (const std::string &s : drop_begin(makeStrings()))
    out += s;
  SmallVector<size_t> sizes(
      map_range(makeStrings(), [](const std::string &s) { return s.size(); }));
  EXPECT_EQ(out, "0long1bl7b8blb");
  EXPECT_EQ(sizes, (SmallVector<size_t>{31, 1}));
}

TEST(STLExtrasTest, EarlyIncAndAlgorithms) {
  // The values must be distinct: remove() erases all equal elements, and a duplicate right after
  // the current one would take the already advanced iterator with it. Erasing from a std::list
  // leaves iterators to other elements valid.
  std::list<int> l = {1, 2, 3, 4, 5, 6};
  for (int &x : make_early_inc_range(l))
    if (x % 2 == 0)
      l.remove(x);  // erases the element being visited
  EXPECT_EQ(l, (std::list<int>{1, 3, 5}));

  SmallVector<int> v = {5, 1, 4};
  EXPECT_TRUE(is_contained(v, 4));
  EXPECT_FALSE(is_contained(v, 7));
  EXPECT_TRUE(any_of(v, [](int x) { return x > 4; }));
  EXPECT_TRUE(all_of(v, [](int x) { return x > 0; }));
  EXPECT_TRUE(none_of(v, [](int x) { return x > 5; }));
  EXPECT_EQ(count_if(v, [](int x) { return x > 1; }), 2);
  EXPECT_EQ(*find_if(v, [](int x) { return x < 5; }), 1);
  ruda::sort(v);
  EXPECT_EQ(v, (SmallVector<int>{1, 4, 5}));
  SmallVector<int> doubled = to_vector(map_range(v, [](int x) { return 2 * x; }));
  EXPECT_EQ(doubled, (SmallVector<int>{2, 8, 10}));
  erase_if(doubled, [](int x) { return x == 8; });
  EXPECT_EQ(doubled, (SmallVector<int>{2, 10}));
  EXPECT_TRUE(all_equal(SmallVector<int>{3, 3}));
  EXPECT_FALSE(hasSingleElement(v));

  int calls = 0;
  auto add = [&](int a, int b) {
    ++calls;
    return a + b;
  };
  // The callable is a named local because function_ref refers to it instead of owning it, so it
  // has to outlive `ref`.
  function_ref<int(int, int)> ref = add;
  EXPECT_EQ(ref(2, 3), 5);
  EXPECT_EQ(calls, 1);
}

TEST(HashingTest, ContentHashes) {
  std::string a = "some key", b = "some key";
  // The two strings have separate buffers, so equal hashes mean that content counts and not the
  // address.
  EXPECT_EQ(hash_value(StringRef(a)), hash_value(StringRef(b)));
  // std::string and StringRef must agree, or a key stored as one could not be found through the
  // other.
  EXPECT_EQ(hash_value(StringRef(a)), hash_value(a));
  EXPECT_NE(hash_value(StringRef("some kez")), hash_value(StringRef(a)));
  EXPECT_EQ(hash_combine(1, StringRef("x")), hash_combine(1, StringRef("x")));
  EXPECT_NE(hash_combine(1, 2), hash_combine(2, 1));
  int64_t raw1[] = {1, 2, 3}, raw2[] = {1, 2, 3};
  EXPECT_EQ(hash_combine_range(raw1, raw1 + 3), hash_combine_range(raw2, raw2 + 3));
  EXPECT_NE(hash_combine_range(raw1, raw1 + 3), hash_combine_range(raw1, raw1 + 2));
  // Every length up to a few blocks hashes all its bytes.
  std::string text(200, 'a');
  // Changes just the last byte of each prefix from 1 to 199 characters, so a hash that skipped a
  // tail byte at some length would give equal values there.
  for (size_t len = 1; len < text.size(); ++len) {
    std::string changed = text.substr(0, len);
    changed[len - 1] = 'b';
    EXPECT_NE(hash_value(StringRef(text).take_front(len)), hash_value(StringRef(changed))) << len;
  }
}

TEST(AllocatorTest, AlignmentSlabsAndReset) {
  BumpPtrAllocator allocator;
  // Requests of 3 bytes leave the next free position unaligned, so later requests have to round it
  // up.
  for (size_t align : {1, 2, 8, 16, 64, 4096}) {
    void *p = allocator.Allocate(3, align);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << align;
  }
  char *big = static_cast<char *>(allocator.Allocate(1 << 20, 8));  // its own slab
  big[0] = big[(1 << 20) - 1] = 1;
  // The typed form takes a count of elements, not bytes. With 4-byte ints, this adds the 4000
  // bytes used in the bounds below.
  int *ints = allocator.Allocate<int>(1000);
  for (int i = 0; i < 1000; ++i)
    ints[i] = i;
  EXPECT_GE(allocator.getTotalMemory(), size_t(1 << 20) + 4000);
  EXPECT_GE(allocator.getBytesAllocated(), size_t(1 << 20) + 4000);
  // Gives back everything but one standard slab, so `big` and `ints` must not be used after this.
  allocator.Reset();
  EXPECT_EQ(allocator.getTotalMemory(), BumpPtrAllocator::slabSize);
  EXPECT_NE(allocator.Allocate(16, 8), nullptr);

  // Static because a local class cannot use the automatic variables of the function around it.
  static int destroyed = 0;
  struct Obj {
    std::string s = std::string(50, 'x');  // owns heap memory
    ~Obj() { ++destroyed; }
  };
  {
    // The inner scope ends the allocator's life before the count is read; its destructor is what
    // destroys the objects.
    SpecificBumpPtrAllocator<Obj> objects;
    // Allocate returns raw storage. An object must be constructed in it, since the allocator later
    // runs a destructor on each slot handed out.
    for (int i = 0; i < 500; ++i)
      new (objects.Allocate()) Obj();
  }
  EXPECT_EQ(destroyed, 500);
}

}  // namespace
