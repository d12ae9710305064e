// Widths of element types as the TOSA compliance tables count them.
#include "kova/Dialect/Tosa/TosaTypes.h"

#include <type_traits>

using namespace kova;

unsigned kova::tosa::getBitWidth(Type type) {
  if (!type)
    return 0;
  if (auto intType = ruda::dyn_cast<IntegerType>(type))
    return intType.getWidth();
  // Every other element type of the tables has one width for its class.
  TypeID id = type.getTypeID();
#define TOSA_ELEMENT_TYPE(code, spelling, TypeClass, width)                                        \
  if (!std::is_same_v<TypeClass, IntegerType> && id == TypeID::get<TypeClass>())                   \
    return width;
#include "kova/Dialect/Tosa/TosaElementTypes.def"
  // Floating-point formats the tables do not name (f64, say).
  if (auto floatType = ruda::dyn_cast<FloatType>(type))
    return floatType.getWidth();
  return 0;
}
