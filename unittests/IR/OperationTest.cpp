// Operations, values and blocks: use lists under replacement and erasure,
// operand storage changes, attribute kinds, block arguments and operation
// order, deep cloning.
#include "OpsTestDialect.h"

#include "kova/IR/IRMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

using namespace kova;
using namespace ops_test;

namespace {

using Use = std::pair<Operation *, unsigned>;

/// The uses of `value` as (user, operand number), sorted.
std::vector<Use> usesOf(Value value) {
  std::vector<Use> uses;
  for (OpOperand &use : value.getUses())
    uses.push_back({use.getOwner(), use.getOperandNumber()});
  // Sorting removes any dependence on the order of the use list, which replacement may change.
  // Pairs order by operation address first, so the result varies between runs and is fit only for
  // comparing with another sorted list.
  std::sort(uses.begin(), uses.end());
  return uses;
}

// Expected lists are written in reading order, but operation addresses follow no such order, so
// they need the same sort as usesOf().
std::vector<Use> sorted(std::vector<Use> uses) {
  std::sort(uses.begin(), uses.end());
  return uses;
}

/// Checks that the operand slots of `ops` and the use lists of `values`
/// describe the same edges, computed from the operand side.
void expectConsistentUses(ArrayRef<Operation *> ops, ArrayRef<Value> values) {
  // Built from the operand slots alone, so it is independent of the use lists it is compared with.
  // Null operands make no edge. `ops` must hold every user of `values`: a user left out shows up
  // as an extra use.
  std::map<void *, std::vector<Use>> expected;
  for (Operation *op : ops)
    for (unsigned i = 0; i != op->getNumOperands(); ++i)
      if (Value v = op->getOperand(i))
        expected[v.getAsOpaquePointer()].push_back({op, i});
  for (Value v : values) {
    // A value without users has no entry yet; operator[] then gives an empty list, which is the
    // right expectation.
    EXPECT_EQ(usesOf(v), sorted(expected[v.getAsOpaquePointer()]));
    // Each use knows its own slot.
    for (OpOperand &use : v.getUses())
      EXPECT_EQ(&use.getOwner()->getOpOperand(use.getOperandNumber()), &use);
  }
}

// The fixture supplies the types, builder and helpers used below: make() gives an operation
// outside any block, which the test must place or erase, while add() also appends it to a block.
class OperationTest : public ::testing::Test, public OpsTestFixture {};

TEST_F(OperationTest, ResultsAndOperandsOfOneAllocation) {
  Operation *def = make("test.pure", {}, {i32, i32, i32});
  Operation *user = make("test.pure", {def->getResult(2), def->getResult(0)}, {i32});
  ASSERT_EQ(def->getNumResults(), 3u);
  for (unsigned i = 0; i != 3; ++i) {
    EXPECT_EQ(def->getResult(i).getOwner(), def);
    EXPECT_EQ(def->getResult(i).getResultNumber(), i);
    EXPECT_EQ(def->getResult(i).getDefiningOp(), def);
  }
  // An index past the end gives a null value for results and operands alike.
  EXPECT_FALSE(def->getResult(3));
  EXPECT_FALSE(user->getOperand(2));
  EXPECT_EQ(user->getOperand(0), def->getResult(2));
  EXPECT_EQ(user->getOperand(1), def->getResult(0));
  EXPECT_EQ(def->getUsers().size(), 2u);
  EXPECT_FALSE(def->hasOneUse());
  // The user goes first, because `def` may be erased only once its results have no uses left.
  user->erase();
  EXPECT_TRUE(def->use_empty());
  def->erase();
}

TEST_F(OperationTest, UseListsUnderReplacement) {
  Block block;
  Operation *a = add(&block, "test.pure", {}, {i32});
  Operation *b = add(&block, "test.pure", {}, {i32});
  Value va = a->getResult(0), vb = b->getResult(0);
  Operation *u1 = add(&block, "test.pure", {va, va}, {i32});
  Operation *u2 = add(&block, "test.pure", {va, vb}, {i32});
  std::vector<Operation *> ops = {a, b, u1, u2};

  EXPECT_EQ(usesOf(va), sorted({{u1, 0}, {u1, 1}, {u2, 0}}));
  EXPECT_TRUE(vb.hasOneUse());

  // Only the second operand of u1 moves to b.
  va.replaceUsesWithIf(
      vb, [&](OpOperand &use) { return use.getOwner() == u1 && use.getOperandNumber() == 1; });
  EXPECT_EQ(usesOf(va), sorted({{u1, 0}, {u2, 0}}));
  EXPECT_EQ(usesOf(vb), sorted({{u1, 1}, {u2, 1}}));
  expectConsistentUses(ops, {va, vb});

  // The exception is by user, not by slot: u1's remaining use moves to vb, while u2 keeps va in
  // operand 0.
  va.replaceAllUsesExcept(vb, u2);
  EXPECT_EQ(usesOf(va), sorted({{u2, 0}}));
  expectConsistentUses(ops, {va, vb});

  va.replaceAllUsesWith(vb);
  EXPECT_TRUE(va.use_empty());
  EXPECT_EQ(usesOf(vb), sorted({{u1, 0}, {u1, 1}, {u2, 0}, {u2, 1}}));
  // Replacing a value by itself changes nothing.
  vb.replaceAllUsesWith(vb);
  EXPECT_EQ(usesOf(vb).size(), 4u);

  // Every matching slot of the one operation changes: u1 held vb twice and now holds va twice,
  // while u2's uses of vb stay.
  u1->replaceUsesOfWith(vb, va);
  EXPECT_EQ(usesOf(va), sorted({{u1, 0}, {u1, 1}}));
  // u2 now reads {vb, va}, which leaves va with three uses until u1 is erased.
  u2->setOperand(1, va);
  expectConsistentUses(ops, {va, vb});

  // Erasing a user takes its uses out of the lists.
  u1->erase();
  // u1 is freed by now, so it must leave `ops` before the next consistency check reads its
  // operands.
  ops = {a, b, u2};
  EXPECT_EQ(usesOf(va), sorted({{u2, 1}}));
  expectConsistentUses(ops, {va, vb});

  // An operation's result replacement goes to all its users.
  b->replaceAllUsesWith(a);
  EXPECT_EQ(usesOf(va), sorted({{u2, 0}, {u2, 1}}));
  EXPECT_TRUE(vb.use_empty());

  // Dropping uses nulls the slots that held the value; u2 itself stays in the block with two null
  // operands.
  va.dropAllUses();
  EXPECT_TRUE(va.use_empty());
  EXPECT_FALSE(u2->getOperand(0));
}

TEST_F(OperationTest, OperandStorageGrowsAndShrinks) {
  Block block;
  std::vector<Value> defs;
  for (int i = 0; i < 6; ++i)
    defs.push_back(add(&block, "test.pure", {}, {i32})->getResult(0));
  Operation *user = add(&block, "test.pure", {defs[0], defs[1]}, {});
  // Takes a fresh copy at each call, so no view is kept across a change that may move the operand
  // storage.
  auto operandsOf = [&] {
    return std::vector<Value>(user->getOperands().begin(), user->getOperands().end());
  };
  // Collected after `user` is added, so the list holds the one operation whose operands change
  // along with all six definitions.
  std::vector<Operation *> ops;
  for (Operation &op : block)
    ops.push_back(&op);

  // Past the inline capacity: the slots move to a heap array.
  user->insertOperands(1, {defs[2], defs[3], defs[4]});
  // The three go in before slot 1, so defs[1] moves from slot 1 to slot 4 and its use has to
  // report the new number and address.
  EXPECT_EQ(operandsOf(), (std::vector<Value>{defs[0], defs[2], defs[3], defs[4], defs[1]}));
  expectConsistentUses(ops, defs);

  // Within capacity: the tail shifts.
  user->eraseOperands(1, 2);
  // The arguments are a start and a count: slots 1 and 2 go, and defs[4] and defs[1] move down by
  // two.
  EXPECT_EQ(operandsOf(), (std::vector<Value>{defs[0], defs[4], defs[1]}));
  user->insertOperands(0, {defs[5]});
  EXPECT_EQ(operandsOf(), (std::vector<Value>{defs[5], defs[0], defs[4], defs[1]}));
  expectConsistentUses(ops, defs);

  // New operands that view the old ones.
  user->setOperands(user->getOperands().drop_front(2));
  // drop_front(2) of {5, 0, 4, 1} is {4, 1}. The range reads the very slots being rewritten, so
  // the values must be taken out before any slot is overwritten or freed.
  EXPECT_EQ(operandsOf(), (std::vector<Value>{defs[4], defs[1]}));
  // Replaces one operand from slot 0 by three, so the list grows from two to four and defs[1]
  // shifts from slot 1 to slot 3.
  user->setOperands(0, 1, {defs[2], defs[3], defs[2]});
  EXPECT_EQ(operandsOf(), (std::vector<Value>{defs[2], defs[3], defs[2], defs[1]}));
  expectConsistentUses(ops, defs);

  // The range starts at slot 1 with length 2, covering defs[3] and defs[2], and adjusts its own
  // length with each edit: assign makes it 1, append makes it 2 and erase makes it 1 again. Slots
  // outside it only shift.
  MutableOperandRange middle(user, 1, 2);
  middle.assign(defs[0]);
  EXPECT_EQ(operandsOf(), (std::vector<Value>{defs[2], defs[0], defs[1]}));
  // Appending adds at the end of the range, slot 2, not at the end of the operand list, so defs[1]
  // stays last.
  middle.append({defs[5]});
  EXPECT_EQ(operandsOf(), (std::vector<Value>{defs[2], defs[0], defs[5], defs[1]}));
  // The index counts from the start of the range: 0 here is operand 1, defs[0].
  middle.erase(0);
  EXPECT_EQ(operandsOf(), (std::vector<Value>{defs[2], defs[5], defs[1]}));
  EXPECT_EQ(middle.size(), 1u);
  expectConsistentUses(ops, defs);

  user->setOperands({});
  EXPECT_EQ(user->getNumOperands(), 0u);
  for (Value v : defs)
    EXPECT_TRUE(v.use_empty());
}

TEST_F(OperationTest, AttributesSortIntoTheirKinds) {
  Attribute one = builder.getI64IntegerAttr(1);
  Attribute two = builder.getI64IntegerAttr(2);
  OperationState state(loc(), "test.pure");
  // The names are added out of order on purpose. Creation moves "axis", an inherent name of
  // test.pure, into the properties and keeps the other two in a dictionary sorted by name.
  state.addAttribute("zed", one);
  state.addAttribute("axis", two);
  state.addAttribute("alpha", one);
  Operation *op = Operation::create(state);

  EXPECT_EQ(op->getInherentAttr("axis"), std::optional<Attribute>(two));
  // nullopt says the name is not inherent to this operation. An inherent name that is merely unset
  // gives a null Attribute inside the optional instead, as after removeAttr("axis") below.
  EXPECT_EQ(op->getInherentAttr("alpha"), std::nullopt);
  EXPECT_EQ(op->getPropertiesStorage().size(), 1u);
  ASSERT_EQ(op->getDiscardableAttrDictionary().size(), 2u);
  EXPECT_EQ(op->getDiscardableAttrDictionary().getValue()[0].getName().getValue(), "alpha");
  std::vector<std::string> all;
  // The full dictionary merges both kinds in name order, so "axis" from the properties lands
  // between "alpha" and "zed".
  for (const NamedAttribute &attr : op->getAttrDictionary())
    all.push_back(attr.getName().str());
  EXPECT_EQ(all, (std::vector<std::string>{"alpha", "axis", "zed"}));

  // Each setter keeps a name in its kind.
  op->setDiscardableAttr(builder.getStringAttr("axis"), one);
  // The discardable setter was given an inherent name and wrote the property; had it made a
  // discardable entry, "axis" would exist twice.
  EXPECT_EQ(op->getInherentAttr("axis"), std::optional<Attribute>(one));
  EXPECT_FALSE(op->getDiscardableAttr("axis"));
  op->setAttr("beta", two);
  EXPECT_EQ(op->getDiscardableAttr("beta"), two);
  EXPECT_EQ(op->removeAttr("axis"), one);
  EXPECT_EQ(op->getInherentAttr("axis"), std::optional<Attribute>(Attribute()));
  EXPECT_EQ(op->removeAttr("axis"), Attribute());
  EXPECT_EQ(op->removeDiscardableAttr(builder.getStringAttr("zed")), one);
  EXPECT_FALSE(op->hasAttr("zed"));

  // setAttrs replaces the whole set: "alpha" and "beta" disappear, "axis" goes to the properties
  // and "gamma" is the only discardable attribute left.
  op->setAttrs({builder.getNamedAttr("axis", two), builder.getNamedAttr("gamma", one)});
  EXPECT_EQ(op->getPropertiesStorage().get("axis"), two);
  EXPECT_EQ(op->getDiscardableAttrDictionary().size(), 1u);
  EXPECT_EQ(op->getAttrOfType<IntegerAttr>("gamma"), one);
  op->erase();

  // An unregistered operation has discardable attributes only.
  NamedAttrList list;
  list.append("axis", two);
  Operation *unknown =
      Operation::create(loc(), OperationName("u.op", &ctx), {}, {}, std::move(list), {}, 0);
  EXPECT_EQ(unknown->getInherentAttr("axis"), std::nullopt);
  EXPECT_EQ(unknown->getDiscardableAttr("axis"), two);
  EXPECT_TRUE(unknown->getPropertiesStorage().empty());
  unknown->erase();
}

TEST_F(OperationTest, BlockArgumentsAndOrder) {
  Block block;
  BlockArgument x = block.addArgument(i32, loc());
  BlockArgument z = block.addArgument(i32, loc());
  // Inserting at index 1 pushes z from 1 to 2; argument numbers must follow every insertion and
  // erasure.
  BlockArgument y = block.insertArgument(1u, i32, loc());
  EXPECT_EQ(x.getArgNumber(), 0u);
  EXPECT_EQ(y.getArgNumber(), 1u);
  EXPECT_EQ(z.getArgNumber(), 2u);
  EXPECT_EQ(y.getOwner(), &block);
  EXPECT_EQ(y.getDefiningOp(), nullptr);
  block.eraseArgument(0);
  EXPECT_EQ(block.getArgument(0), y);
  EXPECT_EQ(z.getArgNumber(), 1u);
  // y sits at index 0 by now and is the only match, so z drops from 1 to 0.
  block.eraseArguments([&](BlockArgument arg) { return arg == y; });
  EXPECT_EQ(block.getNumArguments(), 1u);
  EXPECT_EQ(z.getArgNumber(), 0u);

  // Repeated insertions at one place exhaust the numbering gaps; the order
  // must still match the list.
  Operation *first = add(&block, "test.pure");
  Operation *last = add(&block, "test.pure");
  std::vector<Operation *> inserted;
  for (int i = 0; i < 40; ++i) {
    Operation *op = make("test.pure");
    // Each new operation lands directly before `last`, so `inserted` is in block order. Asking for
    // the order within the loop makes it hold after each insertion, not just at the end.
    op->moveBefore(last);
    EXPECT_TRUE(first->isBeforeInBlock(op));
    EXPECT_TRUE(op->isBeforeInBlock(last));
    inserted.push_back(op);
  }
  for (size_t i = 1; i < inserted.size(); ++i) {
    EXPECT_TRUE(inserted[i - 1]->isBeforeInBlock(inserted[i]));
    EXPECT_FALSE(inserted[i]->isBeforeInBlock(inserted[i - 1]));
  }
  // The neighbourhood becomes 30, 5, 31, so an operation moved within its block needs a new place
  // in the order too.
  inserted[5]->moveAfter(inserted[30]);
  EXPECT_TRUE(inserted[30]->isBeforeInBlock(inserted[5]));
  EXPECT_TRUE(inserted[5]->isBeforeInBlock(inserted[31]));
  // Moving before or after itself changes nothing.
  inserted[7]->moveBefore(inserted[7]);
  inserted[8]->moveAfter(inserted[8]);
  EXPECT_EQ(&*std::next(Block::iterator(inserted[6])), inserted[7]);
  EXPECT_EQ(&*std::next(Block::iterator(inserted[7])), inserted[8]);
  EXPECT_EQ(&*std::next(Block::iterator(inserted[8])), inserted[9]);
  // 40 inserted operations plus `first` and `last`; the moves within the block changed no count.
  EXPECT_EQ(block.getOperations().size(), 42u);
  // Into another block.
  Block other;
  // Moving across blocks unlinks the operation from its old list and updates its parent; moveAfter
  // then brings it back to its former place.
  inserted[9]->moveBefore(&other, other.end());
  EXPECT_EQ(inserted[9]->getBlock(), &other);
  inserted[9]->moveAfter(inserted[8]);
  EXPECT_EQ(inserted[9]->getBlock(), &block);
  EXPECT_TRUE(other.empty());
  EXPECT_TRUE(inserted[8]->isBeforeInBlock(inserted[9]));
  EXPECT_TRUE(inserted[9]->isBeforeInBlock(inserted[10]));

  // The last operation is no terminator (an unregistered one might be).
  EXPECT_EQ(block.getTerminator(), nullptr);
  Operation *term = add(&block, "test.term");
  EXPECT_EQ(block.getTerminator(), term);
  Operation *unknown = add(&block, "u.unknown");
  EXPECT_EQ(block.getTerminator(), unknown);
  // Erased so that test.term is last again; without_terminator() then leaves out just that one and
  // counts the 42 others.
  unknown->erase();
  EXPECT_EQ(std::distance(block.without_terminator().begin(), block.without_terminator().end()),
            42);
}

TEST_F(OperationTest, SplitAndSuccessors) {
  Region region;
  Block *entry = &region.emplaceBlock();
  Block *exit = &region.emplaceBlock();
  Operation *a = add(entry, "u.a");
  Operation *b = add(entry, "u.b");
  // The arguments after the name are operands, result types, number of regions and successors, so
  // this operation has one edge to `exit`.
  add(entry, "u.br", {}, {}, 0, {exit});
  EXPECT_EQ(exit->getSinglePredecessor(), entry);

  // b and everything after it move to the new block, placed right after `entry`. The branch moves
  // along, so the edge into `exit` now starts at `tail` and `entry` has no successors.
  Block *tail = entry->splitBlock(b);
  EXPECT_EQ(a->getBlock(), entry);
  EXPECT_EQ(b->getBlock(), tail);
  EXPECT_EQ(&*std::next(region.begin()), tail);
  EXPECT_EQ(exit->getSinglePredecessor(), tail);
  EXPECT_EQ(tail->getNumSuccessors(), 1u);
  EXPECT_EQ(tail->getSuccessor(0), exit);
  EXPECT_EQ(entry->getNumSuccessors(), 0u);

  add(entry, "u.cond_br", {}, {}, 0, {exit, exit});
  // Predecessors are counted per edge, not per block: one from `tail` and two from `entry`, which
  // names `exit` twice.
  EXPECT_EQ(exit->getPredecessors().size(), 3u);
  EXPECT_EQ(exit->getSinglePredecessor(), nullptr);
  // Erasing the block destroys its branch, and that edge must leave the predecessor list of
  // `exit`; the two from `entry` remain.
  region.getBlocks().erase(tail);
  EXPECT_EQ(exit->getPredecessors(), (ruda::SmallVector<Block *, 4>{entry, entry}));
}

TEST_F(OperationTest, EraseDropsNestedUsesAndAncestry) {
  Block block;
  Operation *def = add(&block, "test.pure", {}, {i32});
  Value v = def->getResult(0);
  // The nesting is outer > body > inner > innerBody > leaf, with v used once by `inner` and twice
  // by `leaf`.
  Operation *outer = add(&block, "test.graph", {}, {}, 1);
  Block &body = outer->getRegion(0).emplaceBlock();
  Operation *inner = add(&body, "test.graph", {v}, {}, 1);
  Block &innerBody = inner->getRegion(0).emplaceBlock();
  Operation *leaf = add(&innerBody, "test.pure", {v, v}, {});

  // A proper ancestor excludes the operation itself, while isAncestor() accepts it.
  EXPECT_TRUE(outer->isProperAncestor(leaf));
  EXPECT_FALSE(leaf->isProperAncestor(outer));
  EXPECT_TRUE(outer->isAncestor(outer));
  EXPECT_EQ(leaf->getParentOp(), inner);
  EXPECT_EQ(leaf->getParentOfType<GraphOp>().getOperation(), inner);
  EXPECT_TRUE(outer->getRegion(0).isProperAncestor(&inner->getRegion(0)));
  // The search climbs from `leaf` until it meets an operation lying directly in the given region,
  // which is `inner`; the block search stops at `body` in the same way.
  EXPECT_EQ(outer->getRegion(0).findAncestorOpInRegion(*leaf), inner);
  EXPECT_EQ(outer->getRegion(0).findAncestorBlockInRegion(innerBody), &body);
  EXPECT_FALSE(v.use_empty());
  // Blocks nested in `block` count as outside: only a user placed directly in it would be inside.
  EXPECT_TRUE(v.isUsedOutsideOfBlock(&block));

  // Erasing the outer operation has to unlink all three nested uses of v, or the use list would
  // point into freed operations.
  outer->erase();
  EXPECT_TRUE(v.use_empty());
  EXPECT_EQ(&block.back(), def);
}

/// Checks that `copy` has the structure of `original`, with operands and
/// successors mapped through the correspondence built so far; values
/// defined outside `original` must be used as they are (or as `outside`
/// maps them).
void expectSameStructure(Operation *original, Operation *copy,
                         std::map<void *, void *> &correspondence) {
  // A failed ASSERT leaves only this call; callers go on with the next pair. The counts are
  // asserted because the loops below step through both sides together and test the end of the
  // original alone.
  ASSERT_NE(original, copy);
  EXPECT_EQ(original->getName(), copy->getName());
  EXPECT_EQ(original->getAttrDictionary(), copy->getAttrDictionary());
  EXPECT_EQ(original->getResultTypes(), copy->getResultTypes());
  // Results are paired without being checked; expectMappedReferences() reads the pairs afterwards.
  for (unsigned i = 0; i != original->getNumResults(); ++i)
    correspondence[original->getResult(i).getAsOpaquePointer()] =
        copy->getResult(i).getAsOpaquePointer();
  ASSERT_EQ(original->getNumOperands(), copy->getNumOperands());
  ASSERT_EQ(original->getNumSuccessors(), copy->getNumSuccessors());
  ASSERT_EQ(original->getNumRegions(), copy->getNumRegions());
  // Regions first: blocks and results defined there may be used by
  // operands of later operations only, but successors may name later
  // blocks, so those are checked once everything is paired.
  for (unsigned r = 0; r != original->getNumRegions(); ++r) {
    Region &a = original->getRegion(r), &b = copy->getRegion(r);
    ASSERT_EQ(a.getBlocks().size(), b.getBlocks().size());
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      correspondence[&*ia] = &*ib;
      ASSERT_EQ(ia->getNumArguments(), ib->getNumArguments());
      for (unsigned i = 0; i != ia->getNumArguments(); ++i) {
        EXPECT_EQ(ia->getArgument(i).getType(), ib->getArgument(i).getType());
        correspondence[ia->getArgument(i).getAsOpaquePointer()] =
            ib->getArgument(i).getAsOpaquePointer();
      }
    }
    // A second walk, so that all blocks and arguments of the region are paired before its
    // operations are visited.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
      ASSERT_EQ(ia->getOperations().size(), ib->getOperations().size());
      for (auto oa = ia->begin(), ob = ib->begin(); oa != ia->end(); ++oa, ++ob)
        expectSameStructure(&*oa, &*ob, correspondence);
    }
  }
}

// Needs the complete map from expectSameStructure() for the same pair, since an operand may refer
// to a value defined in a later block. It also relies on both sides having equal shapes, as it
// checks no counts.
void expectMappedReferences(Operation *original, Operation *copy,
                            std::map<void *, void *> &correspondence) {
  for (unsigned i = 0; i != original->getNumOperands(); ++i) {
    void *key = original->getOperand(i).getAsOpaquePointer();
    auto it = correspondence.find(key);
    // A value missing from the map is defined outside the original and must appear unchanged in
    // the copy; a null operand passes the same way.
    void *expected = it == correspondence.end() ? key : it->second;
    EXPECT_EQ(copy->getOperand(i).getAsOpaquePointer(), expected) << "operand " << i;
  }
  for (unsigned i = 0; i != original->getNumSuccessors(); ++i) {
    auto it = correspondence.find(original->getSuccessor(i));
    // Unlike operands, successors have no outside case here: each must be a block paired during
    // the structure walk.
    ASSERT_NE(it, correspondence.end());
    EXPECT_EQ(copy->getSuccessor(i), it->second);
  }
  for (unsigned r = 0; r != original->getNumRegions(); ++r)
    for (auto ia = original->getRegion(r).begin(), ib = copy->getRegion(r).begin();
         ia != original->getRegion(r).end(); ++ia, ++ib)
      for (auto oa = ia->begin(), ob = ib->begin(); oa != ia->end(); ++oa, ++ob)
        expectMappedReferences(&*oa, &*ob, correspondence);
}

TEST_F(OperationTest, CloneIsDeepAndRemapped) {
  Block top;
  Value outer = add(&top, "test.pure", {}, {i32})->getResult(0);
  Value replacement = add(&top, "test.pure", {}, {i32})->getResult(0);

  // A region of three blocks, one of which uses a value defined in a block
  // after it in the list (dominated through the successors), with an outer
  // value and a nested region.
  OperationState state(loc(), "test.region");
  state.addOperands({outer});
  state.addTypes({i32});
  state.addAttribute("tag", builder.getStringAttr("t"));
  state.addRegion();
  Operation *original = Operation::create(state);
  top.push_back(original);
  Region &body = original->getRegion(0);
  Block *entry = &body.emplaceBlock();
  BlockArgument arg = entry->addArgument(i32, loc());
  // List order is entry, exit, loop, but control runs entry, loop, exit. So `exit` uses loopValue
  // before its definition in list order, and a clone that remapped operands in one pass would not
  // yet have a copy of it.
  Block *exit = &body.emplaceBlock();
  Block *loop = &body.emplaceBlock();
  BlockArgument exitArg = exit->addArgument(i32, loc());
  add(entry, "u.br", {arg}, {}, 0, {loop});
  Value loopValue = add(loop, "test.pure", {arg, outer}, {i32})->getResult(0);
  Operation *nested = add(loop, "test.graph", {loopValue}, {i32}, 1);
  Block &nestedBody = nested->getRegion(0).emplaceBlock();
  BlockArgument nestedArg = nestedBody.addArgument(i32, loc());
  add(&nestedBody, "test.pure", {nestedArg, loopValue, outer}, {i32});
  // The loop branches to itself and to `exit`, giving one successor that is the block being cloned
  // and one before it in the list.
  add(loop, "u.cond_br", {nested->getResult(0)}, {}, 0, {loop, exit});
  add(exit, "test.term", {exitArg, loopValue});

  IRMapping mapper;
  // Set before cloning, so each use of `outer` in the copy becomes `replacement`, at every nesting
  // depth. clone() adds its own pairs to the same mapper, which the lookups below read.
  mapper.map(outer, replacement);
  Operation *copy = original->clone(mapper);
  top.push_back(copy);

  std::map<void *, void *> correspondence;
  // Mirrors the mapping given to clone(); without it the check would expect the copy to use
  // `outer` itself.
  correspondence[outer.getAsOpaquePointer()] = replacement.getAsOpaquePointer();
  expectSameStructure(original, copy, correspondence);
  expectMappedReferences(original, copy, correspondence);
  EXPECT_EQ(mapper.lookup(original), copy);
  // `loop` is the last of the three blocks and `exit` the second, so the copies are found at the
  // same positions.
  EXPECT_EQ(mapper.lookup(Value(loopValue)).getParentBlock(), &copy->getRegion(0).back());
  EXPECT_EQ(mapper.lookup(static_cast<Block *>(exit)), &*std::next(copy->getRegion(0).begin()));

  // The copy is independent: erasing the original leaves it whole.
  size_t usesBefore = usesOf(replacement).size();
  original->erase();
  EXPECT_EQ(usesOf(replacement).size(), usesBefore);
  EXPECT_TRUE(outer.use_empty());
  EXPECT_EQ(copy->getRegion(0).getBlocks().size(), 3u);

  // Without a mapping, outer values are used as they are.
  Operation *second = copy->clone();
  top.push_back(second);
  EXPECT_EQ(second->getOperand(0), replacement);
  // Starts empty on purpose: `replacement` has no entry, so the check demands that the second copy
  // uses it directly.
  std::map<void *, void *> again;
  expectSameStructure(copy, second, again);
  expectMappedReferences(copy, second, again);

  // The shell keeps the number of regions but none of their blocks. It is never put into a block,
  // so it has to be erased by hand.
  Operation *shell = copy->cloneWithoutRegions();
  EXPECT_EQ(shell->getNumRegions(), 1u);
  EXPECT_TRUE(shell->getRegion(0).empty());
  shell->erase();
}

}  // namespace

// Slicing the results of an operation that has none gives empty ranges; there
// is no first result to step from.
TEST_F(OperationTest, SlicesOfAnEmptyResultRangeAreEmpty) {
  Operation *op = make("test.pure", {}, {});
  ResultRange results = op->getResults();
  // The requests for one and two elements exceed the size of 0 and are cut down to it, so all
  // three ranges are empty without reaching for a first result.
  EXPECT_TRUE(results.slice(0, 0).empty());
  EXPECT_TRUE(results.drop_front(1).empty());
  EXPECT_TRUE(results.take_front(2).empty());
  op->erase();
}
