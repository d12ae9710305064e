// Widths of element types as the TOSA compliance tables count them.
#include "kova/Dialect/Tosa/TosaTypes.h"

#include <type_traits>

using namespace kova;

unsigned kova::tosa::getBitWidth(Type type) {
  if (!type)
    return 0;
  if (auto intType = ruda::dyn_cast<IntegerType>(type))
    return intType.getWidth();
  if (auto floatType = ruda::dyn_cast<FloatType>(type))
    return floatType.getWidth();
  // The other element types of the tables (mxint8) have one width for
  // their class.
  TypeID id = type.getTypeID();
#define TOSA_ELEMENT_TYPE(code, spelling, TypeClass, width)         \
  if (!std::is_same_v<TypeClass, IntegerType> &&                    \
      !std::is_base_of_v<FloatType::Trait<TypeClass>, TypeClass> && \
      id == TypeID::get<TypeClass>())                               \
    return width;
#include "kova/Dialect/Tosa/TosaElementTypes.def"
  return 0;
}
