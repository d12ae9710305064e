// Weak placeholders for functions whose real definitions are still being
// written in other files of this library (Operation*.cpp, Block.cpp,
// Region.cpp, the printer). They let the library link in the meantime; a
// strong definition replaces each one, and this file goes away once all
// have landed. Each placeholder that cannot do its job stops the program.
#include "kova/IR/Operation.h"
#include "ruda/raw_ostream.h"

#define KOVA_PENDING __attribute__((weak))

namespace kova {
namespace {
[[noreturn]] void pending(const char *what) {
  ruda::reportFatalInternalError(what, __FILE__, __LINE__);
}
} // namespace

KOVA_PENDING void Type::print(ruda::raw_ostream &os) const { os << "<type>"; }
KOVA_PENDING void Attribute::print(ruda::raw_ostream &os) const { os << "<attribute>"; }
KOVA_PENDING void Location::print(ruda::raw_ostream &os) const { os << "<location>"; }
KOVA_PENDING void Value::printAsOperand(ruda::raw_ostream &os) const { os << "<value>"; }
KOVA_PENDING void Operation::print(ruda::raw_ostream &os, const OpPrintingFlags &) {
  os << "<operation>";
}
KOVA_PENDING Block::Block() : operations(this) {}
KOVA_PENDING void RegionBlockListTraits::addNodeToList(Region *region, Block *block) {
  block->parent = region;
}
KOVA_PENDING Region::~Region() {}
KOVA_PENDING void RegionBlockListTraits::removeNodeFromList(Region *, Block *) {
  pending("Region is not implemented yet");
}
KOVA_PENDING void RegionBlockListTraits::deleteNode(Block *) {
  pending("Region is not implemented yet");
}
KOVA_PENDING Operation *Operation::create(const OperationState &) {
  pending("Operation::create is not implemented yet");
}
KOVA_PENDING InFlightDiagnostic Operation::emitOpError(StringRef) {
  pending("Operation::emitOpError is not implemented yet");
}
KOVA_PENDING DictionaryAttr Operation::getAttrDictionary() {
  pending("Operation::getAttrDictionary is not implemented yet");
}
KOVA_PENDING OperationState::OperationState(Location location, StringRef name)
    : location(location), name(name, location.getContext()) {}
KOVA_PENDING OperationState::~OperationState() = default;
KOVA_PENDING void OperationState::addAttribute(StringRef, Attribute) {
  pending("OperationState is not implemented yet");
}
KOVA_PENDING void OperationState::addOperands(ValueRange) {
  pending("OperationState is not implemented yet");
}
KOVA_PENDING Region *OperationState::addRegion() {
  pending("OperationState is not implemented yet");
}
KOVA_PENDING void OperationState::addTypes(TypeRange) {
  pending("OperationState is not implemented yet");
}

} // namespace kova
