// Builders: Builder makes types, attributes and locations of a context;
// OpBuilder also creates operations at an insertion point (before or after
// an operation, or at the start or end of a block), telling an optional
// listener about each insertion.
//
// Implemented in platform/IR/Builders.cpp.
#ifndef KOVA_IR_BUILDERS_H
#define KOVA_IR_BUILDERS_H

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/Operation.h"

#include <optional>

namespace kova {

class IRMapping;

class KOVA_EXPORT Builder {
public:
  explicit Builder(KovaContext *context) : context(context) {}
  explicit Builder(Operation *op) : Builder(op->getContext()) {}

  KovaContext *getContext() const { return context; }

  // Locations.
  Location getUnknownLoc();
  Location getFusedLoc(ArrayRef<Location> locs, Attribute metadata = {});
  FileLineColLoc getFileLineColLoc(StringRef filename, unsigned line, unsigned column);

  // Types.
  FloatType getBF16Type();
  FloatType getF16Type();
  FloatType getF32Type();
  FloatType getF64Type();
  FloatType getFloat8E4M3FNType();
  FloatType getFloat8E5M2Type();
  IndexType getIndexType();
  IntegerType getI1Type();
  IntegerType getI2Type();
  IntegerType getI4Type();
  IntegerType getI8Type();
  IntegerType getI16Type();
  IntegerType getI32Type();
  IntegerType getI64Type();
  IntegerType getIntegerType(unsigned width);
  IntegerType getIntegerType(unsigned width, bool isSigned);
  FunctionType getFunctionType(TypeRange inputs, TypeRange results);
  NoneType getNoneType();
  template <typename Ty, typename... Args>
  Ty getType(Args &&...args) {
    return Ty::get(context, std::forward<Args>(args)...);
  }

  // Attributes.
  UnitAttr getUnitAttr();
  BoolAttr getBoolAttr(bool value);
  DictionaryAttr getDictionaryAttr(ArrayRef<NamedAttribute> value);
  IntegerAttr getIntegerAttr(Type type, int64_t value);
  IntegerAttr getIntegerAttr(Type type, const ruda::APInt &value);
  FloatAttr getFloatAttr(Type type, double value);
  FloatAttr getFloatAttr(Type type, const ruda::APFloat &value);
  StringAttr getStringAttr(StringRef bytes);
  ArrayAttr getArrayAttr(ArrayRef<Attribute> value);
  TypeAttr getTypeAttr(Type type);
  FlatSymbolRefAttr getSymbolRefAttr(StringRef value);
  NamedAttribute getNamedAttr(StringRef name, Attribute value);

  IntegerAttr getI1IntegerAttr(bool value);
  IntegerAttr getI8IntegerAttr(int8_t value);
  IntegerAttr getI16IntegerAttr(int16_t value);
  IntegerAttr getI32IntegerAttr(int32_t value);
  IntegerAttr getI64IntegerAttr(int64_t value);
  IntegerAttr getSI32IntegerAttr(int32_t value);
  IntegerAttr getUI32IntegerAttr(uint32_t value);
  IntegerAttr getIndexAttr(int64_t value);
  FloatAttr getF16FloatAttr(float value);
  FloatAttr getF32FloatAttr(float value);
  FloatAttr getF64FloatAttr(double value);

  DenseBoolArrayAttr getDenseBoolArrayAttr(ArrayRef<bool> values);
  DenseI8ArrayAttr getDenseI8ArrayAttr(ArrayRef<int8_t> values);
  DenseI16ArrayAttr getDenseI16ArrayAttr(ArrayRef<int16_t> values);
  DenseI32ArrayAttr getDenseI32ArrayAttr(ArrayRef<int32_t> values);
  DenseI64ArrayAttr getDenseI64ArrayAttr(ArrayRef<int64_t> values);
  DenseF32ArrayAttr getDenseF32ArrayAttr(ArrayRef<float> values);
  DenseF64ArrayAttr getDenseF64ArrayAttr(ArrayRef<double> values);

  /// Array attributes of IntegerAttr/FloatAttr/StringAttr elements.
  ArrayAttr getBoolArrayAttr(ArrayRef<bool> values);
  ArrayAttr getI32ArrayAttr(ArrayRef<int32_t> values);
  ArrayAttr getI64ArrayAttr(ArrayRef<int64_t> values);
  ArrayAttr getIndexArrayAttr(ArrayRef<int64_t> values);
  ArrayAttr getF32ArrayAttr(ArrayRef<float> values);
  ArrayAttr getF64ArrayAttr(ArrayRef<double> values);
  ArrayAttr getStrArrayAttr(ArrayRef<StringRef> values);
  ArrayAttr getTypeArrayAttr(TypeRange values);

  /// Dense 1-d tensors of i32/i64 values.
  DenseIntElementsAttr getI32TensorAttr(ArrayRef<int32_t> values);
  DenseIntElementsAttr getI64TensorAttr(ArrayRef<int64_t> values);
  DenseIntElementsAttr getIndexTensorAttr(ArrayRef<int64_t> values);

  /// The zero of `type`: an integer, index or float scalar attribute, or a
  /// splat dense elements attribute of zeros for a shaped type of such
  /// elements; null for other types.
  TypedAttr getZeroAttr(Type type);
  /// The one of `type`, likewise.
  TypedAttr getOneAttr(Type type);

protected:
  KovaContext *context;
};

/// Told about changes an OpBuilder (and the rewriters built on it) makes.
class KOVA_EXPORT OpBuilderListener {
public:
  /// Distinguishes rewrite listeners (which derive from this class) from
  /// plain builder listeners, without RTTI.
  enum class Kind { OpBuilderListener, RewriterBaseListener };

  /// An insertion point: a block and the position before which to insert.
  struct InsertPoint {
    InsertPoint() = default;
    InsertPoint(Block *block, Block::iterator point) : block(block), point(point) {}
    bool isSet() const { return block != nullptr; }
    Block *getBlock() const { return block; }
    Block::iterator getPoint() const { return point; }

  private:
    Block *block = nullptr;
    Block::iterator point;
  };

  explicit OpBuilderListener(Kind kind = Kind::OpBuilderListener) : kind(kind) {}
  virtual ~OpBuilderListener();
  Kind getKind() const { return kind; }

  /// `op` was inserted; `previous` is where it was before (unset when it
  /// was newly created).
  virtual void notifyOperationInserted(Operation *op, InsertPoint previous) {}
  /// `block` was inserted; `previous` is the region it was in (null when
  /// newly created) and `previousIt` the block it was before.
  virtual void notifyBlockInserted(Block *block, Region *previous, Region::iterator previousIt) {}

private:
  Kind kind;
};

class KOVA_EXPORT OpBuilder : public Builder {
public:
  using Listener = OpBuilderListener;
  using InsertPoint = OpBuilderListener::InsertPoint;

  explicit OpBuilder(KovaContext *ctx, Listener *listener = nullptr)
      : Builder(ctx), listener(listener) {}
  /// Inserting at the start of the region's first block (if any).
  explicit OpBuilder(Region *region, Listener *listener = nullptr);
  explicit OpBuilder(Region &region, Listener *listener = nullptr) : OpBuilder(&region, listener) {}
  /// Inserting before `op`.
  explicit OpBuilder(Operation *op, Listener *listener = nullptr);
  OpBuilder(Block *block, Block::iterator insertPoint, Listener *listener = nullptr)
      : OpBuilder(block->getParent() ? block->getParent()->getContext() : nullptr, listener) {
    setInsertionPoint(block, insertPoint);
  }

  static OpBuilder atBlockBegin(Block *block, Listener *listener = nullptr);
  static OpBuilder atBlockEnd(Block *block, Listener *listener = nullptr);
  static OpBuilder atBlockTerminator(Block *block, Listener *listener = nullptr);

  void setListener(Listener *newListener) { listener = newListener; }
  Listener *getListener() const { return listener; }

  //===--------------------------------------------------------------------===//
  // Insertion point
  //===--------------------------------------------------------------------===//

  /// Restores a saved insertion point when destroyed.
  class InsertionGuard {
  public:
    explicit InsertionGuard(OpBuilder &builder)
        : builder(&builder), ip(builder.saveInsertionPoint()) {}
    ~InsertionGuard() {
      if (builder)
        builder->restoreInsertionPoint(ip);
    }
    InsertionGuard(const InsertionGuard &) = delete;
    InsertionGuard &operator=(const InsertionGuard &) = delete;
    InsertionGuard(InsertionGuard &&other) noexcept : builder(other.builder), ip(other.ip) {
      other.builder = nullptr;
    }

  private:
    OpBuilder *builder;
    InsertPoint ip;
  };

  void clearInsertionPoint() {
    block = nullptr;
    insertPoint = Block::iterator();
  }
  InsertPoint saveInsertionPoint() const { return InsertPoint(block, insertPoint); }
  void restoreInsertionPoint(InsertPoint ip) {
    if (ip.isSet())
      setInsertionPoint(ip.getBlock(), ip.getPoint());
    else
      clearInsertionPoint();
  }
  void setInsertionPoint(Block *newBlock, Block::iterator newPoint) {
    block = newBlock;
    insertPoint = newPoint;
  }
  /// Before `op`.
  void setInsertionPoint(Operation *op) { setInsertionPoint(op->getBlock(), Block::iterator(op)); }
  void setInsertionPointAfter(Operation *op) {
    setInsertionPoint(op->getBlock(), ++Block::iterator(op));
  }
  /// After the definition of `value` (at the start of its block for a block
  /// argument).
  void setInsertionPointAfterValue(Value value);
  void setInsertionPointToStart(Block *newBlock) { setInsertionPoint(newBlock, newBlock->begin()); }
  void setInsertionPointToEnd(Block *newBlock) { setInsertionPoint(newBlock, newBlock->end()); }
  Block *getInsertionBlock() const { return block; }
  Block::iterator getInsertionPoint() const { return insertPoint; }
  Block *getBlock() const { return block; }

  //===--------------------------------------------------------------------===//
  // Blocks and operations
  //===--------------------------------------------------------------------===//

  /// Creates a block in `parent` before `insertPt`, with arguments of
  /// `argTypes` at `locs` (unknown locations when `locs` is empty), and
  /// moves the insertion point to its end.
  Block *createBlock(Region *parent, Region::iterator insertPt = {}, TypeRange argTypes = {},
                     ArrayRef<Location> locs = {});
  /// Creates a block before `insertBefore`.
  Block *createBlock(Block *insertBefore, TypeRange argTypes = {}, ArrayRef<Location> locs = {});

  /// Inserts a detached operation at the insertion point (when set) and
  /// tells the listener.
  Operation *insert(Operation *op);
  /// Creates an operation from `state` and inserts it.
  Operation *create(const OperationState &state);
  Operation *create(Location loc, StringAttr opName, ValueRange operands, TypeRange types = {},
                    ArrayRef<NamedAttribute> attributes = {}, BlockRange successors = {},
                    ruda::MutableArrayRef<std::unique_ptr<Region>> regions = {});

  /// Creates an operation of class OpTy through OpTy::build.
  template <typename OpTy, typename... Args>
  OpTy create(Location location, Args &&...args) {
    return OpTy::create(*this, location, std::forward<Args>(args)...);
  }

  /// Clones `op` (remapping through `mapper`) and inserts the clone.
  Operation *clone(Operation &op, IRMapping &mapper);
  Operation *clone(Operation &op);
  Operation *cloneWithoutRegions(Operation &op, IRMapping &mapper);
  Operation *cloneWithoutRegions(Operation &op);
  template <typename OpT>
  OpT cloneWithoutRegions(OpT op) {
    return ruda::cast<OpT>(cloneWithoutRegions(*op.getOperation()));
  }

  /// Tries to fold an operation created with OpTy::build; on success the
  /// folded values are put in `results` and no operation stays inserted.
  template <typename OpTy, typename... Args>
  void createOrFold(ruda::SmallVectorImpl<Value> &results, Location location, Args &&...args) {
    OperationState state(location, OperationName(OpTy::getOperationName(), location.getContext()));
    OpTy::build(*this, state, std::forward<Args>(args)...);
    Operation *op = Operation::create(state);
    if (auto info = op->getRegisteredInfo(); !info || info->getTypeID() != TypeID::get<OpTy>()) {
      results.append(op->getResults().begin(), op->getResults().end());
      insert(op);
      return;
    }
    tryFold(op, results);
  }
  template <typename OpTy, typename... Args>
  Value createOrFold(Location location, Args &&...args) {
    ruda::SmallVector<Value, 1> results;
    createOrFold<OpTy>(results, location, std::forward<Args>(args)...);
    return results.empty() ? Value() : results.front();
  }

protected:
  /// Folds `op` (not inserted yet): on success fills `results` with the
  /// folded values (materialising constants at the insertion point) and
  /// destroys it; otherwise inserts it and gives its results.
  void tryFold(Operation *op, ruda::SmallVectorImpl<Value> &results);

  Listener *listener = nullptr;

private:
  Block *block = nullptr;
  Block::iterator insertPoint;
};

}  // namespace kova

#endif  // KOVA_IR_BUILDERS_H
