// The state of one dialect conversion: the log of every change the
// conversion rewriter made (each entry knows how to undo itself), the value
// mapping from replaced values to their replacements, the operations
// replaced or erased (they stay in the IR until the conversion commits) and
// the materialisations the driver built.
//
// Internal to platform/Transforms/.
#ifndef KOVA_PLATFORM_CONVERSION_CONVERSIONREWRITERIMPL_H
#define KOVA_PLATFORM_CONVERSION_CONVERSIONREWRITERIMPL_H

#include "kova/Transforms/DialectConversion.h"
#include "ruda/Allocator.h"
#include "ruda/DenseSet.h"

#include <memory>
#include <vector>

namespace kova::detail {

struct ConversionRewriterImpl;

/// One logged change.
class IRRewrite {
public:
  enum class Kind {
    CreateOperation,
    ReplaceOperation,
    EraseOperation,
    ModifyOperation,
    MoveOperation,
    SetOperand,
    MoveBlock,
    ConvertBlock,
    EraseBlock,
  };
  explicit IRRewrite(Kind kind) : kind(kind) {}
  virtual ~IRRewrite();
  Kind getKind() const { return kind; }
  /// Puts the IR (and the conversion's state) back as it was before.
  virtual void undo(ConversionRewriterImpl &impl) = 0;

private:
  Kind kind;
};

struct ConversionRewriterImpl : public RewriterBase::Listener {
  ConversionRewriterImpl(KovaContext *context, Operation *root, const ConversionConfig &config);
  ~ConversionRewriterImpl() override;

  //===--------------------------------------------------------------------===//
  // State
  //===--------------------------------------------------------------------===//

  /// The root of the conversion: an operation counts as live while it is
  /// nested in it and neither it nor an ancestor is replaced or erased.
  Operation *root;
  /// The outermost operation above the root (the root itself when it has
  /// no parent).
  Operation *rootTop;
  RewriterBase::Listener *userListener = nullptr;
  ConversionPatternRewriter rewriter;

  /// The log, oldest first; the entries live in `arena`.
  std::vector<IRRewrite *> log;
  ruda::BumpPtrAllocator arena;
  /// Replaced values (results and block arguments) to their replacements
  /// (null for erased results).
  ruda::DenseMap<Value, Value> mapping;
  /// Operations replaced or erased; they leave the IR when the conversion
  /// commits.
  ruda::DenseSet<Operation *> ignored;
  /// Whether the root itself is among them.
  bool rootIgnored = false;
  /// The outermost of them, in log order (filled by finalizeUses).
  std::vector<Operation *> deadOps;
  /// Operations the driver built to bridge types; they are exempt from
  /// legality.
  ruda::DenseSet<Operation *> materializations;
  /// Target materialisations by (value, type), reused across patterns.
  ruda::DenseMap<Value, ruda::SmallVector<std::pair<Type, Value>, 1>> targetCasts;
  /// The operation defining each cached target materialisation, to the
  /// value it was built for.
  ruda::DenseMap<Operation *, Value> materializationKeys;
  /// Blocks that logged changes will move back on undo (use counts).
  ruda::DenseMap<Block *, unsigned> trackedBlocks;

  /// The root of the pattern being applied, and how many operations other
  /// than their pattern's root were replaced or erased so far.
  Operation *currentRoot = nullptr;
  size_t foreignReplacements = 0;
  /// The type converter of the pattern being applied (null without one).
  const TypeConverter *currentConverter = nullptr;
  /// While the driver builds a materialisation, created operations are
  /// marked as such.
  bool buildingMaterialization = false;

  //===--------------------------------------------------------------------===//
  // Queries
  //===--------------------------------------------------------------------===//

  bool isLive(Operation *op) const;
  /// The same for an operation that has not been the root of a pattern
  /// yet: unless a pattern replaced an operation other than its root, it
  /// cannot be replaced itself, so only its ancestors are looked up.
  bool isLiveBeforeItsTurn(Operation *op) const {
    if (foreignReplacements != 0 || op == root)
      return isLive(op);
    Operation *parent = op->getParentOp();
    return parent ? isLive(parent) && op->getBlock() : op == rootTop;
  }
  bool isIgnored(Operation *op) const { return ignored.contains(op); }
  /// The latest replacement of `value` (itself when never replaced; null
  /// when its operation was erased).
  Value lookupLatest(Value value) const;

  //===--------------------------------------------------------------------===//
  // Logged changes
  //===--------------------------------------------------------------------===//

  template <typename T, typename... Args>
  T *push(Args &&...args) {
    T *entry = new (arena.Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    log.push_back(entry);
    return entry;
  }
  /// Room for `count` replaced operations and values.
  void reserve(size_t count) {
    mapping.reserve(count);
    ignored.reserve(count);
  }
  /// Undoes every change logged after the first `checkpoint` entries.
  void undoTo(size_t checkpoint);
  void trackBlock(Block *block) { ++trackedBlocks[block]; }
  void untrackBlock(Block *block);

  void notifyReplace(Operation *op, ValueRange newValues);
  void notifyErase(Operation *op);
  void logOperandChange(Operation *owner, unsigned index);

  /// The operands of the operation being converted, remapped to their
  /// latest replacements; with a converter, each is converted to the
  /// converted type of the original, through a (shared) target
  /// materialisation built right after the value's definition.
  LogicalResult remapValues(ValueRange operands, const TypeConverter *converter,
                            ruda::SmallVectorImpl<Value> &results);
  Value getOrBuildTargetMaterialization(Value value, Type type, Type originalType,
                                        const TypeConverter &converter);
  /// Drops the cache entry of a target materialisation being undone.
  void forgetTargetMaterialization(Operation *op);
  /// The operation of a creation entry (null for other entries).
  static Operation *getCreatedOperation(const IRRewrite &entry, bool &materialization);
  /// The operation of a replacement or erasure entry (null for others).
  static Operation *getReplacedOperation(const IRRewrite &entry);
  /// The operation of an in-place modification entry (null for others).
  static Operation *getModifiedOperation(const IRRewrite &entry);

  /// Rewires the remaining live users of replaced values (through source
  /// materialisations where types differ). Sets `failedOp` to the first
  /// user that could not be served.
  LogicalResult finalizeUses(Operation *&failedOp);
  /// Makes the conversion permanent: erases replaced operations and the
  /// blocks that conversions left behind, and tells the user's listener.
  void commit();

  //===--------------------------------------------------------------------===//
  // Listener hooks of the rewriter
  //===--------------------------------------------------------------------===//

  void notifyOperationInserted(Operation *op, OpBuilder::InsertPoint previous) override;
  void notifyMatchFailure(Location loc,
                          ruda::function_ref<void(Diagnostic &)> reasonCallback) override;
};

}  // namespace kova::detail

#endif  // KOVA_PLATFORM_CONVERSION_CONVERSIONREWRITERIMPL_H
