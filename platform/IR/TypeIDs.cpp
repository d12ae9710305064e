// The identities of the IR core's classes: one definition each, here, so
// that every library of the process shares them.
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinDialect.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Location.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/SideEffectInterfaces.h"
#include "kova/IR/SymbolTable.h"

// Locations.
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::UnknownLoc)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::FileLineColLoc)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::NameLoc)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::FusedLoc)

// Types and type interfaces.
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::FloatType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::ShapedType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::IntegerType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::IndexType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::NoneType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::BFloat16Type)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::Float16Type)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::Float32Type)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::Float64Type)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::Float8E4M3FNType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::Float8E5M2Type)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::Float6E2M3FNType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::Float6E3M2FNType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::Float4E2M1FNType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::Float8E8M0FNUType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::ComplexType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::VectorType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::RankedTensorType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::UnrankedTensorType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::FunctionType)

// Attributes and attribute interfaces.
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::TypedAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::ElementsAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::StringAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::IntegerAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::FloatAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::UnitAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::TypeAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::ArrayAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::DictionaryAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::DenseArrayAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::SymbolRefAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::DenseElementsAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::DenseResourceElementsAttr)

// Operation traits and interfaces.
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ZeroOperands)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::OneOperand)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::VariadicOperands)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ZeroResults)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::OneResult)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::VariadicResults)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ZeroRegions)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::OneRegion)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::VariadicRegions)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ZeroSuccessors)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::OneSuccessor)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::VariadicSuccessors)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::IsTerminator)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::NoTerminator)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SingleBlock)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::IsIsolatedFromAbove)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SymbolTable)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ConstantLike)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::Commutative)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::IsIdempotent)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::IsInvolution)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SameOperandsAndResultType)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SameOperandsAndResultRank)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SameOperandsAndResultShape)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SameOperandsAndResultElementType)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::SameTypeOperands)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::ResultsBroadcastableShape)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::RecursiveMemoryEffects)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::Pure)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::MemoryEffectOpInterface)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::SymbolOpInterface)

// The builtin dialect and its operations.
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::BuiltinDialect)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::ModuleOp)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::UnrealizedConversionCastOp)
