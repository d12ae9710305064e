// Builders (insertion points, listener, folding on creation), side effects
// and isOpTriviallyDead, symbol tables.
#include "OpsTestDialect.h"

#include "kova/IR/IRMapping.h"
#include "kova/IR/ImplicitLocOpBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kova;
using namespace ops_test;

namespace {

// The class adds nothing of its own; it joins GoogleTest's fixture with the shared helpers so that
// tests can use them by plain name. GoogleTest builds a new object for each test.
class BuildersTest : public ::testing::Test, public OpsTestFixture {};

// Names are listed in block order, so a comparison with a literal list checks where each operation
// was put, not only that it exists.
std::vector<std::string> namesIn(Block &block) {
  std::vector<std::string> names;
  for (Operation &op : block)
    names.push_back(op.getName().getStringRef().str());
  return names;
}

/// Records what it is told, as text.
class RecordingListener : public OpBuilderListener {
public:
  // The previous position is ignored, so the text for an operation that was moved would look the
  // same as for one newly created.
  void notifyOperationInserted(Operation *op, InsertPoint previous) override {
    events.push_back("op " + op->getName().getStringRef().str());
  }
  // Blocks have no name, so the number of arguments stands in for one: a block with two arguments
  // is recorded as "block 2".
  void notifyBlockInserted(Block *block, Region *previous, Region::iterator) override {
    events.push_back("block " + std::to_string(block->getNumArguments()));
  }
  std::vector<std::string> events;
};

TEST_F(BuildersTest, InsertionPoints) {
  Region region;
  RecordingListener listener;
  OpBuilder b(&ctx, &listener);
  // Creating a block also moves the insertion point into it, so the creations below need no
  // further setup.
  Block *block = b.createBlock(&region, {}, {i32, i32});
  EXPECT_EQ(block->getNumArguments(), 2u);
  EXPECT_EQ(b.getInsertionBlock(), block);

  Operation *first = b.create(loc(), b.getStringAttr("u.first"), {});
  Operation *last = b.create(loc(), b.getStringAttr("u.last"), {});
  // The point is now just before u.last and stays there as operations are added, so new ones line
  // up in front of it in creation order.
  b.setInsertionPoint(last);
  b.create(loc(), b.getStringAttr("u.before_last"), {});
  // After u.first means before whatever follows it, which is now u.before_last. That is the point
  // the guard below saves.
  b.setInsertionPointAfter(first);
  b.create(loc(), b.getStringAttr("u.after_first"), {});
  {
    // The guard remembers the current point and puts it back when the scope ends, whatever is set
    // inside the scope.
    OpBuilder::InsertionGuard guard(b);
    b.setInsertionPointToStart(block);
    b.create(loc(), b.getStringAttr("u.start"), {});
  }
  // The guard restored the point before u.before_last.
  b.create(loc(), b.getStringAttr("u.restored"), {});
  b.setInsertionPointToEnd(block);
  b.create(loc(), b.getStringAttr("u.end"), {});
  // A block argument has no defining operation, so the place after it is the start of the block.
  // u.after_arg therefore lands ahead of u.start.
  b.setInsertionPointAfterValue(block->getArgument(1));
  b.create(loc(), b.getStringAttr("u.after_arg"), {});
  // The point is still behind u.after_arg, so test.pure goes there, and the place after its result
  // is directly behind test.pure.
  Value result = b.create(loc(), b.getStringAttr("test.pure"), {}, {i32})->getResult(0);
  b.setInsertionPointAfterValue(result);
  b.create(loc(), b.getStringAttr("u.after_result"), {});

  EXPECT_EQ(namesIn(*block),
            (std::vector<std::string>{"u.after_arg", "test.pure", "u.after_result", "u.start",
                                      "u.first", "u.after_first", "u.restored", "u.before_last",
                                      "u.last", "u.end"}));
  // One event for the block and ten for the operations listed above.
  EXPECT_EQ(listener.events.size(), 11u);
  EXPECT_EQ(listener.events.front(), "block 2");

  // Without an insertion point an operation is created detached.
  b.clearInsertionPoint();
  Operation *detached = b.create(loc(), b.getStringAttr("u.detached"), {});
  EXPECT_EQ(detached->getBlock(), nullptr);
  // Creating a detached operation is not reported, so the count is still 11.
  EXPECT_EQ(listener.events.size(), 11u);
  // No block owns the operation, so the test has to erase it itself.
  detached->erase();

  // At the terminator: before it when there is one, else at the end.
  Block &second = region.emplaceBlock();
  // The second block starts with an operation that is not a terminator, which makes
  // atBlockTerminator fall back to the end of the block.
  add(&second, "test.pure");
  OpBuilder atTerminator = OpBuilder::atBlockTerminator(&second);
  atTerminator.create(loc(), b.getStringAttr("test.term"), {});
  // A new builder is needed: the position is worked out when the builder is made, and the earlier
  // one was made before test.term existed.
  OpBuilder beforeTerminator = OpBuilder::atBlockTerminator(&second);
  beforeTerminator.create(loc(), b.getStringAttr("test.pure"), {}, {i32});
  EXPECT_EQ(namesIn(second), (std::vector<std::string>{"test.pure", "test.pure", "test.term"}));
  EXPECT_EQ(second.getTerminator(), &second.back());
}

TEST_F(BuildersTest, TypedCreateAndImplicitLocation) {
  Block block;
  OpBuilder b(&ctx);
  b.setInsertionPointToEnd(&block);
  Location here = loc(7);
  auto constant = b.create<ConstantOp>(here, b.getI32IntegerAttr(3));
  ASSERT_TRUE(constant);
  EXPECT_EQ(constant->getLoc(), here);
  // The lookup returns an optional, so the expected attribute is wrapped in one too. An empty
  // optional would be a different answer from a null attribute.
  EXPECT_EQ(constant->getInherentAttr("value"), std::optional<Attribute>(b.getI32IntegerAttr(3)));

  // The new builder takes its insertion point from b and carries its own location, so operations
  // made through it need no location argument.
  ImplicitLocOpBuilder implicit(loc(9), b);
  auto sum = AddOp::create(implicit, constant->getResult(0), constant->getResult(0));
  ASSERT_TRUE(sum);
  EXPECT_EQ(sum->getLoc(), loc(9));
  // The addition went behind the constant in the same block, which shows that the insertion point
  // was carried over.
  EXPECT_EQ(&block.back(), sum.getOperation());

  // Creating through a class whose dialect is not loaded gives null.
  KovaContext other;
  // Unregistered names are permitted in this context, so the null result below comes from the
  // class needing its dialect, not from a ban on unknown names.
  other.allowUnregisteredDialects();
  OpBuilder otherBuilder(&other);
  Block otherBlock;
  otherBuilder.setInsertionPointToEnd(&otherBlock);
  auto missing =
      otherBuilder.create<ConstantOp>(UnknownLoc::get(&other), otherBuilder.getI32IntegerAttr(1));
  EXPECT_FALSE(missing);
}

TEST_F(BuildersTest, CreateOrFold) {
  Block block;
  OpBuilder b(&ctx);
  b.setInsertionPointToEnd(&block);
  Value two = b.create<ConstantOp>(loc(), b.getI32IntegerAttr(2));
  Value zero = b.create<ConstantOp>(loc(), b.getI32IntegerAttr(0));
  Value x = b.create(loc(), b.getStringAttr("test.pure"), {}, {i32})->getResult(0);

  // Two constants fold to a new constant made by the dialect.
  Value folded = b.createOrFold<AddOp>(loc(), two, two);
  // The folded value must come from a constant operation. Any other defining operation would give
  // null here.
  auto made = folded.getDefiningOp<ConstantOp>();
  ASSERT_TRUE(made);
  // 2 + 2 gives 4.
  EXPECT_EQ(made->getAttr("value"), b.getI32IntegerAttr(4));
  // x + 0 folds to x; nothing is created.
  EXPECT_EQ(b.createOrFold<AddOp>(loc(), x, zero), x);
  // x + 2 does not fold.
  Value kept = b.createOrFold<AddOp>(loc(), x, two);
  EXPECT_TRUE(kept.getDefiningOp<AddOp>());
  // The first three are the operands made above, the fourth is the folded 4, and the only addition
  // is the one for x + 2. The two folded calls leave no addition behind.
  EXPECT_EQ(namesIn(block), (std::vector<std::string>{"test.constant", "test.constant", "test.pure",
                                                      "test.constant", "test.add"}));
  // "two" has the kept addition as its user and "zero" has none. A use left over from an operation
  // made and dropped while folding would show a different owner here.
  for (Value v : {two, zero})
    for (OpOperand &use : v.getUses())
      EXPECT_EQ(use.getOwner(), kept.getDefiningOp());
}

TEST_F(BuildersTest, CloneTellsTheListenerOfNestedOperations) {
  Block block;
  Operation *outer = add(&block, "test.graph", {}, {}, 1);
  Block &body = outer->getRegion(0).emplaceBlock();
  body.addArgument(i32, loc());
  add(&body, "u.inner");
  // The listener is attached only after the original has been built, so the events recorded are
  // those of the copy alone.
  RecordingListener listener;
  OpBuilder b(&ctx, &listener);
  b.setInsertionPointToEnd(&block);
  Operation *copy = b.clone(*outer);
  EXPECT_EQ(copy->getBlock(), &block);
  // The order goes from outside in: the operation, then its block with one argument, then the
  // operation in that block.
  EXPECT_EQ(listener.events, (std::vector<std::string>{"op test.graph", "block 1", "op u.inner"}));
}

TEST_F(BuildersTest, ZeroAndOneAttributes) {
  auto tensor = RankedTensorType::get({2, 3}, i32);
  Type f32 = builder.getF32Type();
  EXPECT_EQ(builder.getZeroAttr(i32), builder.getI32IntegerAttr(0));
  EXPECT_EQ(builder.getOneAttr(builder.getIndexType()), builder.getIndexAttr(1));
  EXPECT_EQ(builder.getZeroAttr(f32), builder.getF32FloatAttr(0.0f));
  // The request may give null for a type without a zero, so the cast accepts null and the
  // assertion below reports it.
  auto splat = ruda::dyn_cast_if_present<DenseElementsAttr>(Attribute(builder.getZeroAttr(tensor)));
  ASSERT_TRUE(splat);
  // One stored value stands for all six elements of the 2x3 tensor.
  EXPECT_TRUE(splat.isSplat());
  EXPECT_EQ(splat.getType(), tensor);
  EXPECT_EQ(splat.getSplatValue<Attribute>(), builder.getI32IntegerAttr(0));
  // A type with no notion of zero gives null. So does a tensor with a dynamic size, whose number
  // of elements is not known.
  EXPECT_FALSE(builder.getZeroAttr(builder.getNoneType()));
  EXPECT_FALSE(builder.getZeroAttr(RankedTensorType::get({ShapedType::kDynamic}, i32)));
}

TEST_F(BuildersTest, TriviallyDeadOperations) {
  ModuleOp module = ModuleOp::create(loc());
  Block *body = module.getBody();
  Value used = add(body, "test.pure", {}, {i32})->getResult(0);
  // This operation exists to give the first result a use, which is what separates the first two
  // cases below.
  add(body, "test.pure", {used}, {});

  // The outer result has no uses, so the answer for the outer operation depends on the nested one.
  // The nested test.term does not keep it alive, although a terminator asked about directly is not
  // dead.
  auto regionWith = [&](StringRef nestedName) {
    Operation *op = add(body, "test.region", {}, {i32}, 1);
    Block &inner = op->getRegion(0).emplaceBlock();
    add(&inner, nestedName);
    add(&inner, "test.term");
    return op;
  };
  Operation *symbol = add(body, "test.symbol");
  symbol->setAttr("sym_name", builder.getStringAttr("s"));

  struct Case {
    const char *what;
    Operation *op;
    bool dead;
  };
  // The cases are built in the order written, and a check after the loop picks one by its index,
  // so a new case put among the first four would change what that check tests.
  Case cases[] = {
      {"pure without uses", add(body, "test.pure", {}, {i32}), true},
      {"pure with a use", used.getDefiningOp(), false},
      {"no effects through the interface", add(body, "test.no_effect", {}, {i32}), true},
      {"a write effect", add(body, "test.effect", {}, {i32}), false},
      {"a terminator", add(body, "test.term"), false},
      {"unregistered", add(body, "u.unknown", {}, {i32}), false},
      {"a symbol", symbol, false},
      {"an unregistered operation with a sym_name",
       [&] {
         Operation *op = add(body, "u.named");
         op->setAttr("sym_name", builder.getStringAttr("n"));
         return op;
       }(),
       false},
      {"a symbol table", add(body, "test.table", {}, {}, 1), false},
      {"a module", module.getOperation(), false},
      {"recursive effects over pure operations", regionWith("test.pure"), true},
      {"recursive effects over a write", regionWith("test.effect"), false},
      {"recursive effects over an unregistered operation", regionWith("u.unknown"), false},
  };
  // The query only answers; nothing is erased, so the operations stay valid for the checks that
  // follow.
  for (const Case &c : cases)
    EXPECT_EQ(isOpTriviallyDead(c.op), c.dead) << c.what;
  // Unlike isOpTriviallyDead, this question leaves uses out of account. The same operation is not
  // dead while its result is used, but would be once the uses were gone.
  EXPECT_TRUE(wouldOpBeTriviallyDead(used.getDefiningOp()));
  EXPECT_TRUE(isPure(used.getDefiningOp()));
  // Index 3 is the case with a write effect.
  EXPECT_FALSE(isMemoryEffectFree(cases[3].op));
  module->erase();
}

TEST_F(BuildersTest, SymbolTables) {
  ModuleOp module = ModuleOp::create(loc());
  Block *body = module.getBody();
  // With a null block the operation stays detached, which is what SymbolTable::insert is given
  // later so that it can place the operation itself.
  auto makeSymbol = [&](Block *block, StringRef name, StringRef opName = "test.symbol") {
    Operation *op = make(opName);
    op->setAttr("sym_name", builder.getStringAttr(name));
    if (block)
      block->push_back(op);
    return op;
  };
  // The finished tree is a module with f, g and the table "inner"; "inner" holds h and a
  // test.graph, and the graph's region holds u.user.
  Operation *f = makeSymbol(body, "f");
  Operation *g = makeSymbol(body, "g");
  Operation *table = add(body, "test.table", {}, {}, 1);
  table->setAttr("sym_name", builder.getStringAttr("inner"));
  Block &tableBody = table->getRegion(0).emplaceBlock();
  Operation *h = makeSymbol(&tableBody, "h");
  // test.graph is not a symbol table, so a search upward from u.user must pass through it and stop
  // at "inner".
  Operation *deep = add(&tableBody, "test.graph", {}, {}, 1);
  Operation *user = add(&deep->getRegion(0).emplaceBlock(), "u.user");

  EXPECT_EQ(SymbolTable::getSymbolName(g), builder.getStringAttr("g"));
  EXPECT_EQ(SymbolTable::lookupSymbolIn(module, "f"), f);
  // Only the symbols directly in the module are searched; h belongs to the nested table.
  EXPECT_EQ(SymbolTable::lookupSymbolIn(module, "h"), nullptr);
  EXPECT_EQ(SymbolTable::getNearestSymbolTable(user), table);
  EXPECT_EQ(SymbolTable::getNearestSymbolTable(h), table);
  // A symbol table counts as its own nearest table, so the search begins at the operation itself
  // and not at its parent.
  EXPECT_EQ(SymbolTable::getNearestSymbolTable(table), table);
  EXPECT_EQ(SymbolTable::lookupNearestSymbolFrom(user, builder.getStringAttr("h")), h);
  // The lookup stops at the nearest table and does not continue outward: f exists in the module
  // but is not visible from inside "inner" by a plain name.
  EXPECT_EQ(SymbolTable::lookupNearestSymbolFrom(user, builder.getStringAttr("f")), nullptr);
  EXPECT_EQ(SymbolTable::lookupNearestSymbolFrom(g, builder.getStringAttr("f")), f);
  // The path is followed one table at a time: "inner" is found in the module, and then h in
  // "inner".
  auto nested = SymbolRefAttr::get(&ctx, "inner", {FlatSymbolRefAttr::get(&ctx, "h")});
  EXPECT_EQ(SymbolTable::lookupSymbolIn(module, nested), h);
  EXPECT_EQ(SymbolTable::lookupNearestSymbolFrom(f, nested), h);
  // f exists in the module, but the second step searches only "inner", so the path leads nowhere.
  EXPECT_EQ(SymbolTable::lookupSymbolIn(
                module, SymbolRefAttr::get(&ctx, "inner", {FlatSymbolRefAttr::get(&ctx, "f")})),
            nullptr);
  EXPECT_TRUE(ruda::isa<SymbolOpInterface>(f));
  EXPECT_EQ(ruda::cast<SymbolOpInterface>(f).getName(), "f");
  EXPECT_FALSE(ruda::cast<SymbolOpInterface>(f).isPrivate());
  // Visibility is read from this attribute on each question. Without it the symbol counted as not
  // private.
  f->setAttr("sym_visibility", builder.getStringAttr("private"));
  EXPECT_TRUE(ruda::cast<SymbolOpInterface>(f).isPrivate());

  // Unlike the static lookups above, this object is built for one table operation and answers for
  // the symbols already in it.
  SymbolTable symbols(module);
  EXPECT_EQ(symbols.lookup("g"), g);
  EXPECT_EQ(symbols.lookup("inner"), table);
  // A clash is resolved by renaming the newcomer.
  Operation *second = makeSymbol(nullptr, "g");
  // Inserting does three things that are checked below: it picks a free name, writes it to the
  // operation and places the operation in the module's body. The returned name is the one to use
  // from here on.
  StringAttr given = symbols.insert(second);
  EXPECT_NE(given.getValue(), "g");
  EXPECT_TRUE(given.getValue().starts_with("g_"));
  EXPECT_EQ(SymbolTable::getSymbolName(second), given);
  EXPECT_EQ(second->getBlock(), body);
  EXPECT_EQ(symbols.lookup(given.getValue()), second);
  EXPECT_EQ(symbols.lookup("g"), g);
  Operation *third = makeSymbol(nullptr, "g");
  // The second clash must avoid "g" and also the name just given out.
  EXPECT_NE(symbols.insert(third), given);
  // Erasing removes the symbol from the table object and the operation from the module, so g must
  // not be used after this line. The static lookup confirms the second part by searching the
  // module itself.
  symbols.erase(g);
  EXPECT_EQ(symbols.lookup("g"), nullptr);
  EXPECT_EQ(SymbolTable::lookupSymbolIn(module, "g"), nullptr);
  module->erase();
}

}  // namespace
