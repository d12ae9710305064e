// The structural verifier every TOSA operation shares: operand, result and
// region counts from the operation's schema, the minimum size of a variadic
// group, and the presence and kind of inherent attributes. What the
// validation and rewriting passes judge (element types, ranks, shapes, level
// limits, error-if conditions) is left alone here, since those passes must
// see such IR.
#include "kova/Dialect/Tosa/TosaOps.h"

#include <string>

using namespace kova;
using namespace kova::tosa;

// Checks an operation against its schema and hands the attributes it finds back to the caller.
// Counts of operands, results and regions are checked first, then one walk over the name-sorted
// attributes tests presence and kind together. The kind test, the single attribute lookup and
// these descriptions share the AttrKind enumeration, so a new kind needs a case both here and in
// attrMatchesKind.
StringRef kova::tosa::getAttrKindDescription(AttrKind kind) {
  switch (kind) {
    case AttrKind::Type:
      return "a type attribute";
    case AttrKind::I64Array:
      return "a dense i64 array";
    case AttrKind::I32Array:
      return "a dense i32 array";
    case AttrKind::I32:
      return "a 32-bit integer attribute";
    case AttrKind::Bool:
      return "a bool attribute";
    case AttrKind::IntOrFloat:
      return "an integer or float attribute";
    case AttrKind::Elements:
      return "an elements attribute";
    case AttrKind::ShapeElements:
      return "a dense index tensor of rank 1";
    case AttrKind::IntElements:
      return "a dense integer elements attribute";
    case AttrKind::String:
      return "a string attribute";
    case AttrKind::RoundingMode:
      return "a #tosa.rounding_mode attribute";
    case AttrKind::NanMode:
      return "a #tosa.nan_mode attribute";
    case AttrKind::ResizeMode:
      return "a #tosa.resize_mode attribute";
    case AttrKind::BlockSize:
      return "a #tosa.block_size attribute";
  }
  // Reached only for a value outside the enumeration, as every case above returns.
  return "";
}

// Expects a non-null attribute; both callers in this file test for null first.
bool kova::tosa::detail::attrMatchesKind(Attribute attr, AttrKind kind) {
  switch (kind) {
    case AttrKind::Type:
      return ruda::isa<TypeAttr>(attr);
    case AttrKind::I64Array:
      return ruda::isa<DenseI64ArrayAttr>(attr);
    case AttrKind::I32Array:
      return ruda::isa<DenseI32ArrayAttr>(attr);
    // The class alone does not decide: an IntegerAttr of a 64-bit type is rejected.
    case AttrKind::I32: {
      auto intAttr = ruda::dyn_cast<IntegerAttr>(attr);
      return intAttr && intAttr.getType().isInteger(32);
    }
    case AttrKind::Bool:
      return ruda::isa<BoolAttr>(attr);
    case AttrKind::IntOrFloat:
      return ruda::isa<IntegerAttr, FloatAttr>(attr);
    case AttrKind::Elements:
      // The common classes first: the interface lookup is slower.
      return ruda::isa<DenseElementsAttr, DenseResourceElementsAttr>(attr) ||
             ruda::isa<ElementsAttr>(attr);
    // A tensor<3xindex> value passes, while tensor<1x3xindex> fails on rank and tensor<3xi64> on
    // element type.
    case AttrKind::ShapeElements: {
      auto values = ruda::dyn_cast<DenseIntElementsAttr>(attr);
      return values && values.getType().getRank() == 1 && values.getElementType().isIndex();
    }
    case AttrKind::IntElements:
      return ruda::isa<DenseIntElementsAttr>(attr);
    case AttrKind::String:
      return ruda::isa<StringAttr>(attr);
    case AttrKind::RoundingMode:
      return ruda::isa<RoundingModeAttr>(attr);
    case AttrKind::NanMode:
      return ruda::isa<NanPropagationModeAttr>(attr);
    case AttrKind::ResizeMode:
      return ruda::isa<ResizeModeAttr>(attr);
    case AttrKind::BlockSize:
      return ruda::isa<BlockSizeAttr>(attr);
  }
  return false;
}

// Gives null both for an absent attribute and for one of the wrong kind, so a caller cannot tell
// the two apart but may cast a non-null result to the kind's class.
Attribute kova::tosa::detail::getInherentAttrOfKind(Operation *op, StringRef name, AttrKind kind) {
  Attribute attr = op->getInherentAttrDictionary().get(name);
  return attr && attrMatchesKind(attr, kind) ? attr : Attribute();
}

namespace {

/// "1 operand", "2 operands".
std::string counted(unsigned count, StringRef noun) {
  std::string text = std::to_string(count) + " " + std::string(noun);
  if (count != 1)
    text += "s";
  return text;
}

/// Counts of one kind of value (operands or results) against their groups.
LogicalResult verifyGroups(Operation *op, std::span<const GroupDesc> groups, GroupCounts counts,
                           unsigned count, StringRef noun) {
  // A negative index means that no group is variadic, so the count must match exactly. Otherwise
  // it selects the one variadic group, and `fixed` is the number of values the other groups take.
  if (counts.variadic < 0) {
    if (count != counts.fixed)
      return op->emitOpError() << "expected " << counted(counts.fixed, noun) << ", but found "
                               << count;
    return success();
  }
  const GroupDesc &variadic = groups[size_t(counts.variadic)];
  // Has to precede the subtraction below, which is unsigned: with 1 value and 2 fixed ones, count
  // - fixed would wrap to a huge number and pass the minimum size test.
  if (count < counts.fixed)
    return op->emitOpError() << "expected at least " << counted(counts.fixed, noun)
                             << ", but found " << count;
  // What the fixed groups leave over belongs to the variadic group. With fixed 1, minSize 1 and
  // count 1, nothing is left and the error reads "expected at least 1 value, but found 0".
  if (count - counts.fixed < variadic.minSize)
    return op->emitOpError() << noun << " group '" << variadic.name << "' expected at least "
                             << counted(variadic.minSize, "value") << ", but found "
                             << count - counts.fixed;
  return success();
}

}  // namespace

LogicalResult kova::tosa::detail::verifySchema(Operation *op, const OpSchema &schema,
                                               FoundAttrs &found) {
  if (failed(verifyGroups(op, schema.operands, schema.operandCounts, op->getNumOperands(),
                          "operand")) ||
      failed(verifyGroups(op, schema.results, schema.resultCounts, op->getNumResults(), "result")))
    return failure();
  if (op->getNumRegions() != schema.regions.size())
    return op->emitOpError() << "expected " << counted(unsigned(schema.regions.size()), "region")
                             << ", but found " << op->getNumRegions();

  // The operation keeps its inherent attributes sorted by name; walk them
  // alongside the schema's attributes in name order, comparing names by
  // identity (a registered operation's inherent names are the schema's).
  ArrayRef<NamedAttribute> present = op->getInherentAttrDictionary().getValue();
  // The cast is unchecked, so this function may only be called on operations of the TOSA dialect.
  const auto *dialect = static_cast<const TosaDialect *>(op->getDialect());
  ArrayRef<StringAttr> names = dialect->getAttrNames(schema.index);
  // Index of the first present attribute not yet matched. It advances only on a match: with schema
  // names a, b, c and a, c present, b finds c waiting, counts as absent, and c is matched in the
  // next round. A present name outside the schema's order would block the walk and make later
  // attributes look absent.
  size_t next = 0;
  for (size_t i = 0; i < schema.attrs.size(); ++i) {
    // Translates the position in name order into the schema's own index, which `names`,
    // `schema.attrs` and `found` all use.
    unsigned index = schema.attrsByName[i];
    const AttrDesc &desc = schema.attrs[index];
    Attribute attr;
    if (next < present.size() && present[next].getName() == names[index])
      attr = present[next++].getValue();
    if (!attr) {
      if (desc.presence == AttrPresence::Required)
        return op->emitOpError() << "requires attribute '" << desc.name << "'";
      continue;
    }
    // The TypeID comparison is only a shortcut. A kind without a registered class, or an attribute
    // of another class such as a resource-backed elements attribute, still gets the full test.
    TypeID kindClass = dialect->getAttrKindClass(desc.kind);
    if (!(kindClass && attr.getTypeID() == kindClass) && !attrMatchesKind(attr, desc.kind))
      return op->emitOpError() << "attribute '" << desc.name << "' must be "
                               << getAttrKindDescription(desc.kind);
    // Written only for attributes that are present and of the right kind. Slots of absent optional
    // attributes keep what the caller put there, and after a failure `found` may be partly filled.
    found[index] = attr;
  }
  return success();
}
