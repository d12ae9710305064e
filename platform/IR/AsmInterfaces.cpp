// The parts of the abstract parser and printer interfaces that do not depend
// on the implementation: destructors and helpers built on the virtual
// methods.
#include "kova/IR/DialectImplementation.h"
#include "kova/IR/OpImplementation.h"

namespace kova {

AsmPrinter::~AsmPrinter() = default;
OpAsmPrinter::~OpAsmPrinter() = default;
DialectAsmPrinter::~DialectAsmPrinter() = default;
AsmParser::~AsmParser() = default;
OpAsmParser::~OpAsmParser() = default;
DialectAsmParser::~DialectAsmParser() = default;

void AsmPrinter::printDimensionList(ArrayRef<int64_t> shape) {
  ruda::raw_ostream &os = getStream();
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i)
      os << 'x';
    if (shape[i] == dynamicSize)
      os << '?';
    else
      os << shape[i];
  }
}

void AsmPrinter::printArrowTypeList(TypeRange types) {
  if (types.empty())
    return;
  ruda::raw_ostream &os = getStream();
  os << " -> ";
  bool parens = types.size() != 1 || ruda::isa<FunctionType>(types[0]);
  if (parens)
    os << '(';
  for (size_t i = 0; i < types.size(); ++i) {
    if (i)
      os << ", ";
    printType(types[i]);
  }
  if (parens)
    os << ')';
}

void AsmPrinter::printFunctionalType(TypeRange inputs, TypeRange results) {
  ruda::raw_ostream &os = getStream();
  os << '(';
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (i)
      os << ", ";
    printType(inputs[i]);
  }
  os << ')';
  if (results.empty()) {
    os << " -> ()";
    return;
  }
  printArrowTypeList(results);
}

AsmPrinter &operator<<(AsmPrinter &p, Type type) {
  p.printType(type);
  return p;
}

AsmPrinter &operator<<(AsmPrinter &p, Attribute attr) {
  p.printAttribute(attr);
  return p;
}

AsmPrinter &operator<<(AsmPrinter &p, const ruda::APFloat &value) {
  p.printFloat(value);
  return p;
}

}  // namespace kova
