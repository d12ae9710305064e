// Weak placeholders for the printing functions whose real definitions are
// still being written (the textual-form printer). They let the library link
// in the meantime; the printer's strong definitions replace them, and this
// file goes away once it has landed.
#include "kova/IR/Operation.h"
#include "ruda/raw_ostream.h"

#define KOVA_PENDING __attribute__((weak))

namespace kova {

KOVA_PENDING void Type::print(ruda::raw_ostream &os) const { os << "<type>"; }
KOVA_PENDING void Attribute::print(ruda::raw_ostream &os) const { os << "<attribute>"; }
KOVA_PENDING void Location::print(ruda::raw_ostream &os) const { os << "<location>"; }
KOVA_PENDING void Value::printAsOperand(ruda::raw_ostream &os) const { os << "<value>"; }
KOVA_PENDING void Operation::print(ruda::raw_ostream &os, const OpPrintingFlags &) {
  os << "<operation>";
}

} // namespace kova
