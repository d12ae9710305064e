// Builder's getters of types, attributes and locations, and OpBuilder's
// creation of blocks and operations at its insertion point.
#include "kova/IR/Builders.h"

#include "kova/IR/Dialect.h"
#include "kova/IR/IRMapping.h"
#include "kova/IR/ImplicitLocOpBuilder.h"

namespace kova {

//===----------------------------------------------------------------------===//
// Locations and types
//===----------------------------------------------------------------------===//

Location Builder::getUnknownLoc() {
  return UnknownLoc::get(context);
}

Location Builder::getFusedLoc(ArrayRef<Location> locs, Attribute metadata) {
  return FusedLoc::get(context, locs, metadata);
}

FileLineColLoc Builder::getFileLineColLoc(StringRef filename, unsigned line, unsigned column) {
  return FileLineColLoc::get(context, filename, line, column);
}

FloatType Builder::getBF16Type() {
  return ruda::cast<FloatType>(BFloat16Type::get(context));
}
FloatType Builder::getF16Type() {
  return ruda::cast<FloatType>(Float16Type::get(context));
}
FloatType Builder::getF32Type() {
  return ruda::cast<FloatType>(Float32Type::get(context));
}
FloatType Builder::getF64Type() {
  return ruda::cast<FloatType>(Float64Type::get(context));
}
FloatType Builder::getFloat8E4M3FNType() {
  return ruda::cast<FloatType>(Float8E4M3FNType::get(context));
}
FloatType Builder::getFloat8E5M2Type() {
  return ruda::cast<FloatType>(Float8E5M2Type::get(context));
}
IndexType Builder::getIndexType() {
  return IndexType::get(context);
}
IntegerType Builder::getI1Type() {
  return IntegerType::get(context, 1);
}
IntegerType Builder::getI2Type() {
  return IntegerType::get(context, 2);
}
IntegerType Builder::getI4Type() {
  return IntegerType::get(context, 4);
}
IntegerType Builder::getI8Type() {
  return IntegerType::get(context, 8);
}
IntegerType Builder::getI16Type() {
  return IntegerType::get(context, 16);
}
IntegerType Builder::getI32Type() {
  return IntegerType::get(context, 32);
}
IntegerType Builder::getI64Type() {
  return IntegerType::get(context, 64);
}
IntegerType Builder::getIntegerType(unsigned width) {
  return IntegerType::get(context, width);
}
IntegerType Builder::getIntegerType(unsigned width, bool isSigned) {
  return IntegerType::get(context, width, isSigned ? IntegerType::Signed : IntegerType::Unsigned);
}
FunctionType Builder::getFunctionType(TypeRange inputs, TypeRange results) {
  return FunctionType::get(context, inputs, results);
}
NoneType Builder::getNoneType() {
  return NoneType::get(context);
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

UnitAttr Builder::getUnitAttr() {
  return UnitAttr::get(context);
}
BoolAttr Builder::getBoolAttr(bool value) {
  return BoolAttr::get(context, value);
}
DictionaryAttr Builder::getDictionaryAttr(ArrayRef<NamedAttribute> value) {
  return DictionaryAttr::get(context, value);
}
IntegerAttr Builder::getIntegerAttr(Type type, int64_t value) {
  return IntegerAttr::get(type, value);
}
IntegerAttr Builder::getIntegerAttr(Type type, const ruda::APInt &value) {
  return IntegerAttr::get(type, value);
}
FloatAttr Builder::getFloatAttr(Type type, double value) {
  return FloatAttr::get(type, value);
}
FloatAttr Builder::getFloatAttr(Type type, const ruda::APFloat &value) {
  return FloatAttr::get(type, value);
}
StringAttr Builder::getStringAttr(StringRef bytes) {
  return StringAttr::get(context, bytes);
}
ArrayAttr Builder::getArrayAttr(ArrayRef<Attribute> value) {
  return ArrayAttr::get(context, value);
}
TypeAttr Builder::getTypeAttr(Type type) {
  return TypeAttr::get(type);
}
FlatSymbolRefAttr Builder::getSymbolRefAttr(StringRef value) {
  return FlatSymbolRefAttr::get(context, value);
}
NamedAttribute Builder::getNamedAttr(StringRef name, Attribute value) {
  return NamedAttribute(getStringAttr(name), value);
}

IntegerAttr Builder::getI1IntegerAttr(bool value) {
  return IntegerAttr::get(getI1Type(), value);
}
IntegerAttr Builder::getI8IntegerAttr(int8_t value) {
  return IntegerAttr::get(getI8Type(), value);
}
IntegerAttr Builder::getI16IntegerAttr(int16_t value) {
  return IntegerAttr::get(getI16Type(), value);
}
IntegerAttr Builder::getI32IntegerAttr(int32_t value) {
  return IntegerAttr::get(getI32Type(), value);
}
IntegerAttr Builder::getI64IntegerAttr(int64_t value) {
  return IntegerAttr::get(getI64Type(), value);
}
IntegerAttr Builder::getSI32IntegerAttr(int32_t value) {
  return IntegerAttr::get(getIntegerType(32, /*isSigned=*/true), value);
}
IntegerAttr Builder::getUI32IntegerAttr(uint32_t value) {
  return IntegerAttr::get(getIntegerType(32, /*isSigned=*/false), int64_t(value));
}
IntegerAttr Builder::getIndexAttr(int64_t value) {
  return IntegerAttr::get(getIndexType(), value);
}
FloatAttr Builder::getF16FloatAttr(float value) {
  return FloatAttr::get(getF16Type(), value);
}
FloatAttr Builder::getF32FloatAttr(float value) {
  return FloatAttr::get(getF32Type(), value);
}
FloatAttr Builder::getF64FloatAttr(double value) {
  return FloatAttr::get(getF64Type(), value);
}

DenseBoolArrayAttr Builder::getDenseBoolArrayAttr(ArrayRef<bool> values) {
  return DenseBoolArrayAttr::get(context, values);
}
DenseI8ArrayAttr Builder::getDenseI8ArrayAttr(ArrayRef<int8_t> values) {
  return DenseI8ArrayAttr::get(context, values);
}
DenseI16ArrayAttr Builder::getDenseI16ArrayAttr(ArrayRef<int16_t> values) {
  return DenseI16ArrayAttr::get(context, values);
}
DenseI32ArrayAttr Builder::getDenseI32ArrayAttr(ArrayRef<int32_t> values) {
  return DenseI32ArrayAttr::get(context, values);
}
DenseI64ArrayAttr Builder::getDenseI64ArrayAttr(ArrayRef<int64_t> values) {
  return DenseI64ArrayAttr::get(context, values);
}
DenseF32ArrayAttr Builder::getDenseF32ArrayAttr(ArrayRef<float> values) {
  return DenseF32ArrayAttr::get(context, values);
}
DenseF64ArrayAttr Builder::getDenseF64ArrayAttr(ArrayRef<double> values) {
  return DenseF64ArrayAttr::get(context, values);
}

namespace {
template <typename T, typename MakeFn>
ArrayAttr makeArrayAttr(KovaContext *context, ArrayRef<T> values, MakeFn make) {
  ruda::SmallVector<Attribute, 8> attrs;
  attrs.reserve(values.size());
  for (const T &value : values)
    attrs.push_back(make(value));
  return ArrayAttr::get(context, attrs);
}
}  // namespace

ArrayAttr Builder::getBoolArrayAttr(ArrayRef<bool> values) {
  return makeArrayAttr(context, values, [&](bool v) { return Attribute(getBoolAttr(v)); });
}
ArrayAttr Builder::getI32ArrayAttr(ArrayRef<int32_t> values) {
  return makeArrayAttr(context, values, [&](int32_t v) { return Attribute(getI32IntegerAttr(v)); });
}
ArrayAttr Builder::getI64ArrayAttr(ArrayRef<int64_t> values) {
  return makeArrayAttr(context, values, [&](int64_t v) { return Attribute(getI64IntegerAttr(v)); });
}
ArrayAttr Builder::getIndexArrayAttr(ArrayRef<int64_t> values) {
  return makeArrayAttr(context, values, [&](int64_t v) { return Attribute(getIndexAttr(v)); });
}
ArrayAttr Builder::getF32ArrayAttr(ArrayRef<float> values) {
  return makeArrayAttr(context, values, [&](float v) { return Attribute(getF32FloatAttr(v)); });
}
ArrayAttr Builder::getF64ArrayAttr(ArrayRef<double> values) {
  return makeArrayAttr(context, values, [&](double v) { return Attribute(getF64FloatAttr(v)); });
}
ArrayAttr Builder::getStrArrayAttr(ArrayRef<StringRef> values) {
  return makeArrayAttr(context, values, [&](StringRef v) { return Attribute(getStringAttr(v)); });
}
ArrayAttr Builder::getTypeArrayAttr(TypeRange values) {
  ruda::SmallVector<Attribute, 8> attrs;
  for (Type type : values)
    attrs.push_back(getTypeAttr(type));
  return ArrayAttr::get(context, attrs);
}

DenseIntElementsAttr Builder::getI32TensorAttr(ArrayRef<int32_t> values) {
  auto type = RankedTensorType::get({int64_t(values.size())}, getI32Type());
  return ruda::cast<DenseIntElementsAttr>(DenseElementsAttr::get(type, values));
}
DenseIntElementsAttr Builder::getI64TensorAttr(ArrayRef<int64_t> values) {
  auto type = RankedTensorType::get({int64_t(values.size())}, getI64Type());
  return ruda::cast<DenseIntElementsAttr>(DenseElementsAttr::get(type, values));
}
DenseIntElementsAttr Builder::getIndexTensorAttr(ArrayRef<int64_t> values) {
  auto type = RankedTensorType::get({int64_t(values.size())}, getIndexType());
  return ruda::cast<DenseIntElementsAttr>(DenseElementsAttr::get(type, values));
}

namespace {
/// The scalar or splat attribute of `type` holding `value` (0 or 1).
TypedAttr getSmallConstantAttr(Type type, int64_t value) {
  if (!type)
    return TypedAttr();
  if (ruda::isa<FloatType>(type))
    return ruda::cast<TypedAttr>(FloatAttr::get(type, double(value)));
  if (type.isIntOrIndex())
    return ruda::cast<TypedAttr>(IntegerAttr::get(type, value));
  if (auto shaped = ruda::dyn_cast<ShapedType>(type)) {
    if (!shaped.hasStaticShape())
      return TypedAttr();
    TypedAttr element = getSmallConstantAttr(shaped.getElementType(), value);
    if (!element)
      return TypedAttr();
    Attribute splat = element;
    return ruda::cast<TypedAttr>(DenseElementsAttr::get(shaped, ArrayRef<Attribute>(splat)));
  }
  return TypedAttr();
}
}  // namespace

TypedAttr Builder::getZeroAttr(Type type) {
  return getSmallConstantAttr(type, 0);
}
TypedAttr Builder::getOneAttr(Type type) {
  return getSmallConstantAttr(type, 1);
}

//===----------------------------------------------------------------------===//
// OpBuilder
//===----------------------------------------------------------------------===//

OpBuilderListener::~OpBuilderListener() = default;

OpBuilder::OpBuilder(Region *region, Listener *listener)
    : OpBuilder(region->getContext(), listener) {
  if (!region->empty())
    setInsertionPointToStart(&region->front());
}

OpBuilder::OpBuilder(Operation *op, Listener *listener) : OpBuilder(op->getContext(), listener) {
  setInsertionPoint(op);
}

OpBuilder OpBuilder::atBlockBegin(Block *block, Listener *listener) {
  return OpBuilder(block, block->begin(), listener);
}

OpBuilder OpBuilder::atBlockEnd(Block *block, Listener *listener) {
  return OpBuilder(block, block->end(), listener);
}

OpBuilder OpBuilder::atBlockTerminator(Block *block, Listener *listener) {
  Operation *terminator = block->getTerminator();
  return OpBuilder(block, terminator ? Block::iterator(terminator) : block->end(), listener);
}

void OpBuilder::setInsertionPointAfterValue(Value value) {
  if (Operation *op = value.getDefiningOp())
    setInsertionPointAfter(op);
  else
    setInsertionPointToStart(ruda::cast<BlockArgument>(value).getOwner());
}

Block *OpBuilder::createBlock(Region *parent, Region::iterator insertPt, TypeRange argTypes,
                              ArrayRef<Location> locs) {
  if (insertPt == Region::iterator())
    insertPt = parent->end();
  Block *block = new Block();
  for (size_t i = 0, e = argTypes.size(); i != e; ++i)
    block->addArgument(argTypes[i], i < locs.size() ? locs[i] : getUnknownLoc());
  parent->getBlocks().insert(insertPt, block);
  setInsertionPointToEnd(block);
  if (listener)
    listener->notifyBlockInserted(block, nullptr, Region::iterator());
  return block;
}

Block *OpBuilder::createBlock(Block *insertBefore, TypeRange argTypes, ArrayRef<Location> locs) {
  return createBlock(insertBefore->getParent(), Region::iterator(insertBefore), argTypes, locs);
}

Operation *OpBuilder::insert(Operation *op) {
  if (block) {
    block->getOperations().insert(insertPoint, op);
    if (listener)
      listener->notifyOperationInserted(op, InsertPoint());
  }
  return op;
}

Operation *OpBuilder::create(const OperationState &state) {
  return insert(Operation::create(state));
}

Operation *OpBuilder::create(Location loc, StringAttr opName, ValueRange operands, TypeRange types,
                             ArrayRef<NamedAttribute> attributes, BlockRange successors,
                             ruda::MutableArrayRef<std::unique_ptr<Region>> regions) {
  ruda::SmallVector<Block *, 2> successorList(successors.begin(), successors.end());
  OperationState state(loc, opName.getValue(), operands, types, attributes, successorList, regions);
  return create(state);
}

Operation *OpBuilder::clone(Operation &op, IRMapping &mapper) {
  Operation *newOp = insert(op.clone(mapper));
  // insert() told the listener of the clone itself; it also hears of every
  // block and operation nested in it, outer ones first.
  if (listener) {
    newOp->walk<WalkOrder::PreOrder>([&](Operation *walked) {
      for (Region &region : walked->getRegions())
        for (Block &nestedBlock : region)
          listener->notifyBlockInserted(&nestedBlock, nullptr, Region::iterator());
      for (Region &region : walked->getRegions())
        for (Block &nestedBlock : region)
          for (Operation &nested : nestedBlock)
            listener->notifyOperationInserted(&nested, InsertPoint());
    });
  }
  return newOp;
}

Operation *OpBuilder::clone(Operation &op) {
  IRMapping mapper;
  return clone(op, mapper);
}

Operation *OpBuilder::cloneWithoutRegions(Operation &op, IRMapping &mapper) {
  return insert(op.cloneWithoutRegions(mapper));
}

Operation *OpBuilder::cloneWithoutRegions(Operation &op) {
  IRMapping mapper;
  return cloneWithoutRegions(op, mapper);
}

void OpBuilder::tryFold(Operation *op, ruda::SmallVectorImpl<Value> &results) {
  auto keep = [&] {
    insert(op);
    results.append(op->getResults().begin(), op->getResults().end());
  };
  // A constant is already as folded as it gets.
  if (op->hasTrait<OpTrait::ConstantLike>())
    return keep();
  ruda::SmallVector<OpFoldResult, 4> folded;
  if (failed(op->fold(folded)) || folded.empty() || folded.size() != op->getNumResults())
    return keep();
  // A result of the operation itself cannot outlive it: that is no fold.
  for (const OpFoldResult &result : folded) {
    if (!result)
      return keep();
    if (Value value = result.dyn_cast<Value>(); value && value.getDefiningOp() == op)
      return keep();
  }

  // Constants are made detached and only inserted once all succeeded.
  OpBuilder constantBuilder(context);
  Dialect *dialect = op->getDialect();
  ruda::SmallVector<Value, 4> values;
  ruda::SmallVector<Operation *, 2> constants;
  for (unsigned i = 0, e = op->getNumResults(); i != e; ++i) {
    if (Value value = folded[i].dyn_cast<Value>()) {
      values.push_back(value);
      continue;
    }
    Attribute attr = folded[i].dyn_cast<Attribute>();
    Operation *constant = dialect
                              ? dialect->materializeConstant(
                                    constantBuilder, attr, op->getResult(i).getType(), op->getLoc())
                              : nullptr;
    if (!constant || constant->getNumResults() != 1) {
      if (constant)
        constant->erase();
      for (Operation *made : constants)
        made->erase();
      return keep();
    }
    constants.push_back(constant);
    values.push_back(constant->getResult(0));
  }
  for (Operation *constant : constants)
    insert(constant);
  op->destroy();
  results.append(values.begin(), values.end());
}

namespace detail {
Operation *createOperation(OpBuilder &builder, const OperationState &state) {
  return builder.create(state);
}
OpBuilder &asOpBuilder(ImplicitLocOpBuilder &builder) {
  return builder;
}
Location getImplicitLoc(ImplicitLocOpBuilder &builder) {
  return builder.getLoc();
}
}  // namespace detail

}  // namespace kova
