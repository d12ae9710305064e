// IR walks: visit order by order and direction, interrupt and skip, typed
// callbacks, regions and blocks, and erasing during a post-order walk.
#include "OpsTestDialect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kova;
using namespace ops_test;

namespace {

/// The IR walked below (names are the operations'):
///
///   u.root {            // one region, one block
///     u.a
///     u.b { u.c  u.d } { u.e }   // two regions
///     test.pure
///     u.f
///   }
class WalkTest : public ::testing::Test, public OpsTestFixture {
protected:
  // Builds a fresh tree for each test. u.b needs 2 regions because both getRegion(0) and
  // getRegion(1) are filled, and each region gets one block, which is what lets the tests use
  // front() on it.
  void SetUp() override {
    root = make("u.root", {}, {}, 1);
    Block &body = root->getRegion(0).emplaceBlock();
    add(&body, "u.a");
    Operation *b = add(&body, "u.b", {}, {}, 2);
    Block &first = b->getRegion(0).emplaceBlock();
    add(&first, "u.c");
    add(&first, "u.d");
    add(&b->getRegion(1).emplaceBlock(), "u.e");
    add(&body, "test.pure");
    add(&body, "u.f");
  }
  // The root is erased here after each test, so a test body must leave it alive. This is why one
  // erasing test spares the root and the other stops before reaching it.
  void TearDown() override { root->erase(); }

  // Drops a leading "u.", so "u.b" becomes "b" while "test.pure" stays whole. It returns an owned
  // string, so recorded names outlive operations that are erased later. Being static, it can be
  // called from the captureless lambdas in the table.
  static std::string name(Operation *op) {
    StringRef full = op->getName().getStringRef();
    return full.starts_with("u.") ? full.drop_front(2).str() : full.str();
  }

  Operation *root = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(WalkTest, OrdersAndDirections) {
  struct Case {
    const char *what;
    // A plain function pointer, so the lambdas below can capture nothing and get the root as an
    // argument.
    Names (*walk)(Operation *);
    Names expected;
  };
  Case cases[] = {
      {"forward pre-order",
       [](Operation *op) {
         Names seen;
         op->walk<WalkOrder::PreOrder>([&](Operation *o) { seen.push_back(name(o)); });
         return seen;
       },
       {"root", "a", "b", "c", "d", "e", "test.pure", "f"}},
      {"forward post-order",
       [](Operation *op) {
         Names seen;
         // With no template arguments the walk is forward and post-order: u.b follows c, d and e,
         // and the root comes last.
         op->walk([&](Operation *o) { seen.push_back(name(o)); });
         return seen;
       },
       {"a", "c", "d", "e", "b", "test.pure", "f", "root"}},
      {"reverse pre-order",
       [](Operation *op) {
         Names seen;
         // Reversal applies to regions as well as operations, so e from the second region precedes
         // d and c. A parent still comes before its children, which makes this list the exact
         // mirror of the forward post-order one.
         op->walk<WalkOrder::PreOrder, ReverseIterator>(
             [&](Operation *o) { seen.push_back(name(o)); });
         return seen;
       },
       {"root", "f", "test.pure", "b", "e", "d", "c", "a"}},
      {"reverse post-order",
       [](Operation *op) {
         Names seen;
         // Children still precede their parent here, and the list is the mirror of the forward
         // pre-order one.
         op->walk<WalkOrder::PostOrder, ReverseIterator>(
             [&](Operation *o) { seen.push_back(name(o)); });
         return seen;
       },
       {"f", "test.pure", "e", "d", "c", "b", "a", "root"}},
      {"forward pre-order, skipping u.b",
       [](Operation *op) {
         Names seen;
         op->walk<WalkOrder::PreOrder>([&](Operation *o) {
           // The name is recorded before the result is chosen, so b is in the list although its
           // contents are skipped.
           seen.push_back(name(o));
           // Skipping leaves out c, d and e in both regions of u.b, and the walk goes on with its
           // next sibling, test.pure.
           return name(o) == "b" ? WalkResult::skip() : WalkResult::advance();
         });
         return seen;
       },
       {"root", "a", "b", "test.pure", "f"}},
      {"forward pre-order, interrupted at u.c",
       [](Operation *op) {
         Names seen;
         // Interrupting ends the whole walk and not just the current block: d, e, test.pure and f
         // are all missing from the list.
         WalkResult result = op->walk<WalkOrder::PreOrder>([&](Operation *o) {
           seen.push_back(name(o));
           return name(o) == "c" ? WalkResult::interrupt() : WalkResult::advance();
         });
         seen.push_back(result.wasInterrupted() ? "interrupted" : "completed");
         return seen;
       },
       {"root", "a", "b", "c", "interrupted"}},
      {"forward post-order, interrupted at u.e",
       [](Operation *op) {
         Names seen;
         // The interrupt also cuts off the enclosing operations. In post-order u.b and the root
         // are still due when e is visited, so neither appears.
         WalkResult result = op->walk([&](Operation *o) {
           seen.push_back(name(o));
           return name(o) == "e" ? WalkResult::interrupt() : WalkResult::advance();
         });
         seen.push_back(result.wasInterrupted() ? "interrupted" : "completed");
         return seen;
       },
       {"a", "c", "d", "e", "interrupted"}},
      {"reverse post-order, interrupted by a failure at u.d",
       [](Operation *op) {
         Names seen;
         WalkResult result = op->walk<WalkOrder::PostOrder, ReverseIterator>([&](Operation *o) {
           seen.push_back(name(o));
           // A failure converts to an interrupt and a success to an advance. The explicit
           // WalkResult gives the lambda the return type that makes the walk interruptible.
           return WalkResult(name(o) == "d" ? failure() : success());
         });
         seen.push_back(result.wasInterrupted() ? "interrupted" : "completed");
         return seen;
       },
       {"f", "test.pure", "e", "d", "interrupted"}},
      {"a walk that is not interrupted",
       [](Operation *op) {
         Names seen;
         // The callback records nothing, so the outcome is the sole entry.
         WalkResult result = op->walk([&](Operation *o) { return WalkResult::advance(); });
         seen.push_back(result.wasInterrupted() ? "interrupted" : "completed");
         return seen;
       },
       {"completed"}},
      {"typed callback",
       [](Operation *op) {
         Names seen;
         // The parameter type acts as a filter: of the eight operations in the tree the callback
         // runs for test.pure alone.
         op->walk([&](PureOp pure) { seen.push_back(name(pure)); });
         return seen;
       },
       {"test.pure"}},
  };
  // The walks in the table just read the tree, so all cases can share one root.
  for (const Case &c : cases)
    EXPECT_EQ(c.walk(root), c.expected) << c.what;
}

TEST_F(WalkTest, RegionsAndBlocks) {
  // Regions and blocks of u.root, then of u.b: the root's region comes
  // first in pre-order and last in post-order.
  std::vector<unsigned> preRegions, postRegions;
  // Each region is identified by the operation count of its block: 4 for the root's region, then 2
  // and 1 for those of u.b.
  root->walk<WalkOrder::PreOrder>([&](Region *region) {
    preRegions.push_back(unsigned(region->getBlocks().front().getOperations().size()));
  });
  root->walk([&](Region *region) {
    postRegions.push_back(unsigned(region->getBlocks().front().getOperations().size()));
  });
  EXPECT_EQ(preRegions, (std::vector<unsigned>{4, 2, 1}));
  EXPECT_EQ(postRegions, (std::vector<unsigned>{2, 1, 4}));

  unsigned blocks = 0;
  root->walk([&](Block *) { ++blocks; });
  EXPECT_EQ(blocks, 3u);

  // A block's walk covers its operations and what they contain; a region's
  // likewise, without the region's parent.
  Names seen;
  root->getRegion(0).front().walk([&](Operation *o) { seen.push_back(name(o)); });
  EXPECT_EQ(seen, (Names{"a", "c", "d", "e", "b", "test.pure", "f"}));
  seen.clear();
  // begin() is u.a, so the next operation is u.b.
  Operation *b = &*std::next(root->getRegion(0).front().begin());
  // The walk starts inside the region, so u.b itself is not visited. The interrupt on the first
  // operation, u.c, leaves u.d unvisited.
  WalkResult result = b->getRegion(0).walk<WalkOrder::PreOrder>([&](Operation *o) {
    seen.push_back(name(o));
    return WalkResult::interrupt();
  });
  EXPECT_TRUE(result.wasInterrupted());
  EXPECT_EQ(seen, (Names{"c"}));
}

TEST_F(WalkTest, ErasingInPostOrder) {
  // Every operation except the root erases itself when visited; children
  // go before their parents, so each erased operation is already empty.
  Names seen;
  root->walk([&](Operation *o) {
    // The name has to be read before erase(), after which the operation is gone.
    seen.push_back(name(o));
    if (o != root)
      o->erase();
  });
  // The order matches the plain post-order walk, so erasing the current operation neither loses
  // nor repeats one.
  EXPECT_EQ(seen, (Names{"a", "c", "d", "e", "b", "test.pure", "f", "root"}));
  EXPECT_TRUE(root->getRegion(0).front().empty());
}

TEST_F(WalkTest, ErasingInReversePostOrderWithInterrupt) {
  // Erasing while walking backwards; the walk stops after u.b is gone.
  Names seen;
  root->walk<WalkOrder::PostOrder, ReverseIterator>([&](Operation *o) {
    seen.push_back(name(o));
    // Decided before erase(), because o can't be read afterwards.
    bool isB = name(o) == "b";
    o->erase();
    return isB ? WalkResult::interrupt() : WalkResult::advance();
  });
  // The interrupt at u.b means that u.a and the root are never visited, so the unconditional erase
  // above does not reach the root that TearDown needs.
  EXPECT_EQ(seen, (Names{"f", "test.pure", "e", "d", "c", "b"}));
  Names left;
  for (Operation &op : root->getRegion(0).front())
    left.push_back(name(&op));
  EXPECT_EQ(left, (Names{"a"}));
}

}  // namespace
