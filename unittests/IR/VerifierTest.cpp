// The verifier: dominance in one block, across blocks and into nested
// regions; isolation from above; terminators; registered hooks and their
// order; unregistered operations; every violation reported; deep nesting
// and large blocks; the same-rank check passes call.
#include "OpsTestDialect.h"

#include "kova/IR/Verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace kova;
using namespace ops_test;

namespace {

// GoogleTest builds a new fixture object for each test, so every test has its own context and
// builder. The helpers give operations a line number as their location, and verifyAndCapture turns
// each diagnostic into a line number and text. Expected lists therefore name operations by line
// and also fix the order of the reports. These numbers are labels and need not follow the order of
// creation.
class VerifierTest : public ::testing::Test, public OpsTestFixture {
protected:
  /// Verifies `op` and gives the diagnostics as `<line>: <text>` (line 0
  /// for a location without one).
  std::vector<std::string> verifyAndCapture(Operation *op, bool expectFailure) {
    // The handler has to exist before verify runs, since it collects what is reported during its
    // lifetime.
    CapturingDiagnosticHandler handler(&ctx);
    LogicalResult result = verify(op);
    EXPECT_EQ(failed(result), expectFailure);
    std::vector<std::string> lines;
    for (const CapturedDiagnostic &diag : handler.getDiagnostics()) {
      unsigned line = 0;
      // Any other kind of location leaves the line at 0.
      if (auto fileLoc = ruda::dyn_cast<FileLineColLoc>(diag.loc))
        line = fileLoc.getLine();
      EXPECT_EQ(diag.severity, DiagnosticSeverity::Error);
      lines.push_back(std::to_string(line) + ": " + diag.message);
    }
    return lines;
  }

  /// An operation at line `line`, appended to `block`.
  Operation *at(unsigned line, Block *block, StringRef name, ValueRange operands = {},
                TypeRange results = {}, unsigned numRegions = 0, BlockRange successors = {}) {
    // `loc(line)` sets the column to 1, so the line alone tells operations apart.
    return add(block, name, operands, results, numRegions, successors, loc(line));
  }
  // The usual way to get a value: a `test.pure` without operands and with one i32 result. As it is
  // appended, the order of calls is the order of definitions in the block.
  Value def(unsigned line, Block *block) {
    return at(line, block, "test.pure", {}, {i32})->getResult(0);
  }

  /// A detached `test.graph` with one block, at line 1.
  Operation *graphRoot() {
    // `test.graph` asks for no terminator, so tests can append to its block freely. The root has
    // no parent, and each test erases it at the end.
    Operation *root = make("test.graph", {}, {}, 1, {}, loc(1));
    root->getRegion(0).emplaceBlock();
    return root;
  }
  // Takes the region's first block, so one must have been added: a newly made operation has empty
  // regions.
  static Block *body(Operation *op, unsigned region = 0) { return &op->getRegion(region).front(); }
};

using Lines = std::vector<std::string>;

TEST_F(VerifierTest, ValidIRHasNoDiagnostics) {
  Operation *root = graphRoot();
  Block *b = body(root);
  BlockArgument arg = b->addArgument(i32, loc());
  Value x = def(2, b);
  // The body of this operation uses an outer result and an outer block argument, and the
  // operation's own result is used after it. All three are legal.
  Operation *region = at(3, b, "test.region", {x}, {i32}, 1);
  Block &inner = region->getRegion(0).emplaceBlock();
  Value y = at(4, &inner, "test.pure", {x, arg}, {i32})->getResult(0);
  at(5, &inner, "test.term", {y});
  at(6, b, "test.pure", {region->getResult(0), x});
  EXPECT_EQ(verifyAndCapture(root, false), Lines{});
  root->erase();
}

TEST_F(VerifierTest, UsesInOneBlockAndInNestedRegions) {
  Operation *root = graphRoot();
  Block *b = body(root);
  // A use before its definition, and a use of the operation's own result.
  Operation *early = at(2, b, "test.pure", {}, {i32});
  Value late = def(3, b);
  early->insertOperands(0, {late});
  Operation *self = at(4, b, "test.pure", {}, {i32});
  self->insertOperands(0, {self->getResult(0)});
  // In a nested region: an earlier outer value is fine, a later one is not,
  // nor a value of a sibling region or of the region's own operation.
  Operation *nest = at(5, b, "test.graph", {}, {i32}, 2);
  Block &first = nest->getRegion(0).emplaceBlock();
  Block &second = nest->getRegion(1).emplaceBlock();
  Value inFirst = def(6, &first);
  at(7, &first, "test.pure", {late});
  at(8, &second, "test.pure", {inFirst});
  at(9, &second, "test.pure", {nest->getResult(0)});
  Value afterNest = def(10, b);
  at(11, &second, "test.pure", {late, afterNest});
  EXPECT_EQ(
      verifyAndCapture(root, true),
      (Lines{"2: operand #0 does not dominate this use", "4: operand #0 does not dominate this use",
             "8: operand #0 does not dominate this use", "9: operand #0 does not dominate this use",
             "11: operand #1 does not dominate this use"}));
  root->erase();
}

TEST_F(VerifierTest, UsesAcrossBlocks) {
  // bb0 -> bb1 -> bb3, bb0 -> bb2 -> bb3; bb4 is unreachable. Block order
  // in the list: bb0, bb3, bb1, bb2, bb4.
  Operation *root = make("test.region", {}, {}, 1, {}, loc(1));
  Region &r = root->getRegion(0);
  Block *bb0 = &r.emplaceBlock();
  Block *bb3 = &r.emplaceBlock();
  Block *bb1 = &r.emplaceBlock();
  Block *bb2 = &r.emplaceBlock();
  Block *bb4 = &r.emplaceBlock();
  BlockArgument arg1 = bb1->addArgument(i32, loc());
  Value v0 = def(2, bb0);
  // The `u.` operations are not registered, which the fixture's context allows. Their successors
  // supply the edges of the control flow graph.
  at(3, bb0, "u.cond_br", {v0}, {}, 0, {bb1, bb2});
  Value v1 = def(4, bb1);
  // Created without operands to hold its place before the branch of bb1. It gets `v3` below, once
  // that value exists.
  Operation *usesLater = at(14, bb1, "test.pure");
  at(5, bb1, "u.br", {}, {}, 0, {bb3});
  at(6, bb2, "test.pure", {arg1});
  at(7, bb2, "u.br", {}, {}, 0, {bb3});
  // bb3 is entered from bb1 and bb2: only bb0's values dominate it.
  at(8, bb3, "test.pure", {v0, arg1});
  at(9, bb3, "test.pure", {v1});
  Operation *nested = at(10, bb3, "test.graph", {}, {}, 1);
  // A nested region sees what its operation sees: bb0's `v0` dominates bb3, but `v1` from bb1 does
  // not, so only operand #1 fails.
  at(11, &nested->getRegion(0).emplaceBlock(), "test.pure", {v0, v1});
  Value v3 = def(12, bb3);
  at(13, bb3, "test.term");
  // bb3 does not dominate bb1, although it comes first in the list.
  usesLater->insertOperands(0, {v3});
  // Code that no path reaches may use anything.
  at(15, bb4, "test.pure", {v1, v3});
  // Being unreachable lifts the dominance rule only. The block still ends in a terminator, which
  // `test.region` requires of its blocks.
  at(16, bb4, "test.term");
  EXPECT_EQ(verifyAndCapture(root, true), (Lines{"8: operand #1 does not dominate this use",
                                                 "9: operand #0 does not dominate this use",
                                                 "11: operand #1 does not dominate this use",
                                                 "14: operand #0 does not dominate this use",
                                                 "6: operand #0 does not dominate this use"}));
  root->erase();
}

TEST_F(VerifierTest, LoopsDominateThroughBackEdges) {
  // entry -> header <-> body, header -> exit: the header's values dominate
  // the body and the exit; the body's dominate neither the header nor the
  // exit.
  Operation *root = make("test.region", {}, {}, 1, {}, loc(1));
  Region &r = root->getRegion(0);
  Block *entry = &r.emplaceBlock();
  Block *header = &r.emplaceBlock();
  Block *loopBody = &r.emplaceBlock();
  Block *exit = &r.emplaceBlock();
  at(2, entry, "u.br", {}, {}, 0, {header});
  Value h = def(3, header);
  // Gets `bv` as its operand further down. On the first pass, entry to header, the loop body has
  // not run yet, so that use must fail.
  Operation *headerUse = at(4, header, "test.pure");
  at(5, header, "u.cond_br", {}, {}, 0, {loopBody, exit});
  Value bv = def(6, loopBody);
  // Both operands are legal: `h` comes from the header, which every path to the body passes, and
  // `bv` is defined earlier in this same block.
  at(7, loopBody, "u.br", {h, bv}, {}, 0, {header});
  at(8, exit, "test.pure", {h});
  // The path entry, header, exit skips the loop body, so `bv` may not exist here.
  at(9, exit, "test.pure", {bv});
  at(10, exit, "test.term");
  headerUse->insertOperands(0, {bv});
  EXPECT_EQ(verifyAndCapture(root, true), (Lines{"4: operand #0 does not dominate this use",
                                                 "9: operand #0 does not dominate this use"}));
  root->erase();
}

TEST_F(VerifierTest, IsolatedFromAbove) {
  Operation *root = graphRoot();
  Block *b = body(root);
  Value x = def(2, b);
  Operation *isolated = at(3, b, "test.isolated", {}, {}, 1);
  Block &inner = isolated->getRegion(0).emplaceBlock();
  Value y = def(4, &inner);
  // By position `x` would dominate this use. It fails only because the use lies inside the
  // isolated operation and the definition outside.
  at(5, &inner, "test.pure", {x});
  at(6, &inner, "test.pure", {y});
  Operation *deeper = at(7, &inner, "test.graph", {}, {}, 1);
  // `y` belongs to the isolated body and may pass into the nested graph. `x` has to cross the
  // isolated operation, however deep the use is, and is reported.
  at(8, &deeper->getRegion(0).emplaceBlock(), "test.pure", {y, x});
  // Outside the isolated operation, x is usable.
  at(9, b, "test.pure", {x});
  Lines expected = {"5: 'test.pure' op using value defined outside the region",
                    "8: 'test.pure' op using value defined outside the region"};
  // The isolated operation is checked by itself next and gives the same list, so the finding does
  // not depend on starting from the root.
  EXPECT_EQ(verifyAndCapture(root, true), expected);
  // Verifying the isolated operation itself finds the same.
  EXPECT_EQ(verifyAndCapture(isolated, true), expected);
  root->erase();
}

TEST_F(VerifierTest, Terminators) {
  Operation *root = graphRoot();
  Block *b = body(root);
  // Appends an operation with one region to the root's block and returns that region's new, empty
  // block, ready to be filled by the caller.
  auto regionOp = [&](unsigned line, StringRef name = "test.region") {
    Operation *op = at(line, b, name, {}, {}, 1);
    return &op->getRegion(0).emplaceBlock();
  };
  at(3, regionOp(2), "test.pure");
  regionOp(4);
  Block *maybe = regionOp(5);
  at(6, maybe, "test.pure");
  // An unregistered operation at the end may be a terminator, so the verifier accepts the block.
  at(7, maybe, "u.maybe_terminator");
  Block *twoBlocks = regionOp(8);
  at(9, twoBlocks, "test.term");
  Block &secondBlock = twoBlocks->getParent()->emplaceBlock();
  at(10, &secondBlock, "test.pure");
  // Neither of these two containers demands a terminator: `test.graph` has the NoTerminator trait,
  // and nothing is known about the unregistered `u.container`.
  at(12, regionOp(11, "test.graph"), "test.pure");
  at(14, regionOp(13, "u.container"), "test.pure");
  Block *misplaced = regionOp(15);
  at(16, misplaced, "test.term");
  at(17, misplaced, "test.pure");
  at(18, misplaced, "test.term");
  EXPECT_EQ(verifyAndCapture(root, true),
            (Lines{"3: block with no terminator", "4: block with no terminator",
                   "10: block with no terminator",
                   "16: 'test.term' op must be the last operation in the parent block"}));
  root->erase();
}

TEST_F(VerifierTest, HooksRunOuterFirstAndRegionHooksAfterTheirContents) {
  auto checked = [&](unsigned line, Block *block, StringRef tag, unsigned regions) {
    Operation *op = at(line, block, "test.checked", {}, {}, regions);
    // The tag is what the hooks write to the call log, so entries can be matched to operations.
    op->setAttr("tag", builder.getStringAttr(tag));
    return op;
  };
  Operation *root = graphRoot();
  Operation *outer = checked(2, body(root), "outer", 1);
  Block &outerBody = outer->getRegion(0).emplaceBlock();
  Operation *inner = checked(3, &outerBody, "inner", 1);
  at(4, &inner->getRegion(0).emplaceBlock(), "test.pure");
  checked(5, &outerBody, "sibling", 0);
  // The log is a static shared by the whole process, so calls from earlier runs must be dropped
  // before each check.
  CheckedOp::calls().clear();
  EXPECT_EQ(verifyAndCapture(root, false), Lines{});
  // An operation's verify hook runs before its contents are visited, its region hook after them.
  // So `inner` is finished completely before `sibling` starts, and "regions outer" comes last.
  EXPECT_EQ(CheckedOp::calls(),
            (std::vector<std::string>{"verify outer", "verify inner", "regions inner",
                                      "verify sibling", "regions sibling", "regions outer"}));

  // A failing verify hook, and a failing region hook; a region hook does
  // not run over contents that failed.
  inner->setAttr("bad_region", builder.getUnitAttr());
  Operation *bad = checked(6, body(root), "bad", 0);
  bad->setAttr("bad", builder.getUnitAttr());
  Operation *broken = checked(7, body(root), "broken", 1);
  broken->setAttr("bad_region", builder.getUnitAttr());
  at(8, &broken->getRegion(0).emplaceBlock(), "test.add", {def(9, body(root))}, {i32});
  CheckedOp::calls().clear();
  EXPECT_EQ(verifyAndCapture(root, true),
            (Lines{"3: 'test.checked' op has a bad region", "6: 'test.checked' op is bad",
                   "8: operand #0 does not dominate this use",
                   "8: 'test.add' op expected 2 operands, but found 1"}));
  EXPECT_EQ(std::count(CheckedOp::calls().begin(), CheckedOp::calls().end(), "regions outer"), 0);
  EXPECT_EQ(std::count(CheckedOp::calls().begin(), CheckedOp::calls().end(), "regions broken"), 0);
  root->erase();
}

TEST_F(VerifierTest, EveryViolationIsReported) {
  Operation *root = graphRoot();
  Block *b = body(root);
  Operation *early = at(2, b, "test.pure", {}, {i32});
  Value late = def(3, b);
  early->insertOperands(0, {late});
  Value x = def(4, b);
  at(6, &at(5, b, "test.isolated", {}, {}, 1)->getRegion(0).emplaceBlock(), "test.pure", {x});
  at(8, &at(7, b, "test.region", {}, {}, 1)->getRegion(0).emplaceBlock(), "test.pure");
  at(9, b, "test.checked")->setAttr("bad", builder.getUnitAttr());
  Operation *dropped = at(10, b, "test.pure", {x, x});
  // Dropping clears the value but keeps the operand's slot, so the operation still has two
  // operands and the report names #1.
  dropped->getOpOperand(1).drop();
  Operation *branch = at(11, b, "test.graph", {}, {}, 1);
  // The branch sits in the nested region but names `b`, a block of the root's region. A successor
  // must be in the same region as the branch.
  at(12, &branch->getRegion(0).emplaceBlock(), "u.br", {}, {}, 0, {b});
  // One report for each kind of violation: the verifier goes on after a failure and does not stop
  // at the first.
  EXPECT_EQ(
      verifyAndCapture(root, true),
      (Lines{"2: operand #0 does not dominate this use",
             "6: 'test.pure' op using value defined outside the region",
             "8: block with no terminator", "9: 'test.checked' op is bad", "10: operand #1 is null",
             "12: 'u.br' op successor #0 is a block of another region"}));
  root->erase();
}

TEST_F(VerifierTest, UnregisteredOperationsNeedPermission) {
  // The fixture's context already allows unregistered operations, so this test needs one that does
  // not.
  KovaContext strict;
  strict.getOrLoadDialect<TestDialect>();
  Location where = FileLineColLoc::get(&strict, "test.kir", 2, 1);
  Operation *root = Operation::create(where, OperationName("test.graph", &strict), {}, {},
                                      DictionaryAttr(), {}, 1);
  Block &block = root->getRegion(0).emplaceBlock();
  // The two names fail differently. The `test` dialect is loaded but has no such operation, while
  // no dialect `zz` is known at all.
  for (StringRef name : {"test.unknown", "zz.op"})
    block.push_back(
        Operation::create(where, OperationName(name, &strict), {}, {}, DictionaryAttr(), {}, 0));
  {
    CapturingDiagnosticHandler handler(&strict);
    EXPECT_TRUE(failed(verify(root)));
    // ASSERT and not EXPECT, because the lines below index the first two diagnostics.
    ASSERT_EQ(handler.getDiagnostics().size(), 2u);
    EXPECT_EQ(handler.getDiagnostics()[0].message,
              "unregistered operation 'test.unknown' found in dialect ('test') that does not "
              "allow unknown operations");
    EXPECT_EQ(handler.getDiagnostics()[1].message, "'zz.op' op created with unregistered dialect");
  }
  // The IR is unchanged, so the verdict depends on the context's setting when verify runs, not
  // when the operations were created.
  strict.allowUnregisteredDialects();
  EXPECT_TRUE(succeeded(verify(root)));
  root->erase();
}

TEST_F(VerifierTest, NonRecursiveVerifyChecksOnlyTheOperation) {
  Operation *root = graphRoot();
  Operation *region = at(2, body(root), "test.region", {}, {}, 1);
  Block &inner = region->getRegion(0).emplaceBlock();
  Operation *early = at(3, &inner, "test.pure", {}, {i32});
  // Puts a use before its definition in the body. A recursive run would report it, but here it
  // must go unnoticed.
  early->insertOperands(0, {def(4, &inner)});
  // The block now ends in an operation that is no terminator, the one fault that belongs to the
  // enclosing operation.
  at(5, &inner, "test.pure");
  // Its own regions' block structure is the operation's; their contents
  // are not visited.
  {
    CapturingDiagnosticHandler handler(&ctx);
    EXPECT_TRUE(failed(verify(region, /*verifyRecursively=*/false)));
    ASSERT_EQ(handler.getDiagnostics().size(), 1u);
    EXPECT_EQ(handler.getDiagnostics()[0].message, "block with no terminator");
  }
  root->erase();
}

TEST_F(VerifierTest, DeepNestingUsesNoRecursion) {
  // Far deeper than a recursive verifier's stack allows.
  constexpr int kDepth = 100000;
  // Every level gets its own block before the next one is added, since body() needs one. `chain`
  // keeps the operations from the outside in.
  Operation *root = graphRoot();
  Value top = def(2, body(root));
  std::vector<Operation *> chain{root};
  for (int i = 0; i < kDepth; ++i) {
    Operation *nested = add(body(chain.back()), "test.graph", {}, {}, 1);
    nested->getRegion(0).emplaceBlock();
    chain.push_back(nested);
  }
  Block *deepest = body(chain.back());
  // This use reaches out through all 100,000 levels to the root's block and is valid.
  at(3, deepest, "test.pure", {top});
  Operation *early = at(4, deepest, "test.pure", {}, {i32});
  // A real error at the deepest level shows that the walk gets there. Without it, stopping early
  // would pass unnoticed.
  early->insertOperands(0, {def(5, deepest)});
  EXPECT_EQ(verifyAndCapture(root, true), (Lines{"4: operand #0 does not dominate this use"}));
  // Taken apart from the inside out, so that destruction does not recurse
  // either.
  for (size_t i = chain.size(); i-- > 1;)
    chain[i]->erase();
  // The loop above stops after index 1, which leaves chain[0], the root, to be erased here.
  root->erase();
}

TEST_F(VerifierTest, LargeBlocksAndRegionsVerifyQuickly) {
  // 100,000 operations in one block, each using its predecessor and the
  // first value (which so has 100,000 uses); then a chain of 10,000 blocks
  // each using the entry's value and its predecessor's.
  Operation *root = graphRoot();
  Block *b = body(root);
  Value first = def(2, b);
  Value previous = first;
  for (int i = 0; i < 100000; ++i)
    previous = add(b, "test.pure", {previous, first}, {i32})->getResult(0);

  // Placed in the same block as the long chain, so one verify call covers both shapes.
  Operation *cfg = add(b, "test.region", {}, {}, 1);
  Region &region = cfg->getRegion(0);
  Block *current = &region.emplaceBlock();
  Value entryValue = add(current, "test.pure", {}, {i32})->getResult(0);
  Value last = entryValue;
  for (int i = 0; i < 10000; ++i) {
    Block *next = &region.emplaceBlock();
    // The branch goes in before `current` moves on, which makes it the last operation of its
    // block. Each block then has a single predecessor, so the entry and all earlier blocks
    // dominate it, and both operands below are valid.
    add(current, "u.br", {}, {}, 0, {next});
    last = add(next, "test.pure", {entryValue, last}, {i32})->getResult(0);
    current = next;
  }
  // The last block of the chain branches nowhere and still needs a terminator.
  add(current, "test.term");

  // The clock starts after the IR is built, so only verification and the capture of its
  // diagnostics count.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(verifyAndCapture(root, false), Lines{});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A per-use scan of the block would take minutes.
  EXPECT_LT(seconds, 2.0);
  root->erase();
}

TEST_F(VerifierTest, SameOperandsAndResultRank) {
  auto tensor = [&](std::vector<int64_t> shape) { return RankedTensorType::get(shape, i32); };
  struct Case {
    const char *what;
    std::vector<Type> operands, results;
    bool ok;
  };
  // Only the number of dimensions matters: {2, 3} and {4, 5} both have rank 2, and {2} and {7}
  // both have rank 1. Types without a rank take no part in the comparison. A vector does: rank 1
  // against a result of rank 2 fails.
  Case cases[] = {
      {"equal ranks", {tensor({2, 3}), tensor({4, 5})}, {tensor({1, 1})}, true},
      {"operand ranks differ", {tensor({2}), tensor({2, 3})}, {tensor({2})}, false},
      {"result rank differs", {tensor({2})}, {tensor({2, 2})}, false},
      {"unranked operands are ignored",
       {UnrankedTensorType::get(i32), tensor({2, 2})},
       {tensor({3, 3})},
       true},
      {"non-shaped operands are ignored", {i32, tensor({2})}, {tensor({7})}, true},
      {"vectors have ranks", {VectorType::get({2}, i32)}, {tensor({2, 2})}, false},
      {"results only", {}, {tensor({2}), tensor({3})}, true},
  };
  for (const Case &c : cases) {
    // A block outside any region is enough, since the check is called directly on one operation
    // and not through verify.
    Block block;
    std::vector<Value> operands;
    for (Type type : c.operands)
      operands.push_back(add(&block, "test.pure", {}, {type})->getResult(0));
    Operation *op = add(&block, "test.pure", operands, c.results, 0, {}, loc(3));
    // A new handler for each case keeps the count below from including diagnostics of earlier
    // cases.
    CapturingDiagnosticHandler handler(&ctx);
    EXPECT_EQ(succeeded(verifySameOperandsAndResultRank(op)), c.ok) << c.what;
    if (c.ok) {
      EXPECT_TRUE(handler.getDiagnostics().empty()) << c.what;
    } else {
      // A mismatch gives exactly one diagnostic, and the text is the same whether an operand or a
      // result is the one that differs.
      ASSERT_EQ(handler.getDiagnostics().size(), 1u) << c.what;
      EXPECT_EQ(handler.getDiagnostics()[0].message,
                "'test.pure' op requires the same rank for all operands and results")
          << c.what;
    }
  }
}

}  // namespace
