// The constant-fold patterns applied directly, outside any driver, with a
// listener that records every change and notice: the replacement at the
// folded operation's place, resource blobs the textual form cannot hold (of
// the wrong size, misaligned), and the reciprocal's fast path against the
// element function on every f16 and bf16 value and a million f32 values.
#include "ValidationTestSupport.h"

#include "tosa-transforms/RewritePatterns.h"

#include "kova/Rewrite/PatternMatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

using namespace kova;
using namespace kova::tosa;
using namespace kova::testing;

namespace {

// Keeps one string per notification in the order they arrive, so a test can compare a whole
// rewrite with an expected list. Names are copied into the strings at once, because an operation
// that is being erased cannot be asked for its name later.
struct RecordingListener : public RewriterBase::Listener {
  std::vector<std::string> events;
  void notifyOperationInserted(Operation *op, InsertPoint) override {
    events.push_back("insert " + op->getName().getStringRef().str());
  }
  void notifyOperationReplaced(Operation *op, ValueRange) override {
    events.push_back("replace " + op->getName().getStringRef().str());
  }
  void notifyOperationErased(Operation *op) override {
    events.push_back("erase " + op->getName().getStringRef().str());
  }
  // The reason arrives as a callback that writes into a diagnostic. Running it on a local remark
  // turns it into text, so a notice reads like "failure unsupported attribute or element type".
  // UnknownLoc needs a context, so `context` must be set before the first notice arrives.
  void notifyMatchFailure(Location, ruda::function_ref<void(Diagnostic &)> reason) override {
    Diagnostic diag(UnknownLoc::get(context), DiagnosticSeverity::Remark);
    reason(diag);
    events.push_back("failure " + diag.str());
  }
  // Null until TosaFoldersTest::apply fills it in; the listener is built as a fixture member,
  // without a context.
  KovaContext *context = nullptr;
};

// Runs single patterns without a driver. One listener serves every apply call of a test and its
// events pile up, so a test that compares them clears the list before each apply.
class TosaFoldersTest : public ValidationTest {
protected:
  /// Applies the first pattern of `patterns` whose root is `op`'s name to
  /// `op`, directly.
  LogicalResult apply(RewritePatternSet &patterns, Operation *op) {
    listener.context = &context;
    PatternRewriter rewriter(&context, &listener);
    // No driver positions the rewriter here. With the insertion point at `op`, the folded constant
    // is created directly before the operation it replaces.
    rewriter.setInsertionPoint(op);
    // Only the first pattern with a matching root is tried, and its result is returned even when
    // it declines. A second pattern for the same root would not be reached.
    for (const std::unique_ptr<RewritePattern> &pattern : patterns.getNativePatterns())
      if (pattern->getRootKind() == op->getName())
        return pattern->matchAndRewrite(op, rewriter);
    // A missing pattern is reported as a test failure of its own. Returning failure() alone would
    // look like a pattern that declined, and the tests that expect a decline would pass without
    // running anything.
    ADD_FAILURE() << "no pattern for " << op->getName().getStringRef().str();
    return failure();
  }

  // The walk is not interrupted after a hit; the `!found` check makes the first match win over
  // later ones. Returns null when no operation has the name.
  static Operation *find(ModuleOp module, StringRef name) {
    Operation *found = nullptr;
    module->walk([&](Operation *op) {
      if (!found && op->getName().getStringRef() == name)
        found = op;
    });
    return found;
  }

  RecordingListener listener;
};

TEST_F(TosaFoldersTest, PopulateAddsThePatternsInOrder) {
  // All three populate calls append to the same set, so the list below also fixes the order of the
  // calls: one reciprocal pattern, one transpose pattern, then six reductions.
  RewritePatternSet patterns(&context);
  populateTosaFoldConstantReciprocalPatterns(&context, patterns);
  populateTosaFoldConstantTransposePatterns(&context, patterns);
  populateTosaConstantReduction(&context, patterns, false);
  std::vector<std::string> roots;
  for (const std::unique_ptr<RewritePattern> &pattern : patterns.getNativePatterns()) {
    roots.push_back(pattern->getRootKind()->getStringRef().str());
    // With equal benefits no pattern is preferred over another by benefit.
    EXPECT_EQ(pattern->getBenefit().getBenefit(), 1);
  }
  EXPECT_EQ(roots,
            (std::vector<std::string>{"tosa.reciprocal", "tosa.transpose", "tosa.reduce_all",
                                      "tosa.reduce_any", "tosa.reduce_max", "tosa.reduce_min",
                                      "tosa.reduce_product", "tosa.reduce_sum"}));
  EXPECT_EQ(patterns.getNativePatterns()[0]->getDebugName(), "TosaFoldConstantReciprocal");
  EXPECT_EQ(patterns.getNativePatterns()[1]->getDebugName(), "TosaFoldConstantTranspose");
}

TEST_F(TosaFoldersTest, FoldsReplaceAtTheOperationsPlaceAndLeaveTheInput) {
  // Each constant feeds exactly one foldable operation, which is what lets the end of the loop
  // expect the constant to have no users. The distinct locations show which operation a folded
  // constant took its own from.
  OwningOpRef<ModuleOp> module = parse(R"(
func.func @f() -> (tensor<3x2xi32>, tensor<1xi32>, tensor<2xf32>) {
  %c = tosa.const {values = dense<[[1, 2, 3], [4, 5, 6]]> : tensor<2x3xi32>} : () -> tensor<2x3xi32>
  %t = tosa.transpose %c {perms = array<i32: 1, 0>} : (tensor<2x3xi32>) -> tensor<3x2xi32> loc("transpose")
  %d = tosa.const {values = dense<[7, 8]> : tensor<2xi32>} : () -> tensor<2xi32>
  %r = tosa.reduce_sum %d {axis = 0 : i32} : (tensor<2xi32>) -> tensor<1xi32> loc("reduce")
  %e = tosa.const {values = dense<[2.0, 8.0]> : tensor<2xf32>} : () -> tensor<2xf32>
  %q = tosa.reciprocal %e : (tensor<2xf32>) -> tensor<2xf32> loc("reciprocal")
  func.return %t, %r, %q : tensor<3x2xi32>, tensor<1xi32>, tensor<2xf32>
})");
  ASSERT_TRUE(module);
  RewritePatternSet patterns(&context);
  populateTosaFoldConstantReciprocalPatterns(&context, patterns);
  populateTosaFoldConstantTransposePatterns(&context, patterns);
  populateTosaConstantReduction(&context, patterns, false);

  // The expected values follow from the inputs: the columns of [[1, 2, 3], [4, 5, 6]] become rows,
  // 7 + 8 gives 15 in the single remaining element, and 1/2 and 1/8 are exact in f32.
  const struct {
    const char *op, *location, *folded;
  } cases[] = {
      {"tosa.transpose", "loc(\"transpose\")", "dense<[[1, 4], [2, 5], [3, 6]]> : tensor<3x2xi32>"},
      {"tosa.reduce_sum", "loc(\"reduce\")", "dense<15> : tensor<1xi32>"},
      {"tosa.reciprocal", "loc(\"reciprocal\")", "dense<[0.5, 0.125]> : tensor<2xf32>"},
  };
  for (const auto &c : cases) {
    // Drops the events of the previous case; the comparison below expects exactly three.
    listener.events.clear();
    Operation *op = find(*module, c.op);
    ASSERT_TRUE(op) << c.op;
    // The input and the use are taken before the pattern runs, because a successful fold erases
    // `op` and it must not be touched afterwards.
    Operation *input = op->getOperand(0).getDefiningOp();
    Value result = op->getResult(0);
    // This operand belongs to func.return, which survives the fold. Once the result is replaced,
    // the same operand refers to the new constant, so the replacement can be reached without
    // searching for it.
    OpOperand &use = *result.use_begin();
    ASSERT_TRUE(succeeded(apply(patterns, op))) << c.op;
    // The order matters: the constant must exist before the uses are moved to it, and the old
    // operation may go only when its result has no uses left. Any extra insertion or notice would
    // also break the equality.
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"insert tosa.const", std::string("replace ") + c.op,
                                        std::string("erase ") + c.op}));
    auto folded = ruda::dyn_cast<ConstOp>(use.get().getDefiningOp());
    ASSERT_TRUE(folded) << c.op;
    EXPECT_EQ(print(folded.getValues()), c.folded);
    std::string location;
    ruda::raw_string_ostream os(location);
    folded.getLoc().print(os);
    os.flush();
    EXPECT_EQ(location, c.location);
    // The input constant stays, now without users; the driver would erase it.
    EXPECT_EQ(input->getParentOp(), folded->getParentOp());
    EXPECT_TRUE(input->use_empty());
  }
}

TEST_F(TosaFoldersTest, TransposeOfUnreadableBlobsIsUnsupported) {
  OwningOpRef<ModuleOp> module = parse(R"(
func.func @f() -> tensor<3x2xi32> {
  %c = tosa.const {values = dense_resource<blob> : tensor<2x3xi32>} : () -> tensor<2x3xi32>
  %t = tosa.transpose %c {perms = array<i32: 1, 0>} : (tensor<2x3xi32>) -> tensor<3x2xi32>
  func.return %t : tensor<3x2xi32>
}
resources {
  blob = align(4) "0x010000000200000003000000040000000500000006000000"
})");
  ASSERT_TRUE(module);
  RewritePatternSet patterns(&context);
  populateTosaFoldConstantTransposePatterns(&context, patterns);
  Operation *transpose = find(*module, "tosa.transpose");
  // The attribute in the IR is only a handle to a blob. Its key lets the test swap the bytes
  // behind it while the transpose and the constant stay the same.
  auto values = ruda::cast<DenseResourceElementsAttr>(
      Attribute(ruda::cast<ConstOp>(transpose->getOperand(0).getDefiningOp()).getValues()));
  DialectResourceBlobManager &manager =
      DenseResourceElementsHandle::getManagerInterface(&context).getBlobManager();
  StringRef key = values.getRawHandle().getKey();

  // The array is aligned to 8, so `storage + 1` is certain to be misaligned for i32, and 32 bytes
  // leave room for 24 starting at offset 1. Being static, it outlives any blob that refers to it.
  alignas(8) static char storage[32] = {1, 0, 0, 0, 2};
  const struct {
    const char *label;
    ArrayRef<char> bytes;
  } blobs[] = {
      {"20 bytes for six i32", ArrayRef<char>(storage, 20)},
      {"24 bytes at an odd address", ArrayRef<char>(storage + 1, 24)},
  };
  // Six i32 elements need 6 * 4 = 24 bytes. The first blob is one element short; the second has
  // the right size but starts at an address that is not a multiple of 4.
  for (const auto &blob : blobs) {
    manager.update(key, UnmanagedAsmResourceBlob::allocateWithAlign(blob.bytes, 1));
    listener.events.clear();
    // A declined pattern leaves the transpose in place, so the same operation can be tried again
    // with the next blob.
    EXPECT_TRUE(failed(apply(patterns, transpose))) << blob.label;
    // One notice and nothing else: the pattern must decline before it creates any operation.
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"failure unsupported attribute or element type"}))
        << blob.label;
  }
  // Aligned and of the right size, it folds.
  manager.update(key, UnmanagedAsmResourceBlob::allocateWithAlign(ArrayRef<char>(storage, 24), 8));
  // This has to be the last step, since a successful fold erases the transpose. It also shows that
  // the declines above came from the blobs and not from the operation.
  EXPECT_TRUE(succeeded(apply(patterns, transpose)));
}

TEST_F(TosaFoldersTest, MalformedTransposesDeclineSilently) {
  // What the verifier rejects, built through the generic form without it:
  // permutations of another rank or with a repeated entry, and a result
  // shape that is not the permuted input shape.
  const char *cases[] = {
      "{perms = array<i32: 0>} : (tensor<2x3xi32>) -> tensor<3x2xi32>",
      "{perms = array<i32: 0, 0>} : (tensor<2x3xi32>) -> tensor<2x2xi32>",
      "{perms = array<i32: 1, 2>} : (tensor<2x3xi32>) -> tensor<3x2xi32>",
      "{perms = array<i32: 1, 0>} : (tensor<2x3xi32>) -> tensor<2x3xi32>",
  };
  // In the third case the permutation {1, 2} has the right length but names dimension 2, which a
  // rank 2 input does not have. In the last case the permutation is valid, yet a 2x3 input
  // permuted by {1, 0} gives 3x2 and not the declared 2x3.
  for (const char *transpose : cases) {
    std::string text = std::string(R"(
func.func @f() {
  %c = "tosa.const"() {values = dense<[[1, 2, 3], [4, 5, 6]]> : tensor<2x3xi32>} : () -> tensor<2x3xi32>
  %t = "tosa.transpose"(%c) )") +
                       transpose + R"(
  func.return
})";
    OwningOpRef<ModuleOp> module = parseSourceString(text, &context);
    ASSERT_TRUE(module) << transpose;
    RewritePatternSet patterns(&context);
    populateTosaFoldConstantTransposePatterns(&context, patterns);
    listener.events.clear();
    EXPECT_TRUE(failed(apply(patterns, find(*module, "tosa.transpose")))) << transpose;
    // Unlike the unreadable blobs, these cases give no notice at all, so the list must stay empty.
    EXPECT_TRUE(listener.events.empty()) << transpose;
  }
  diagnostics.clear();
}

// Folds each shape under every permutation and element type and compares the result with a plain
// index computation. The shapes have 2 + 6 + 24 + 6 = 38 permutations, which makes 152 folds with
// the four types.
TEST_F(TosaFoldersTest, LargeTransposesMatchTheDefinition) {
  // Shapes that take several tiles, partial ones, and outer dimensions, in
  // every element size the permutation moves.
  const std::vector<int64_t> shapes[] = {{130, 70}, {3, 70, 130}, {2, 65, 1, 67}, {9, 1, 300}};
  const Type types[] = {IntegerType::get(&context, 8), IntegerType::get(&context, 16),
                        IntegerType::get(&context, 32), IntegerType::get(&context, 64)};
  RewritePatternSet patterns(&context);
  populateTosaFoldConstantTransposePatterns(&context, patterns);
  for (const std::vector<int64_t> &shape : shapes) {
    std::vector<int64_t> perm(shape.size());
    // std::next_permutation visits every order only when it starts from the sorted one, so the
    // permutation begins as the identity.
    for (size_t i = 0; i < perm.size(); ++i)
      perm[i] = int64_t(i);
    // The test stands at the end of the loop so that the identity permutation is folded too.
    do {
      for (Type elementType : types) {
        size_t bytes = elementType.getIntOrFloatBitWidth() / 8;
        int64_t count = ShapedType::getNumElements(shape);
        std::vector<char> data(size_t(count) * bytes);
        for (int64_t i = 0; i < count; ++i) {
          // The product wraps modulo 2^64 and is then shifted, which spreads the values over the
          // elements so that a misplaced one is likely to show. In i8 many values repeat by
          // necessity; the wider types cover what equal bytes could hide.
          uint64_t value = uint64_t(i) * 0x9E3779B97F4A7C15ull >> 17;
          std::memcpy(data.data() + i * int64_t(bytes), &value, bytes);
        }
        std::vector<int64_t> outShape;
        // Output dimension j takes the extent of input dimension perm[j]: shape {3, 70, 130} with
        // perm {2, 0, 1} gives {130, 3, 70}.
        for (int64_t p : perm)
          outShape.push_back(shape[size_t(p)]);
        auto inType = RankedTensorType::get(shape, elementType);
        auto outType = RankedTensorType::get(outShape, elementType);
        OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
        OpBuilder builder(&context);
        builder.setInsertionPointToEnd(module->getBody());
        Location loc = builder.getUnknownLoc();
        auto input =
            ConstOp::create(builder, loc, Type(inType),
                            ElementsAttr(DenseElementsAttr::getFromRawBuffer(inType, data)));
        std::vector<int32_t> perms32(perm.begin(), perm.end());
        auto transpose =
            TransposeOp::create(builder, loc, Type(outType), input, ArrayRef<int32_t>(perms32));
        // This user keeps the result in use. After the fold has erased the transpose, its operand
        // is the way to the new constant.
        auto user = IdentityOp::create(builder, loc, Type(outType), transpose);
        ASSERT_TRUE(succeeded(apply(patterns, transpose)));
        auto folded = ruda::cast<DenseElementsAttr>(
            Attribute(ruda::cast<ConstOp>(user.getInput1().getDefiningOp()).getValues()));
        ArrayRef<char> out = folded.getRawData();
        // Must hold before the loop below, which reads `count` elements from both buffers.
        ASSERT_EQ(out.size(), data.size());
        // Output element o, at coordinates c, is input element c[inverse].
        std::vector<int64_t> inStrides(shape.size(), 1);
        // Row-major strides, filled from the innermost dimension outwards: {3, 70, 130} gives
        // {9100, 130, 1}. Writing the condition as `d-- > 0` stops the unsigned counter at zero
        // before it can wrap.
        for (size_t d = shape.size() - 1; d-- > 0;)
          inStrides[d] = inStrides[d + 1] * shape[d + 1];
        size_t wrong = 0;
        for (int64_t o = 0; o < count; ++o) {
          int64_t rest = o, source = 0;
          // Peels the output coordinates off `o` from the last dimension and weights each with the
          // stride of the input dimension it came from. For shape {130, 70} and perm {1, 0}, o =
          // 131 has coordinates (1, 1) in the 70x130 output, so source = 1 * 70 + 1 * 1 = 71,
          // input element (1, 1).
          for (size_t j = outShape.size(); j-- > 0;) {
            source += (rest % outShape[j]) * inStrides[size_t(perm[j])];
            rest /= outShape[j];
          }
          // Mismatches are counted, so a broken case gives one message instead of thousands.
          wrong += std::memcmp(out.data() + o * int64_t(bytes),
                               data.data() + source * int64_t(bytes), bytes) != 0;
        }
        EXPECT_EQ(wrong, 0u) << "shape rank " << shape.size() << " [" << shape[0] << ", ...], "
                             << bytes << "-byte elements, perm starting " << perm[0];
      }
    } while (std::next_permutation(perm.begin(), perm.end()));
  }
}

/// The reciprocal fold of a constant holding `bits` (raw elements of
/// `elementType`), element by element against the element function.
template <typename Word>
void checkReciprocals(KovaContext &context, Type elementType, const std::vector<Word> &bits) {
  auto type = RankedTensorType::get({int64_t(bits.size())}, elementType);
  // The bits go in unconverted, so NaNs, subnormals and signed zeros reach the fold exactly as
  // given. `Word` must be as wide as `elementType` for the buffer size to fit the type.
  auto values = DenseElementsAttr::getFromRawBuffer(
      type,
      ArrayRef<char>(reinterpret_cast<const char *>(bits.data()), bits.size() * sizeof(Word)));
  ASSERT_TRUE(values);
  OpBuilder builder(&context);
  OwningOpRef<ModuleOp> module(ModuleOp::create(UnknownLoc::get(&context)));
  builder.setInsertionPointToEnd(module->getBody());
  auto input = ConstOp::create(builder, builder.getUnknownLoc(), Type(type), ElementsAttr(values));
  auto reciprocal = ReciprocalOp::create(builder, builder.getUnknownLoc(), Type(type), input);
  RewritePatternSet patterns(&context);
  populateTosaFoldConstantReciprocalPatterns(&context, patterns);
  PatternRewriter rewriter(&context);
  rewriter.setInsertionPoint(reciprocal);
  Value result = reciprocal.getOutput();
  // A user to read the replacement through.
  auto user = IdentityOp::create(builder, builder.getUnknownLoc(), Type(type), result);
  // Index 0 is the reciprocal pattern, the only one this populate call adds.
  ASSERT_TRUE(succeeded(patterns.getNativePatterns()[0]->matchAndRewrite(reciprocal, rewriter)));
  auto folded = ruda::cast<ConstOp>(user.getInput1().getDefiningOp());
  auto out = ruda::cast<DenseElementsAttr>(Attribute(folded.getValues()));
  ASSERT_EQ(out.getNumElements(), int64_t(bits.size()));
  const ruda::fltSemantics &semantics = ruda::cast<FloatType>(elementType).getFloatSemantics();
  size_t mismatches = 0;
  // Read as integers so that the comparison is on bits; a floating-point comparison would treat +0
  // and -0 as equal.
  auto got = out.getValues<ruda::APInt>();
  for (size_t i = 0; i < bits.size(); ++i) {
    ruda::APFloat x(semantics, ruda::APInt(sizeof(Word) * 8, uint64_t(bits[i])));
    ruda::APFloat expected = ReciprocalOp::calcOneElement(x);
    uint64_t expectedBits = expected.bitcastToAPInt().getZExtValue();
    uint64_t gotBits = got[ptrdiff_t(i)].getZExtValue();
    // When the element function gives a NaN, any NaN is accepted, whatever its sign or payload.
    // Every other result must agree bit for bit.
    bool same = expected.isNaN() ? ruda::APFloat(semantics, got[ptrdiff_t(i)]).isNaN()
                                 : gotBits == expectedBits;
    // The increment sits behind `!same`, so every mismatch is counted while only the first five
    // are printed.
    if (!same && ++mismatches <= 5)
      ADD_FAILURE() << "1 / 0x" << std::hex << uint64_t(bits[i]) << ": got 0x" << gotBits
                    << ", expected 0x" << expectedBits;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(TosaFoldersTest, ReciprocalEqualsTheElementFunctionOnEveryHalfValue) {
  // 65536 entries cover every 16-bit pattern, infinities and NaNs included. The same table serves
  // both formats, which read the bits differently.
  std::vector<uint16_t> all(65536);
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = uint16_t(i);
  checkReciprocals(context, Float16Type::get(&context), all);
  checkReciprocals(context, BFloat16Type::get(&context), all);
}

TEST_F(TosaFoldersTest, ReciprocalEqualsTheElementFunctionOnAMillionFloats) {
  // The fixed seed makes a failing input come up again on the next run.
  std::mt19937 random(20270101);
  std::vector<uint32_t> floats(1 << 20);
  for (uint32_t &bits : floats)
    bits = uint32_t(random());
  // The edges of the range: subnormals, the largest values, and the
  // quotients that round to a subnormal or overflow.
  const uint32_t edges[] = {0x00000001, 0x007FFFFF, 0x00800000, 0x7F7FFFFF, 0x7E800000,
                            0x7E7FFFFF, 0x3F800000, 0x40400000, 0x00200000, 0x80000001};
  // Overwrites the first ten random values, so the edges are tested on every run. 0x7E800000, for
  // example, is 2^126, whose reciprocal 2^-126 is the smallest normal f32.
  std::memcpy(floats.data(), edges, sizeof(edges));
  checkReciprocals(context, Float32Type::get(&context), floats);

  // The generator yields 32 bits per call, so each double is put together from two draws.
  std::vector<uint64_t> doubles(1 << 16);
  for (uint64_t &bits : doubles)
    bits = (uint64_t(random()) << 32) | random();
  checkReciprocals(context, Float64Type::get(&context), doubles);
}

}  // namespace
