// SmallVector with element types that own resources, across the switch from
// inline to heap storage, with arguments that alias the vector itself.
#include "ruda/ArrayRef.h"
#include "ruda/SmallVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ruda;

namespace {

/// Counts live instances, so leaks and double destruction show up.
struct Tracked {
  // Raised by each constructor and lowered by the destructor. Assignment leaves it alone because
  // both objects already exist.
  static int live;
  std::string value;
  // The "?" makes default-constructed elements visible, as when resize grows the vector without a
  // given value.
  Tracked() : value("?") { ++live; }
  Tracked(std::string v) : value(std::move(v)) { ++live; }
  Tracked(const Tracked &other) : value(other.value) { ++live; }
  // Marks the source, so an element read after being moved from shows up in the joined text. The
  // source still counts as live until it is destroyed.
  Tracked(Tracked &&other) : value(std::move(other.value)) {
    ++live;
    other.value = "moved";
  }
  Tracked &operator=(const Tracked &) = default;
  Tracked &operator=(Tracked &&) = default;
  ~Tracked() { --live; }
  bool operator==(const Tracked &other) const { return value == other.value; }
};
int Tracked::live = 0;

// Puts a comma before an element once there is some output. This relies on non-empty element
// values, since an empty first one would lose its separator.
template <typename Vec>
std::string join(const Vec &v) {
  std::string out;
  for (const auto &x : v) {
    if (!out.empty())
      out += ",";
    out += x.value;
  }
  return out;
}

// TearDown runs after the test body has returned and its local vectors are gone, so a remaining
// count means a leak, and a negative one a double destruction.
class SmallVectorTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(Tracked::live, 0); }
};

TEST_F(SmallVectorTest, GrowsPastInlineBufferKeepingContents) {
  SmallVector<Tracked, 2> v;
  EXPECT_EQ(v.capacity(), 2u);
  for (int i = 0; i < 100; ++i)
    v.emplace_back(std::to_string(i));
  ASSERT_EQ(v.size(), 100u);
  EXPECT_GE(v.capacity(), 100u);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(v[i].value, std::to_string(i));
  // Growing moves elements to a new buffer; a count of exactly 100 shows that those left in the
  // old buffers were destroyed.
  EXPECT_EQ(Tracked::live, 100);
  v.pop_back();
  // The plain pop_back has dropped "99", so the value returned here is "98".
  EXPECT_EQ(v.pop_back_val().value, "98");
  v.truncate(3);
  EXPECT_EQ(join(v), "0,1,2");
  EXPECT_EQ(Tracked::live, 3);
}

TEST_F(SmallVectorTest, PushBackOfOwnElementWhileGrowing) {
  // With room for one inline element, the first push_back below already has to move to the heap.
  SmallVector<Tracked, 1> v;
  v.emplace_back("a");
  // Each push_back reallocates at some point while its argument lives in the
  // old buffer.
  for (int i = 0; i < 10; ++i)
    v.push_back(v[0]);
  EXPECT_EQ(v.size(), 11u);
  for (const Tracked &t : v)
    EXPECT_EQ(t.value, "a");
  SmallVector<Tracked, 1> w;
  w.emplace_back("x");
  // The argument sits in the buffer that is being both replaced and shifted, so its value must be
  // secured before the old slot is touched.
  w.insert(w.begin(), w.back());
  // The source range is the vector itself; growing from 2 to 4 elements must not leave these
  // iterators reading a released buffer.
  w.append(w.begin(), w.end());
  EXPECT_EQ(join(w), "x,x,x,x");
}

TEST_F(SmallVectorTest, InsertAndEraseTable) {
  struct Case {
    const char *name;
    // A plain function pointer is enough because the lambdas capture nothing; converting a generic
    // lambda fixes its `auto` parameter to this vector type.
    void (*edit)(SmallVector<Tracked, 4> &);
    const char *expected;
  };
  // Each edit starts from a, b, c in a vector with four inline slots. Inserting one element fits
  // in place, while "insert n" ends with six and needs the heap. In "assign own element" the
  // argument is v[1], so "b" has to survive the overwriting of the old contents.
  const Case cases[] = {
      {"insert front", [](auto &v) { v.insert(v.begin(), Tracked("X")); }, "X,a,b,c"},
      {"insert end", [](auto &v) { v.insert(v.end(), Tracked("X")); }, "a,b,c,X"},
      {"insert n", [](auto &v) { v.insert(v.begin() + 1, 3, Tracked("X")); }, "a,X,X,X,b,c"},
      {"insert range",
       [](auto &v) {
         // The source array dies when the lambda returns, so it no longer counts when the live
         // total is compared with the vector's size.
         Tracked src[] = {Tracked("X"), Tracked("Y")};
         v.insert(v.begin() + 2, std::begin(src), std::end(src));
       },
       "a,b,X,Y,c"},
      {"insert list",
       [](auto &v) {
         // Elements of an initializer list are const, so they are copied into the vector, never
         // moved.
         v.insert(v.begin(), {Tracked("X"), Tracked("Y")});
       },
       "X,Y,a,b,c"},
      {"emplace middle", [](auto &v) { v.emplace(v.begin() + 1, "X"); }, "a,X,b,c"},
      {"erase one", [](auto &v) { v.erase(v.begin() + 1); }, "a,c"},
      {"erase range", [](auto &v) { v.erase(v.begin(), v.begin() + 2); }, "c"},
      {"erase all", [](auto &v) { v.erase(v.begin(), v.end()); }, ""},
      {"resize up", [](auto &v) { v.resize(5); }, "a,b,c,?,?"},
      {"resize value", [](auto &v) { v.resize(4, Tracked("Z")); }, "a,b,c,Z"},
      {"resize down", [](auto &v) { v.resize(1); }, "a"},
      {"assign n", [](auto &v) { v.assign(6, Tracked("Q")); }, "Q,Q,Q,Q,Q,Q"},
      {"assign own element", [](auto &v) { v.assign(2, v[1]); }, "b,b"},
      {"append n", [](auto &v) { v.append(2, Tracked("N")); }, "a,b,c,N,N"},
      {"append list", [](auto &v) { v.append({Tracked("L")}); }, "a,b,c,L"},
      {"clear", [](auto &v) { v.clear(); }, ""},
  };
  for (const Case &c : cases) {
    SmallVector<Tracked, 4> v;
    for (const char *s : {"a", "b", "c"})
      v.emplace_back(s);
    c.edit(v);
    EXPECT_EQ(join(v), c.expected) << c.name;
    // Besides the text, the number of live objects must equal the size, which catches a slot left
    // constructed after an erase or destroyed twice.
    EXPECT_EQ(Tracked::live, static_cast<int>(v.size())) << c.name;
  }
}

TEST_F(SmallVectorTest, CopyMoveAndSwapAcrossInlineSizes) {
  // The sizes straddle the inline capacities: 0 and 1 fit in all the vectors, 3 overflows `small`
  // but fits in `copy`, and 20 overflows them all.
  for (int n : {0, 1, 3, 20}) {
    SmallVector<Tracked, 2> small;
    for (int i = 0; i < n; ++i)
      small.emplace_back(std::to_string(i));
    std::string expected = join(small);

    SmallVector<Tracked, 8> copy(small);
    EXPECT_EQ(join(copy), expected);
    // The source and target have different inline capacities, so with one or two elements an
    // inline source has no heap buffer to hand over.
    SmallVector<Tracked, 1> moved(std::move(small));
    EXPECT_EQ(join(moved), expected);
    EXPECT_TRUE(small.empty());
    // The moved-from vector stays usable.
    small.emplace_back("again");
    EXPECT_EQ(join(small), "again");

    SmallVector<Tracked, 4> other;
    other.emplace_back("o");
    // For n = 20 one side is on the heap and the other holds a single element, so swapping has to
    // work between unequal storage and sizes.
    other.swap(moved);
    EXPECT_EQ(join(other), expected);
    EXPECT_EQ(join(moved), "o");

    SmallVector<Tracked, 4> assigned;
    assigned = copy;
    EXPECT_EQ(join(assigned), expected);
    // The target already holds elements here, and they must be released or overwritten without a
    // leak.
    assigned = std::move(copy);
    EXPECT_EQ(join(assigned), expected);
    EXPECT_TRUE((assigned == SmallVector<Tracked, 4>(assigned)));
  }
}

// unique_ptr cannot be copied, so growth, erase and insert have to move their elements for this
// test even to compile.
TEST_F(SmallVectorTest, MoveOnlyElements) {
  SmallVector<std::unique_ptr<int>, 2> v;
  for (int i = 0; i < 10; ++i)
    v.push_back(std::make_unique<int>(i));
  // Removes the value 3. With -1 then put in front, the order is -1, 0, 1, 2, 4 up to 9, so index
  // 3 holds 2 and index 4 holds 4.
  v.erase(v.begin() + 3);
  v.insert(v.begin(), std::make_unique<int>(-1));
  SmallVector<std::unique_ptr<int>, 2> w(std::move(v));
  ASSERT_EQ(w.size(), 10u);
  EXPECT_EQ(*w[0], -1);
  EXPECT_EQ(*w[3], 2);
  EXPECT_EQ(*w[4], 4);
  EXPECT_EQ(*w.back(), 9);
}

TEST_F(SmallVectorTest, DefaultInlineSizeAndConversions) {
  // The default keeps the whole object near 64 bytes.
  EXPECT_LE(sizeof(SmallVector<int64_t>), 64u);
  EXPECT_GE(SmallVector<int64_t>().capacity(), 4u);
  EXPECT_GE(SmallVector<std::string>().capacity(), 1u);

  int64_t raw[] = {3, 1, 2};
  // The braces matter: with parentheses around `raw`, the line would declare a function named v.
  SmallVector<int64_t> v(ArrayRef<int64_t>{raw});
  EXPECT_EQ(v, (SmallVector<int64_t>{3, 1, 2}));
  EXPECT_EQ(to_vector(ArrayRef<int64_t>(raw)).size(), 3u);
  // The ordering is lexicographic: the first elements tie and 2 < 3 decides.
  EXPECT_TRUE(SmallVector<int>({1, 2}) < SmallVector<int>({1, 3}));
  EXPECT_EQ(ArrayRef<int64_t>(v), ArrayRef<int64_t>(raw));
}

TEST(ArrayRefTest, SlicesAndComparison) {
  int64_t raw[] = {1, 2, 3, 4, 5};
  ArrayRef<int64_t> a(raw);
  // The array behind a braced list lives until the end of the full expression, so these expected
  // views are written inside the macro and not kept in named variables.
  EXPECT_EQ(a.drop_front(2), (ArrayRef<int64_t>{3, 4, 5}));
  EXPECT_EQ(a.drop_back(), (ArrayRef<int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(a.take_front(2), (ArrayRef<int64_t>{1, 2}));
  // A count beyond the size is cut to the size, so asking for 9 of 5 elements gives all of them.
  EXPECT_EQ(a.take_back(9), a);
  EXPECT_EQ(a.slice(1, 3), (ArrayRef<int64_t>{2, 3, 4}));
  // Slicing at exactly the size is allowed and gives an empty view.
  EXPECT_TRUE(a.slice(5).empty());
  EXPECT_EQ(a.front(), 1);
  EXPECT_EQ(a.back(), 5);
  EXPECT_EQ(a.vec(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
  EXPECT_NE(a, a.drop_back());
  int64_t one = 7;
  // A single object can be viewed as a one-element array. The view points at `one` itself, which
  // has to outlive it.
  EXPECT_EQ(ArrayRef<int64_t>(one).size(), 1u);
  MutableArrayRef<int64_t> m(raw);
  // Writes through to `raw`, which `a` views as well, so this comes after the checks that expect 1
  // as the first element.
  m[0] = 9;
  EXPECT_EQ(raw[0], 9);
}

}  // namespace
