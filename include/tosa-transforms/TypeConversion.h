// The TOSA type rules for a caller's own dialect conversion: unsigned integer
// types become signless integers of the same width, also as the element type
// of ranked and unranked tensors, and values whose types no longer match are
// bridged by unrealized conversion casts.
#ifndef TOSA_TRANSFORMS_TYPECONVERSION_H
#define TOSA_TRANSFORMS_TYPECONVERSION_H

#include "kova/IR/Export.h"

namespace kova {
class TypeConverter;
}  // namespace kova

namespace kova::tosa {

/// Adds to `converter`, in this order and keeping what it holds:
/// - rule A: an unsigned integer type becomes the signless integer of its
///   width; every other type converts to itself;
/// - rule B, for ranked and unranked tensors: the element type converted
///   with `converter` itself; a tensor whose element type does not convert
///   is left to the earlier rules;
/// - a source and a target materialisation that build one unrealized
///   conversion cast from exactly one value (none otherwise).
/// The converter consults the most recently added rule first, so rule B
/// comes before rule A for tensors.
///
/// Rule B calls the converter it was registered on, also when it runs from a
/// copy of that converter: the rules stay valid only while `converter`
/// lives, and a copy sees `converter`'s rules, not its own later additions,
/// for the element types.
KOVA_EXPORT void populateTosaTypeConversion(TypeConverter &converter);

}  // namespace kova::tosa

#endif  // TOSA_TRANSFORMS_TYPECONVERSION_H
