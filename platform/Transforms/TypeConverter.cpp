// Type conversion: callbacks tried from the last registered, type
// attributes, signatures and the materialisation callbacks.
#include "kova/Transforms/DialectConversion.h"

namespace kova {

//===----------------------------------------------------------------------===//
// SignatureConversion
//===----------------------------------------------------------------------===//

void TypeConverter::SignatureConversion::addInputs(unsigned origInputNo, Type type) {
  ruda_assert(origInputNo < remapped.size(), "signature input out of range");
  // The slot is the index the pushed type is about to get, so it has to be read before the push.
  // With two converted types already recorded, this input maps to 2 and the list grows to three.
  remapped[origInputNo] = unsigned(convertedTypes.size());
  convertedTypes.push_back(type);
}

// Holds once every original input has a mapping; a signature without inputs is complete from the
// start.
bool TypeConverter::SignatureConversion::isComplete() const {
  for (const std::optional<unsigned> &mapping : remapped)
    if (!mapping)
      return false;
  return true;
}

//===----------------------------------------------------------------------===//
// TypeConverter
//===----------------------------------------------------------------------===//

TypeConverter::TypeConverter() = default;
// Only the callbacks are copied. The mutex cannot be copied, and the remembered answers can be
// left behind because convertType works them out again from the callbacks.
TypeConverter::TypeConverter(const TypeConverter &other)
    : conversions(other.conversions),
      attributeConversions(other.attributeConversions),
      sourceMaterializations(other.sourceMaterializations),
      targetMaterializations(other.targetMaterializations) {}

TypeConverter &TypeConverter::operator=(const TypeConverter &other) {
  if (this != &other) {
    conversions = other.conversions;
    attributeConversions = other.attributeConversions;
    sourceMaterializations = other.sourceMaterializations;
    targetMaterializations = other.targetMaterializations;
    // The remembered answers came from the replaced callbacks; convertType would go on returning
    // them if they stayed.
    clearCache();
  }
  return *this;
}
TypeConverter::~TypeConverter() = default;

// The new callback is tried before the older ones, so it may answer differently for a type already
// cached, including one cached as not convertible. Hence the cache is dropped with each
// registration.
void TypeConverter::registerConversionImpl(ConversionCallbackFn &&callback) {
  conversions.push_back(std::move(callback));
  clearCache();
}

void TypeConverter::clearCache() {
  // convertType stores into the map and the known-legal slots only while holding this mutex, so no
  // such store can fall between the two clearing steps.
  std::unique_lock<std::shared_mutex> lock(cacheMutex);
  cachedConversions.clear();
  for (std::atomic<const void *> &slot : knownLegal)
    slot.store(nullptr, std::memory_order_relaxed);
}

void TypeConverter::rememberLegal(Type type) const {
  // The first free slot of the pair, else the first: a race between two
  // threads at most loses an entry, which only costs a lookup later.
  size_t pair = knownLegalPair(type);
  // If the pair starts at slot 6, the candidates are 6 and 7: slot 7 is used only when 6 is taken
  // and 7 is free. With both taken, 6 is overwritten.
  std::atomic<const void *> &second = knownLegal[pair + 1];
  bool firstTaken = knownLegal[pair].load(std::memory_order_relaxed) != nullptr;
  bool secondFree = second.load(std::memory_order_relaxed) == nullptr;
  (firstTaken && secondFree ? second : knownLegal[pair])
      .store(type.getAsOpaquePointer(), std::memory_order_relaxed);
}

void TypeConverter::registerTypeAttributeConversionImpl(
    TypeAttributeConversionCallbackFn &&callback) {
  // No cache to clear here: convertTypeAttribute runs the callbacks anew on each call.
  attributeConversions.push_back(std::move(callback));
}

// Looks in three places, cheapest first: the known-legal slots without a lock, the cache under a
// shared lock, then the callbacks. A null result means the type cannot be converted, and that
// answer is cached like the others.
Type TypeConverter::convertType(Type type) const {
  if (!type)
    return Type();
  if (isKnownLegal(type))
    return type;
  // A type that converts to itself is also put in the known-legal slots, so later calls can return
  // before taking the lock.
  auto remember = [&](Type converted) {
    if (converted == type)
      rememberLegal(type);
    return converted;
  };
  {
    std::shared_lock<std::shared_mutex> lock(cacheMutex);
    auto it = cachedConversions.find(type);
    if (it != cachedConversions.end())
      return remember(it->getSecond());
  }
  // Callbacks may convert nested types through this converter, so no lock
  // is held while one runs.
  Type converted;
  for (auto it = conversions.rbegin(), end = conversions.rend(); it != end; ++it) {
    // An empty optional passes the type on to the callback registered before. An optional holding
    // a null type ends the search, which lets a callback refuse a type that older ones would
    // accept.
    if (std::optional<Type> result = (*it)(type)) {
      converted = *result;
      break;
    }
  }
  std::unique_lock<std::shared_mutex> lock(cacheMutex);
  // Another thread may have answered first; the first answer stands.
  return remember(cachedConversions.try_emplace(type, converted).first->getSecond());
}

LogicalResult TypeConverter::convertType(Type type, ruda::SmallVectorImpl<Type> &results) const {
  Type converted = convertType(type);
  if (!converted)
    return failure();
  results.push_back(converted);
  return success();
}

// Stops at the first type that fails; the types converted before it stay in `results`.
LogicalResult TypeConverter::convertTypes(TypeRange types,
                                          ruda::SmallVectorImpl<Type> &results) const {
  for (Type type : types)
    if (failed(convertType(type, results)))
      return failure();
  return success();
}

// A type that cannot be converted gives null, which differs from the type, so it counts as
// illegal.
bool TypeConverter::isLegal(Type type) const {
  return convertType(type) == type;
}

bool TypeConverter::isLegal(TypeRange types) const {
  for (Type type : types)
    if (!isLegal(type))
      return false;
  return true;
}

// Covers operand and result types only; block arguments of nested regions are left to the region
// overload.
bool TypeConverter::isLegal(Operation *op) const {
  // Most types are known to be legal; only the others take a lookup.
  auto legal = [&](Type type) { return isKnownLegal(type) || isLegal(type); };
  for (OpOperand &operand : op->getOpOperands())
    if (!legal(operand.get().getType()))
      return false;
  for (OpResult result : op->getResults())
    if (!legal(result.getType()))
      return false;
  return true;
}

// Checks the arguments of every block, not just the entry block, but none of the operations
// inside. A region without blocks is legal.
bool TypeConverter::isLegal(Region *region) const {
  for (Block &block : *region)
    if (!isLegal(block.getArgumentTypes()))
      return false;
  return true;
}

bool TypeConverter::isSignatureLegal(FunctionType type) const {
  return type && isLegal(TypeRange(type.getInputs())) && isLegal(TypeRange(type.getResults()));
}

LogicalResult TypeConverter::convertSignatureArg(unsigned inputNo, Type type,
                                                 SignatureConversion &result) const {
  Type converted = convertType(type);
  if (!converted)
    return failure();
  result.addInputs(inputNo, converted);
  return success();
}

LogicalResult TypeConverter::convertSignatureArgs(TypeRange types, SignatureConversion &result,
                                                  unsigned origInputOffset) const {
  // The range check comes first, so the assertion in addInputs is not reached. With three original
  // inputs and offset 2, two types record input 2 and then fail on 3; the first mapping remains.
  for (unsigned i = 0, e = unsigned(types.size()); i != e; ++i)
    if (origInputOffset + i >= result.getNumOriginalInputs() ||
        failed(convertSignatureArg(origInputOffset + i, types[i], result)))
      return failure();
  return success();
}

// A callback can give a result, abort, or decline; only declining lets an older callback try. The
// caller gets nullopt both for an abort and when every callback declined.
std::optional<Attribute> TypeConverter::convertTypeAttribute(Type type, Attribute attr) const {
  for (auto it = attributeConversions.rbegin(), end = attributeConversions.rend(); it != end;
       ++it) {
    AttributeConversionResult result = (*it)(type, attr);
    if (result.hasResult())
      return result.getResult();
    if (result.isAbort())
      return std::nullopt;
  }
  return std::nullopt;
}

Value TypeConverter::materializeSourceConversion(OpBuilder &builder, Location loc, Type resultType,
                                                 ValueRange inputs) const {
  for (auto it = sourceMaterializations.rbegin(), end = sourceMaterializations.rend(); it != end;
       ++it) {
    Value value = (*it)(builder, resultType, inputs, loc);
    // A value of another type is treated like a refusal, and the next older callback is asked.
    if (value && value.getType() == resultType)
      return value;
  }
  return Value();
}

ruda::SmallVector<Value, 1> TypeConverter::materializeTargetConversion(OpBuilder &builder,
                                                                       Location loc,
                                                                       TypeRange resultTypes,
                                                                       ValueRange inputs,
                                                                       Type originalType) const {
  for (auto it = targetMaterializations.rbegin(), end = targetMaterializations.rend(); it != end;
       ++it) {
    ruda::SmallVector<Value, 1> values = (*it)(builder, resultTypes, inputs, loc, originalType);
    // An empty list means the callback declined. A request for zero result types therefore always
    // ends with the empty list.
    if (values.empty() || values.size() != resultTypes.size())
      continue;
    bool typesMatch = true;
    for (size_t i = 0, e = values.size(); i != e; ++i)
      typesMatch &= values[i] && values[i].getType() == resultTypes[i];
    if (typesMatch)
      return values;
  }
  return {};
}

Value TypeConverter::materializeTargetConversion(OpBuilder &builder, Location loc, Type resultType,
                                                 ValueRange inputs, Type originalType) const {
  ruda::SmallVector<Value, 1> values =
      materializeTargetConversion(builder, loc, TypeRange(resultType), inputs, originalType);
  // The list overload returns either one value of the right type or nothing, so null here means
  // that no callback could help.
  return values.size() == 1 ? values.front() : Value();
}

}  // namespace kova
