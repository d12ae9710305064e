// The builtin dialect: registers the builtin types, attributes, locations
// and operations, caches the types and attributes used most, and owns the
// access to the context's resource blob manager.
#include "kova/IR/BuiltinDialect.h"

#include "KovaContextImpl.h"
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Location.h"

namespace kova {

BuiltinDialect::BuiltinDialect(KovaContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<BuiltinDialect>()) {
  // Classes are registered before the code below creates instances of them.
  addTypes<IntegerType, IndexType, NoneType, BFloat16Type, Float16Type, Float32Type, Float64Type,
           Float8E4M3FNType, Float8E5M2Type, Float6E2M3FNType, Float6E3M2FNType, Float4E2M1FNType,
           Float8E8M0FNUType, ComplexType, VectorType, RankedTensorType, UnrankedTensorType,
           FunctionType>();
  // BoolAttr, FlatSymbolRefAttr and the typed dense arrays are absent because they are views over
  // the storage of IntegerAttr, SymbolRefAttr and DenseArrayAttr.
  addAttributes<UnknownLoc, FileLineColLoc, NameLoc, FusedLoc, StringAttr, IntegerAttr, FloatAttr,
                UnitAttr, TypeAttr, ArrayAttr, DictionaryAttr, DenseArrayAttr, SymbolRefAttr,
                DenseElementsAttr, DenseResourceElementsAttr>();
  addOperations<ModuleOp, UnrealizedConversionCastOp>();
  // The interface is given the context's own blob manager, so the resources belong to the context
  // and the dialect just provides access.
  blobInterface = std::make_unique<ResourceBlobManagerDialectInterface>(
      this, context->getResourceBlobManager());

  // Fill the context's caches with the types and attributes used most, so that later requests can
  // skip the uniquer.
  KovaContextImpl &impl = context->getImpl();
  impl.int1Ty = IntegerType::get(context, 1);
  impl.int8Ty = IntegerType::get(context, 8);
  impl.int16Ty = IntegerType::get(context, 16);
  impl.int32Ty = IntegerType::get(context, 32);
  impl.int64Ty = IntegerType::get(context, 64);
  impl.indexTy = IndexType::get(context);
  impl.noneTy = NoneType::get(context);
  impl.bf16Ty = BFloat16Type::get(context);
  impl.f16Ty = Float16Type::get(context);
  impl.f32Ty = Float32Type::get(context);
  impl.f64Ty = Float64Type::get(context);
  impl.f8E4M3FNTy = Float8E4M3FNType::get(context);
  impl.f8E5M2Ty = Float8E5M2Type::get(context);
  impl.f6E2M3FNTy = Float6E2M3FNType::get(context);
  impl.f6E3M2FNTy = Float6E3M2FNType::get(context);
  impl.f4E2M1FNTy = Float4E2M1FNType::get(context);
  impl.f8E8M0FNUTy = Float8E8M0FNUType::get(context);
  // From here on the get functions consult the very fields being assigned. Each finds its field
  // still null, builds the attribute through the uniquer and returns it to be cached.
  impl.unitAttr = UnitAttr::get(context);
  impl.trueAttr = BoolAttr::get(context, true);
  impl.falseAttr = BoolAttr::get(context, false);
  // Once this is set, DictionaryAttr::get and getWithSorted return this handle for any empty list.
  impl.emptyDictionary = DictionaryAttr::get(context, {});
  impl.emptyString = StringAttr::get(context, StringRef());
  impl.unknownLoc = UnknownLoc::get(context);
}

BuiltinDialect::~BuiltinDialect() = default;

}  // namespace kova
