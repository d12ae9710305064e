// Dialect loading, operation-name registration, the blob manager and the
// rewrite listeners under concurrent use.
#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinDialect.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/DialectResourceBlobManager.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/OpDefinition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace registration_test {
using namespace kova;

// The interface is a table of function pointers. Model fills it for one operation class, so a
// caller holding only a Concept can reach that class's answer without knowing the class. An
// operation that joins needs a static kCount.
struct CountTraits {
  struct Concept {
    int (*count)(Operation *op);
  };
  template <typename ConcreteOp>
  struct Model : Concept {
    // The operation argument is not used: the answer comes from the class alone, which is why a
    // later test can pass null. The lambda captures nothing, so it converts to a plain function
    // pointer.
    Model() : Concept{[](Operation *) { return ConcreteOp::kCount; }} {}
  };
};
class CountInterface : public OpInterface<CountInterface, CountTraits> {
public:
  using OpInterface::OpInterface;
};

class PlainOp
    : public Op<PlainOp, OpTrait::ZeroOperands, OpTrait::OneResult, Pure, CountInterface::Trait> {
public:
  using Op::Op;
  static constexpr int kCount = 3;
  static constexpr StringRef getOperationName() { return "regtest.plain"; }
  // The array is static because ArrayRef only points at it. The names are listed as value, axis
  // here, but the registered operation name hands them back sorted.
  static ArrayRef<StringRef> getAttributeNames() {
    static constexpr StringRef names[] = {"value", "axis"};
    return names;
  }
};

class RegTestDialect : public Dialect {
public:
  // Constructing the dialect registers PlainOp, so loading the dialect is what makes
  // "regtest.plain" a registered name.
  explicit RegTestDialect(KovaContext *ctx)
      : Dialect(getDialectNamespace(), ctx, TypeID::get<RegTestDialect>()) {
    ++constructions;
    addOperations<PlainOp>();
  }
  static constexpr StringRef getDialectNamespace() { return "regtest"; }
  // The counter is shared by every context in the process, so a test has to compare it with an
  // earlier reading and not with a fixed number. It is atomic because dialects may be constructed
  // on several threads.
  static std::atomic<int> constructions;
};
std::atomic<int> RegTestDialect::constructions{0};
}  // namespace registration_test

KOVA_DEFINE_INLINE_TYPE_ID(registration_test::CountInterface)
KOVA_DEFINE_INLINE_TYPE_ID(registration_test::PlainOp)
KOVA_DEFINE_INLINE_TYPE_ID(registration_test::RegTestDialect)

namespace {
using namespace kova;
using registration_test::RegTestDialect;

TEST(ContextTest, DialectsLoadOnceAcrossThreads) {
  KovaContext ctx;
  DialectRegistry registry;
  registry.insert<RegTestDialect>();
  // The registry only makes the dialect available. Nothing is constructed until someone asks for
  // it, as the next check shows.
  ctx.appendDialectRegistry(registry);
  EXPECT_EQ(ctx.getLoadedDialect("regtest"), nullptr);
  EXPECT_NE(ctx.getLoadedDialect("builtin"), nullptr);
  int before = RegTestDialect::constructions.load();
  // Each thread writes only its own slot, and the slots are read after the joins, so no lock is
  // needed.
  std::vector<Dialect *> seen(8);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while the threads run.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] { seen[t] = ctx.getOrLoadDialect("regtest"); });
  for (std::thread &t : threads)
    t.join();
  // Eight simultaneous requests may add just one construction, and all of them must get that one
  // object.
  EXPECT_EQ(RegTestDialect::constructions.load(), before + 1);
  for (Dialect *d : seen)
    EXPECT_EQ(d, seen[0]);
  EXPECT_EQ(ctx.getLoadedDialect<RegTestDialect>(), seen[0]);
  // A namespace that is neither loaded nor in the registry gives null.
  EXPECT_EQ(ctx.getOrLoadDialect("unknown"), nullptr);
}

TEST(ContextTest, OperationNameRegistration) {
  KovaContext ctx;
  // A name used before its dialect is loaded becomes registered in place.
  OperationName early("regtest.plain", &ctx);
  EXPECT_FALSE(early.isRegistered());
  // The typed form needs no registry, since the class itself says how to construct the dialect.
  ctx.getOrLoadDialect<RegTestDialect>();
  OperationName name("regtest.plain", &ctx);
  // Both handles stand for the same record. Loading filled that record in, so the handle taken
  // earlier now reports itself as registered.
  EXPECT_EQ(name, early);
  EXPECT_TRUE(early.isRegistered());
  EXPECT_EQ(name.getTypeID(), TypeID::get<registration_test::PlainOp>());
  EXPECT_EQ(name.getDialect(), ctx.getLoadedDialect("regtest"));
  EXPECT_EQ(name.getDialectNamespace(), "regtest");
  EXPECT_TRUE(name.hasTrait<OpTrait::OneResult>());
  EXPECT_TRUE(name.hasTrait<Pure>());
  EXPECT_FALSE(name.hasTrait<OpTrait::IsTerminator>());
  EXPECT_TRUE(name.hasInterface<registration_test::CountInterface>());
  // The interface is reached through the name alone, with no operation at hand. Null is acceptable
  // here because this count ignores its argument.
  EXPECT_EQ(name.getInterface<registration_test::CountInterface>()->count(nullptr), 3);
  // The class lists value before axis, so this order shows that registration sorts the names.
  EXPECT_EQ(name.getAttributeNames(), ArrayRef<StringRef>({"axis", "value"}));
  EXPECT_TRUE(name.isInherentAttribute("axis"));
  EXPECT_FALSE(name.isInherentAttribute("other"));
  EXPECT_TRUE(RegisteredOperationName::lookup(TypeID::get<registration_test::PlainOp>(), &ctx));
  EXPECT_TRUE(ctx.isOperationRegistered("regtest.plain"));

  OperationName unknown("other.thing", &ctx);
  EXPECT_FALSE(unknown.isRegistered());
  EXPECT_EQ(unknown.getDialect(), nullptr);
  // For an unregistered name nothing is known about its traits, so the answer is a cautious yes.
  // For a registered name the answer is exact.
  EXPECT_TRUE(unknown.mightHaveTrait<OpTrait::IsTerminator>());
  EXPECT_FALSE(name.mightHaveTrait<OpTrait::IsTerminator>());
}

TEST(ContextTest, TheDialectPrefixOfAnOperationName) {
  KovaContext ctx;
  struct Case {
    const char *name;
    const char *prefix;
  };
  // The prefix is the text before the first dot: "a.b.c" gives "a", not "a.b". With no dot, or
  // with a dot in front, it is empty.
  const Case cases[] = {
      {"regtest.plain", "regtest"}, {"a.b.c", "a"}, {"nodot", ""}, {".lead", ""}, {"tail.", "tail"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(OperationName(c.name, &ctx).getDialectNamespace(), c.prefix) << c.name;
}

TEST(ContextTest, TypeAndAttributeRecordsComeFromTheirDialect) {
  KovaContext ctx;
  // Records are compared by address, here and below: a context has one record for a class, and
  // each type of that class refers to it.
  const AbstractType &integer = AbstractType::lookup(TypeID::get<IntegerType>(), &ctx);
  EXPECT_EQ(integer.getName(), "builtin.integer");
  EXPECT_EQ(integer.getTypeID(), TypeID::get<IntegerType>());
  EXPECT_EQ(&integer.getDialect(), ctx.getLoadedDialect("builtin"));
  EXPECT_EQ(&IntegerType::get(&ctx, 8).getAbstractType(), &integer);
  const AbstractAttribute &string = AbstractAttribute::lookup(TypeID::get<StringAttr>(), &ctx);
  EXPECT_EQ(string.getTypeID(), TypeID::get<StringAttr>());
  EXPECT_EQ(&StringAttr::get(&ctx, "x").getAbstractAttribute(), &string);
  // A class no loaded dialect registered is an internal error.
  EXPECT_DEATH(AbstractType::lookup(TypeID::get<RegTestDialect>(), &ctx),
               "a type class used before its dialect was loaded");
  // The death check runs the statement in a child process, so this process continues.
  // RegTestDialect has a type ID but was never registered as a type or attribute class.
  EXPECT_DEATH(AbstractAttribute::lookup(TypeID::get<RegTestDialect>(), &ctx),
               "an attribute class used before its dialect was loaded");
}

TEST(ContextTest, BlobManagerIsThreadSafe) {
  KovaContext ctx;
  DialectResourceBlobManager &manager = ctx.getResourceBlobManager();
  constexpr int kThreads = 8, kPerThread = 200;
  // Each thread collects keys in its own list, so the manager is the only thing the threads share.
  std::vector<std::vector<std::string>> keys(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        keys[t].push_back(manager.insert("k", HeapAsmResourceBlob::allocate(8, 8)).getKey().str());
    });
  for (std::thread &t : threads)
    t.join();
  // The set drops repeats, so its size reaches 8 * 200 = 1600 only if no key was handed out twice.
  std::set<std::string> all;
  for (auto &list : keys)
    all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), size_t(kThreads * kPerThread));
  // Exactly one insert can have found the plain name free, and it must have kept it without a
  // suffix.
  EXPECT_TRUE(all.count("k"));
  // The builtin dialect hands out handles to the same manager.
  auto handle = DenseResourceElementsHandle::getManagerInterface(&ctx).insert("k");
  // "k" is taken by now, so the lookup uses the key the handle actually received.
  EXPECT_EQ(manager.lookup(handle.getKey()), handle.getResource());
}

TEST(ContextTest, ThreadRewriteListenersNestAndStayOnTheirThreadAndContext) {
  KovaContext ctx, other;
  // Only the addresses of these listeners matter. They are destroyed before the two contexts, as
  // they are declared after them, so each one is popped or cleared before the test ends.
  OpBuilderListener contextWide, outer, inner, elsewhere;
  ctx.setRewriteListener(&contextWide);
  // A listener pushed for this thread takes precedence over the context-wide one.
  ctx.pushThreadRewriteListener(&outer);
  EXPECT_EQ(ctx.getRewriteListener(), &outer);
  ctx.pushThreadRewriteListener(&inner);
  // This is the latest push on this thread, but it belongs to the other context. Taking simply the
  // newest push of the thread would give the wrong listener for ctx.
  other.pushThreadRewriteListener(&elsewhere);
  EXPECT_EQ(ctx.getRewriteListener(), &inner);
  // Another thread sees only the context's own listener.
  OpBuilderListener *seenElsewhere = nullptr;
  // The join comes before the result is read, so the variable is not shared between running
  // threads.
  std::thread([&] { seenElsewhere = ctx.getRewriteListener(); }).join();
  EXPECT_EQ(seenElsewhere, &contextWide);
  // A pop takes this context's last push, not another context's.
  EXPECT_EQ(other.getRewriteListener(), &elsewhere);
  // This removes inner, although elsewhere was pushed after it.
  ctx.popThreadRewriteListener();
  EXPECT_EQ(ctx.getRewriteListener(), &outer);
  EXPECT_EQ(other.getRewriteListener(), &elsewhere);
  ctx.popThreadRewriteListener();
  EXPECT_EQ(ctx.getRewriteListener(), &contextWide);
  other.popThreadRewriteListener();
  // The other context never had a listener of its own, so nothing is left after the pop.
  EXPECT_EQ(other.getRewriteListener(), nullptr);
  ctx.setRewriteListener(nullptr);
  EXPECT_EQ(ctx.getRewriteListener(), nullptr);
}

}  // namespace
