// Widths of element types as the TOSA compliance tables count them.
#include "kova/Dialect/Tosa/TosaTypes.h"

using namespace kova;

unsigned kova::tosa::getBitWidth(Type type) {
  if (!type)
    return 0;
  if (auto intType = ruda::dyn_cast<IntegerType>(type))
    return intType.getWidth();
  if (ruda::isa<mxint8Type>(type))
    return 8;
  if (auto floatType = ruda::dyn_cast<FloatType>(type))
    return floatType.getWidth();
  return 0;
}
