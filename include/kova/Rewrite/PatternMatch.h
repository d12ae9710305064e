// Rewrite patterns and rewriters. A RewritePattern matches an operation
// (of one name, or any operation) and rewrites it through a rewriter; a
// RewritePatternSet owns patterns until a driver freezes them. RewriterBase
// is an OpBuilder whose every change to the IR goes through a method that
// tells a listener about it, so drivers and tests see each insertion,
// replacement, erasure, in-place modification and match-failure notice.
//
// HOW TO WRITE A PATTERN
//
//   // tosa.transpose(const) => const
//   struct FoldTranspose : public OpRewritePattern<tosa::TransposeOp> {
//     using OpRewritePattern::OpRewritePattern;
//     LogicalResult matchAndRewrite(tosa::TransposeOp op,
//                                   PatternRewriter &rewriter) const override {
//       if (!isFoldable(op))
//         return rewriter.notifyMatchFailure(op, "input is not a constant");
//       rewriter.replaceOpWithNewOp<tosa::ConstOp>(op, type, value);
//       return success();
//     }
//   };
//   patterns.add<FoldTranspose>(context);   // debug name "FoldTranspose"
//
// A pattern that declines returns failure and leaves the IR as it found it;
// match-failure texts reach only a listener, never the diagnostics.
//
// Implemented in platform/Rewrite/PatternMatch.cpp.
#ifndef KOVA_REWRITE_PATTERNMATCH_H
#define KOVA_REWRITE_PATTERNMATCH_H

#include "kova/IR/Builders.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/OpDefinition.h"
#include "ruda/STLExtras.h"
#include "ruda/TypeName.h"

#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kova {

class PatternRewriter;

//===----------------------------------------------------------------------===//
// PatternBenefit
//===----------------------------------------------------------------------===//

/// How much a pattern is worth against others that match the same
/// operation: higher first. The largest value means "never matches".
class PatternBenefit {
public:
  constexpr PatternBenefit() = default;
  constexpr PatternBenefit(unsigned benefit)
      : representation(benefit >= impossible ? impossible : static_cast<unsigned short>(benefit)) {}
  static constexpr PatternBenefit impossibleToMatch() { return PatternBenefit(impossible); }

  bool isImpossibleToMatch() const { return representation == impossible; }
  unsigned short getBenefit() const { return representation; }

  friend bool operator==(PatternBenefit a, PatternBenefit b) {
    return a.representation == b.representation;
  }
  friend bool operator<(PatternBenefit a, PatternBenefit b) {
    return a.representation < b.representation;
  }
  friend bool operator>(PatternBenefit a, PatternBenefit b) { return b < a; }

private:
  static constexpr unsigned short impossible = std::numeric_limits<unsigned short>::max();
  unsigned short representation = 0;
};

//===----------------------------------------------------------------------===//
// Pattern
//===----------------------------------------------------------------------===//

/// What every pattern has: the operation it is rooted at (or none, for a
/// pattern that matches any operation), its benefit, the names of the
/// operations it may create, and a debug name and labels by which pattern
/// sets enable or disable it.
class KOVA_EXPORT Pattern {
public:
  /// Selects the constructor of patterns that match any operation.
  struct MatchAnyOpTypeTag {};

  /// The root operation name; none for a match-any pattern.
  std::optional<OperationName> getRootKind() const { return rootKind; }
  PatternBenefit getBenefit() const { return benefit; }
  KovaContext *getContext() const { return context; }
  ArrayRef<OperationName> getGeneratedOps() const { return generatedOps; }

  /// The debug name: the class name when the pattern was added to a set
  /// with `add<T>`, unless one was given. The text must outlive the pattern.
  StringRef getDebugName() const { return debugName; }
  void setDebugName(StringRef name) { debugName = name; }
  ArrayRef<StringRef> getDebugLabels() const { return debugLabels; }
  void addDebugLabels(ArrayRef<StringRef> labels) {
    debugLabels.append(labels.begin(), labels.end());
  }

protected:
  Pattern(StringRef rootName, PatternBenefit benefit, KovaContext *context,
          ArrayRef<StringRef> generatedNames = {});
  Pattern(MatchAnyOpTypeTag tag, PatternBenefit benefit, KovaContext *context,
          ArrayRef<StringRef> generatedNames = {});

private:
  std::optional<OperationName> rootKind;
  PatternBenefit benefit;
  KovaContext *context;
  ruda::SmallVector<OperationName, 2> generatedOps;
  StringRef debugName;
  ruda::SmallVector<StringRef, 1> debugLabels;
};

/// A pattern applied through matchAndRewrite, which returns success after it
/// has rewritten the operation and failure when it does not apply.
class KOVA_EXPORT RewritePattern : public Pattern {
public:
  virtual ~RewritePattern();
  virtual LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const = 0;

protected:
  using Pattern::Pattern;

private:
  virtual void anchor();
};

namespace detail {
/// The base of patterns on one operation (or interface) class: casts the
/// matched operation and forwards to the typed matchAndRewrite.
template <typename SourceOp>
class OpOrInterfaceRewritePatternBase : public RewritePattern {
public:
  using RewritePattern::RewritePattern;

  LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const final {
    auto typed = ruda::dyn_cast<SourceOp>(op);
    if (!typed)
      return failure();
    return matchAndRewrite(typed, rewriter);
  }
  virtual LogicalResult matchAndRewrite(SourceOp op, PatternRewriter &rewriter) const = 0;
};
}  // namespace detail

/// A pattern rooted at the operation class SourceOp.
template <typename SourceOp>
class OpRewritePattern : public detail::OpOrInterfaceRewritePatternBase<SourceOp> {
public:
  using Base = detail::OpOrInterfaceRewritePatternBase<SourceOp>;
  OpRewritePattern(KovaContext *context, PatternBenefit benefit = 1,
                   ArrayRef<StringRef> generatedNames = {})
      : Base(SourceOp::getOperationName(), benefit, context, generatedNames) {}
};

//===----------------------------------------------------------------------===//
// RewritePatternSet
//===----------------------------------------------------------------------===//

/// Patterns being collected; the set owns them until it is frozen.
class KOVA_EXPORT RewritePatternSet {
public:
  explicit RewritePatternSet(KovaContext *context) : context(context) {}
  RewritePatternSet(KovaContext *context, std::unique_ptr<RewritePattern> pattern);
  RewritePatternSet(RewritePatternSet &&) = default;
  RewritePatternSet &operator=(RewritePatternSet &&) = default;
  ~RewritePatternSet();

  KovaContext *getContext() const { return context; }
  std::vector<std::unique_ptr<RewritePattern>> &getNativePatterns() { return patterns; }
  size_t size() const { return patterns.size(); }
  bool empty() const { return patterns.empty(); }
  void clear() { patterns.clear(); }

  /// Constructs one pattern of each class Ts with `args` and adds them in
  /// order; each gets its class name as debug name unless it set one.
  template <typename... Ts, typename... Args>
  requires(sizeof...(Ts) > 0) RewritePatternSet &add(Args &&...args) {
    (addImpl<Ts>({}, args...), ...);
    return *this;
  }
  /// The same, with debug labels.
  template <typename... Ts, typename... Args>
  requires(sizeof...(Ts) > 0) RewritePatternSet &addWithLabel(ArrayRef<StringRef> labels,
                                                              Args &&...args) {
    (addImpl<Ts>(labels, args...), ...);
    return *this;
  }
  /// Adds a pattern built elsewhere.
  RewritePatternSet &add(std::unique_ptr<RewritePattern> pattern);

private:
  template <typename T, typename... Args>
  void addImpl(ArrayRef<StringRef> labels, Args &&...args) {
    auto pattern = std::make_unique<T>(std::forward<Args>(args)...);
    if (pattern->getDebugName().empty())
      pattern->setDebugName(ruda::getTypeName<T>());
    pattern->addDebugLabels(labels);
    patterns.push_back(std::move(pattern));
  }

  KovaContext *context;
  std::vector<std::unique_ptr<RewritePattern>> patterns;
};

//===----------------------------------------------------------------------===//
// RewriterBase
//===----------------------------------------------------------------------===//

/// An OpBuilder that rewrites the IR through methods that tell a listener
/// about every change.
class KOVA_EXPORT RewriterBase : public OpBuilder {
public:
  /// Told about the rewriter's changes. Rewrite drivers take one in their
  /// configuration; the context holds one as the fallback.
  class KOVA_EXPORT Listener : public OpBuilder::Listener {
  public:
    Listener() : OpBuilder::Listener(Kind::RewriterBaseListener) {}
    ~Listener() override;

    /// `block` is about to be erased.
    virtual void notifyBlockErased(Block *block) {}
    /// `op` was changed in place.
    virtual void notifyOperationModified(Operation *op) {}
    /// The results of `op` are about to be replaced by `replacement`.
    virtual void notifyOperationReplaced(Operation *op, ValueRange replacement) {}
    /// `op` is about to be erased (its nested operations were notified
    /// before it).
    virtual void notifyOperationErased(Operation *op) {}
    /// A pattern declined at `loc`; `reasonCallback` composes the reason.
    virtual void notifyMatchFailure(Location loc,
                                    ruda::function_ref<void(Diagnostic &)> reasonCallback) {}

    /// The listener behind a builder listener, when it is a rewrite
    /// listener.
    static Listener *getIfRewriteListener(OpBuilder::Listener *listener) {
      return listener && listener->getKind() == Kind::RewriterBaseListener
                 ? static_cast<Listener *>(listener)
                 : nullptr;
    }
  };

  /// A listener that passes every notice on to another (null: none).
  class KOVA_EXPORT ForwardingListener : public Listener {
  public:
    explicit ForwardingListener(OpBuilder::Listener *listener) : listener(listener) {}
    void notifyOperationInserted(Operation *op, InsertPoint previous) override;
    void notifyBlockInserted(Block *block, Region *previous, Region::iterator previousIt) override;
    void notifyBlockErased(Block *block) override;
    void notifyOperationModified(Operation *op) override;
    void notifyOperationReplaced(Operation *op, ValueRange replacement) override;
    void notifyOperationErased(Operation *op) override;
    void notifyMatchFailure(Location loc,
                            ruda::function_ref<void(Diagnostic &)> reasonCallback) override;

  protected:
    Listener *getRewriteListener() const { return Listener::getIfRewriteListener(listener); }

  private:
    OpBuilder::Listener *listener;
  };

  virtual ~RewriterBase();

  /// Replaces the results of `op` by `newValues` (one per result) and
  /// erases it.
  virtual void replaceOp(Operation *op, ValueRange newValues);
  /// Replaces `op` by the results of `newOp` and erases it.
  virtual void replaceOp(Operation *op, Operation *newOp);
  /// Creates an OpTy with `args` at the insertion point and replaces `op` by
  /// it.
  template <typename OpTy, typename... Args>
  OpTy replaceOpWithNewOp(Operation *op, Args &&...args) {
    OpTy newOp = OpTy::create(*this, op->getLoc(), std::forward<Args>(args)...);
    replaceOp(op, newOp.getOperation());
    return newOp;
  }
  /// Erases `op`, whose results must have no uses, and everything inside it.
  virtual void eraseOp(Operation *op);
  /// Erases `block`, whose values must have no uses outside it.
  virtual void eraseBlock(Block *block);

  /// In-place changes of an operation are bracketed by these; the listener
  /// hears of the change when it is finalized.
  virtual void startOpModification(Operation *op) {}
  virtual void finalizeOpModification(Operation *op);
  virtual void cancelOpModification(Operation *op) {}
  /// Calls `callable`, which changes `root` in place, as one modification.
  template <typename CallableT>
  void modifyOpInPlace(Operation *root, CallableT &&callable) {
    startOpModification(root);
    callable();
    finalizeOpModification(root);
  }

  /// Makes every use of `from` use `to`; each user counts as modified.
  void replaceAllUsesWith(Value from, Value to) {
    replaceUsesWithIf(from, to, [](OpOperand &) { return true; });
  }
  void replaceAllUsesWith(ValueRange from, ValueRange to);
  /// Same, except the uses owned by `exceptedUser`.
  void replaceAllUsesExcept(Value from, Value to, Operation *exceptedUser) {
    replaceUsesWithIf(from, to, [&](OpOperand &use) { return use.getOwner() != exceptedUser; });
  }
  /// Replaces the uses of `from` for which `shouldReplace` holds.
  virtual void replaceUsesWithIf(Value from, Value to,
                                 ruda::function_ref<bool(OpOperand &)> shouldReplace);
  /// Replaces the uses of `from`'s results by `to` (the listener hears of a
  /// replacement; `from` stays).
  void replaceAllOpUsesWith(Operation *from, ValueRange to);

  /// Moves the blocks of `region` into `parent` before `before`.
  virtual void inlineRegionBefore(Region &region, Region &parent, Region::iterator before);
  void inlineRegionBefore(Region &region, Block *before);

  /// Moves `op` before `existingOp` / after it.
  virtual void moveOpBefore(Operation *op, Operation *existingOp);
  virtual void moveOpAfter(Operation *op, Operation *existingOp);

  /// Tells the listener that a pattern declined at `loc` (or `op`'s
  /// location) and why; returns failure so that a pattern can write
  /// `return rewriter.notifyMatchFailure(op, "reason");`. The reason never
  /// becomes a diagnostic.
  LogicalResult notifyMatchFailure(Location loc, StringRef reason);
  LogicalResult notifyMatchFailure(Operation *op, StringRef reason) {
    return notifyMatchFailure(op->getLoc(), reason);
  }
  LogicalResult notifyMatchFailure(Location loc, const char *reason) {
    return notifyMatchFailure(loc, StringRef(reason));
  }
  LogicalResult notifyMatchFailure(Operation *op, const char *reason) {
    return notifyMatchFailure(op->getLoc(), StringRef(reason));
  }
  template <typename OpT>
  requires std::is_base_of_v<OpState, OpT> LogicalResult notifyMatchFailure(OpT op,
                                                                            StringRef reason) {
    return notifyMatchFailure(op->getLoc(), reason);
  }
  template <typename OpT>
  requires std::is_base_of_v<OpState, OpT> LogicalResult notifyMatchFailure(OpT op,
                                                                            const char *reason) {
    return notifyMatchFailure(op->getLoc(), StringRef(reason));
  }
  /// With the reason composed by a callback, only when someone listens.
  template <typename CallbackT>
  requires std::is_invocable_v<CallbackT, Diagnostic &> LogicalResult
  notifyMatchFailure(Location loc, CallbackT &&reasonCallback) {
    if (Listener *rewriteListener = Listener::getIfRewriteListener(listener))
      rewriteListener->notifyMatchFailure(loc, reasonCallback);
    return failure();
  }
  template <typename CallbackT>
  requires std::is_invocable_v<CallbackT, Diagnostic &> LogicalResult
  notifyMatchFailure(Operation *op, CallbackT &&reasonCallback) {
    return notifyMatchFailure(op->getLoc(), std::forward<CallbackT>(reasonCallback));
  }

protected:
  explicit RewriterBase(KovaContext *ctx, OpBuilder::Listener *listener = nullptr)
      : OpBuilder(ctx, listener) {}
  explicit RewriterBase(const OpBuilder &otherBuilder) : OpBuilder(otherBuilder) {}

  Listener *getRewriteListener() const { return Listener::getIfRewriteListener(listener); }
};

/// The rewriter that drivers hand to patterns. It can be constructed
/// directly, so a pattern can be applied outside any driver:
///   PatternRewriter rewriter(ctx, &listener);
///   rewriter.setInsertionPoint(op);
///   (void)pattern.matchAndRewrite(op, rewriter);
class KOVA_EXPORT PatternRewriter : public RewriterBase {
public:
  explicit PatternRewriter(KovaContext *ctx, OpBuilder::Listener *listener = nullptr)
      : RewriterBase(ctx, listener) {}
  ~PatternRewriter() override;

  /// Whether this is the rewriter of a dialect conversion (whose patterns
  /// see remapped operands).
  bool isConversionRewriter() const { return conversion; }

protected:
  struct ConversionTag {};
  PatternRewriter(ConversionTag, KovaContext *ctx) : RewriterBase(ctx), conversion(true) {}

private:
  bool conversion = false;
};

/// A rewriter for code that changes the IR outside of patterns.
class KOVA_EXPORT IRRewriter : public RewriterBase {
public:
  explicit IRRewriter(KovaContext *ctx, OpBuilder::Listener *listener = nullptr)
      : RewriterBase(ctx, listener) {}
  explicit IRRewriter(const OpBuilder &builder) : RewriterBase(builder) {}
  ~IRRewriter() override;
};

}  // namespace kova

#endif  // KOVA_REWRITE_PATTERNMATCH_H
