// DenseMap and DenseSet: growth and erasure with many keys, keys that all
// collide, content-keyed ArrayRef and string keys, and ownership of entries.
#include "ruda/DenseMap.h"
#include "ruda/DenseSet.h"
#include "ruda/SetVector.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ruda;

namespace {

/// Every key hashes alike, so every lookup walks one probe chain.
struct CollidingInfo {
  // With one hash for all keys, only isEqual can tell them apart. The type supplies no reserved
  // marker keys, so the map has to track free slots without them.
  static unsigned getHashValue(int) { return 42; }
  static bool isEqual(int a, int b) { return a == b; }
};

struct Counted {
  // Number of objects now alive. Copy and move constructors both add one, and a moved-from object
  // counts until its destructor runs, so a leaked or doubly destroyed entry shifts the total.
  // Assignment leaves it alone.
  static int live;
  int value = 0;
  Counted() { ++live; }
  Counted(int v) : value(v) { ++live; }
  Counted(const Counted &o) : value(o.value) { ++live; }
  Counted(Counted &&o) : value(o.value) { ++live; }
  Counted &operator=(const Counted &) = default;
  ~Counted() { --live; }
};
int Counted::live = 0;

/// Applies a deterministic mix of inserts and erases to the map and to a
/// std::map reference, then checks they agree.
template <typename Map>
void churnAndCompare(Map &map, int numKeys) {
  std::map<int, int> reference;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < numKeys; ++k) {
      // The multiplier shares no factor with 600 or 20000, the sizes used below, so each round
      // visits every key once in scattered order. With 600 keys, k = 1 in round 0 gives 7919 % 600
      // - 300 = -181.
      int key = (k * 7919 + round) % numKeys - numKeys / 2;  // negatives too
      // In round 0 no key has come up before, so each erase misses and must return false. Later
      // rounds mix hits with misses.
      if ((k + round) % 3 == 0) {
        EXPECT_EQ(map.erase(key), reference.erase(key) == 1);
      } else {
        map[key] = k;
        reference[key] = k;
      }
    }
  }
  ASSERT_EQ(map.size(), reference.size());
  for (auto [key, value] : reference) {
    ASSERT_TRUE(map.contains(key)) << key;
    EXPECT_EQ(map.lookup(key), value);
  }
  // The loop above shows that no reference entry is lost. This one walks the map itself: at()
  // throws on a stray key, and the count exposes entries visited twice or skipped.
  size_t seen = 0;
  for (auto &entry : map) {
    ++seen;
    EXPECT_EQ(reference.at(entry.first), entry.second);
    EXPECT_EQ(&entry.getFirst(), &entry.first);
  }
  EXPECT_EQ(seen, reference.size());
}

TEST(DenseMapTest, ManyKeysInsertEraseRehash) {
  DenseMap<int, int> map;
  churnAndCompare(map, 20000);
  DenseMap<int, int> copy = map;
  EXPECT_TRUE(copy == map);
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(map.contains(0));
}

TEST(DenseMapTest, AllKeysColliding) {
  DenseMap<int, int, CollidingInfo> map;
  // Lookups here cost time proportional to the chain, so the key count is far smaller than in the
  // test above.
  churnAndCompare(map, 600);
}

TEST(DenseMapTest, InsertFamilySemantics) {
  DenseMap<std::string, int> map;
  auto [it, inserted] = map.insert({"a", 1});
  EXPECT_TRUE(inserted);
  EXPECT_EQ(it->second, 1);
  auto again = map.insert({"a", 2});
  EXPECT_FALSE(again.second);
  EXPECT_EQ(again.first->second, 1);  // insert keeps the old value
  EXPECT_FALSE(map.try_emplace("a", 3).second);
  EXPECT_EQ(map.lookup("a"), 1);
  map.insert_or_assign("a", 4);
  EXPECT_EQ(map.at("a"), 4);
  // A missing key yields a default value without being inserted, as the count on the next line and
  // the later size of 2 confirm.
  EXPECT_EQ(map.lookup("missing"), 0);
  EXPECT_EQ(map.count("missing"), 0u);
  EXPECT_EQ(map.find("missing"), map.end());
  // The subscript first creates the entry with 0, then adds 5.
  map["b"] += 5;
  EXPECT_EQ(map.size(), 2u);
  map.erase(map.find("b"));
  EXPECT_EQ(map.size(), 1u);
  EXPECT_FALSE(map.erase("b"));
}

TEST(DenseMapTest, ArrayRefKeysHashByContent) {
  // Two storages with equal contents are one key; a different one is not.
  std::vector<int32_t> first = {0, 2, 1, 3}, second = {0, 2, 1, 3}, other = {0, 1, 2, 3};
  DenseMap<ArrayRef<int32_t>, int> map;
  // The key refers to the vector's elements without owning them, so the vectors are declared
  // before the map and outlive it.
  map[ArrayRef<int32_t>(first)] = 1;
  EXPECT_EQ(map.lookup(ArrayRef<int32_t>(second)), 1);
  EXPECT_FALSE(map.contains(ArrayRef<int32_t>(other)));
  // The empty sequence must be reported absent here and then work as an ordinary key once it is
  // stored.
  EXPECT_FALSE(map.contains(ArrayRef<int32_t>()));
  map[ArrayRef<int32_t>()] = 2;
  EXPECT_EQ(map.lookup(ArrayRef<int32_t>()), 2);
  EXPECT_FALSE(map.try_emplace(ArrayRef<int32_t>(second), 9).second);
  EXPECT_EQ(map.size(), 2u);

  // Many distinct sequences of one length, to exercise the byte hash.
  DenseMap<ArrayRef<int64_t>, int> many;
  std::vector<std::vector<int64_t>> storage;
  // Quotient and remainder by 10 identify i, so all 2000 sequences differ: 1234 gives {4, 123, 7}.
  // The full size checked below shows that none were merged.
  for (int64_t i = 0; i < 2000; ++i)
    storage.push_back({i % 10, i / 10, 7});
  for (size_t i = 0; i < storage.size(); ++i)
    many[ArrayRef<int64_t>(storage[i])] = static_cast<int>(i);
  EXPECT_EQ(many.size(), storage.size());
  for (size_t i = 0; i < storage.size(); ++i)
    EXPECT_EQ(many.lookup(ArrayRef<int64_t>(storage[i])), static_cast<int>(i));
}

TEST(DenseMapTest, OwnsItsEntries) {
  {
    DenseMap<int, Counted> map;
    for (int i = 0; i < 1000; ++i)
      map.try_emplace(i, i);
    for (int i = 0; i < 1000; i += 2)
      map.erase(i);
    // Only the 500 odd keys remain, so erased slots and buckets abandoned during growth must hold
    // no live value.
    EXPECT_EQ(Counted::live, 500);
    DenseMap<int, Counted> copy(map);
    EXPECT_EQ(Counted::live, 1000);
    DenseMap<int, Counted> moved(std::move(copy));
    // Moving must leave no second set of values behind in the source.
    EXPECT_EQ(Counted::live, 1000);
    // Assignment replaces 500 old values with 500 copies. Without destroying the old ones the
    // total would reach 1500.
    map = moved;
    EXPECT_EQ(Counted::live, 1000);
  }
  EXPECT_EQ(Counted::live, 0);
  DenseMap<StringRef, std::unique_ptr<int>> owning;
  owning["x"] = std::make_unique<int>(1);
  // Growing the table has to move the values, since a unique_ptr cannot be copied.
  owning.reserve(1000);
  EXPECT_EQ(*owning["x"], 1);
}

TEST(DenseMapTest, EraseWhileIterating) {
  DenseMap<int, int> map;
  for (int i = 0; i < 100; ++i)
    map[i] = i;
  for (auto it = map.begin(); it != map.end();) {
    // The iterator steps on before its old position is erased. This also relies on erase leaving
    // the other entries where they are.
    auto current = it++;
    if (current->first % 4 != 0)
      map.erase(current);
  }
  EXPECT_EQ(map.size(), 25u);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(map.contains(i), i % 4 == 0);
}

TEST(DenseSetTest, Basics) {
  DenseSet<StringRef> set;
  std::string a = "abc", b = "abc";
  EXPECT_TRUE(set.insert(a).second);
  EXPECT_FALSE(set.insert(b).second);
  EXPECT_TRUE(set.contains("abc"));
  EXPECT_EQ(set.count("abd"), 0u);
  // Many of these repeat: the first ten are all empty, and lengths past the end are clamped, so i
  // = 95 gives "56789". The loop below therefore compares its count with size() rather than a
  // fixed number.
  for (int i = 0; i < 100; ++i)
    set.insert(StringRef("0123456789").substr(i % 10, i / 10));
  size_t n = 0;
  for (StringRef s : set) {
    (void)s;
    ++n;
  }
  EXPECT_EQ(n, set.size());
  EXPECT_TRUE(set.erase("abc"));
  EXPECT_FALSE(set.contains("abc"));
  DenseSet<int, CollidingInfo> colliding = {1, 2, 3, 2};
  EXPECT_EQ(colliding.size(), 3u);
}

TEST(SetVectorTest, KeepsInsertionOrder) {
  SetVector<int> sv;
  for (int x : {5, 3, 5, 9, 3, 1})
    sv.insert(x);
  EXPECT_EQ(std::vector<int>(sv.begin(), sv.end()), (std::vector<int>{5, 3, 9, 1}));
  EXPECT_TRUE(sv.contains(9));
  // Removal closes the gap and keeps the order, leaving 5, 9, 1, which is why index 1 holds 9
  // below.
  EXPECT_TRUE(sv.remove(3));
  EXPECT_FALSE(sv.remove(3));
  EXPECT_FALSE(sv.contains(3));
  EXPECT_TRUE(sv.insert(3));  // back at the end after removal
  EXPECT_EQ(sv.back(), 3);
  EXPECT_EQ(sv.front(), 5);
  EXPECT_EQ(sv[1], 9);
  // Popping must also drop the element from the membership lookup, not just from the sequence.
  sv.pop_back();
  EXPECT_FALSE(sv.contains(3));
  // Taking the vector empties the sequence and the lookup together, so 5 is no longer found
  // afterwards.
  auto vec = sv.takeVector();
  EXPECT_EQ(std::vector<int>(vec.begin(), vec.end()), (std::vector<int>{5, 9, 1}));
  EXPECT_TRUE(sv.empty());
  EXPECT_FALSE(sv.contains(5));
}

}  // namespace
