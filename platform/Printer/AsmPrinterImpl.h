// The printer of the textual form: types, attributes and locations
// (AttrTypePrinter, AsmPrinter.cpp) and operations with their regions,
// value numbering and the resources section (OperationPrinter,
// AsmPrinterOps.cpp).
#ifndef KOVA_PLATFORM_IR_ASMPRINTERIMPL_H
#define KOVA_PLATFORM_IR_ASMPRINTERIMPL_H

#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/DialectImplementation.h"
#include "kova/IR/OpImplementation.h"
#include "kova/IR/Operation.h"
#include "ruda/DenseMap.h"
#include "ruda/SetVector.h"
#include "ruda/raw_ostream.h"

#include <string>

namespace kova::detail {

/// Non-splat dense attributes with more elements than this print as hex
/// data when the flags leave the limit open.
inline constexpr int64_t kDefaultLargeElementsLimit = 100;

/// Prints types, attributes and locations to a stream. Printed types are
/// cached by identity, since the same few tensor types make up most of a
/// module's text.
class AttrTypePrinter {
public:
  AttrTypePrinter(ruda::raw_ostream &os, const OpPrintingFlags &flags) : os(&os), flags(flags) {}

  ruda::raw_ostream &getStream() const { return *os; }
  const OpPrintingFlags &getFlags() const { return flags; }

  void printType(Type type);
  /// `elideType` drops the `: type` of typed literals.
  void printAttribute(Attribute attr, bool elideType = false);
  /// The shortest decimal that reads back to `value` in its format;
  /// infinities and NaNs as hex bit patterns.
  void printFloat(const ruda::APFloat &value);
  /// `loc(...)`.
  void printLocation(LocationAttr loc);
  void printString(StringRef text);
  void printKeywordOrString(StringRef text);
  void printSymbolName(StringRef name);
  /// `{a = 1, b}` without the elided names; nothing when empty.
  void printAttrDict(ArrayRef<NamedAttribute> attrs, ArrayRef<StringRef> elided = {});

  /// The blob entries that printed dense_resource attributes refer to.
  const ruda::SetVector<DialectResourceBlobManager::BlobEntry *> &getReferencedResources() const {
    return resources;
  }
  /// `resources { key = align(N) "0x..." }` for the referenced blobs that
  /// hold data; nothing when there are none.
  void printResourcesSection();

private:
  void printTypeUncached(Type type);
  void printDialectType(Type type);
  void printDialectAttribute(Attribute attr);
  void printDenseElements(DenseElementsAttr attr);
  void printDenseElement(const DenseElementReader &reader, ptrdiff_t index);
  void printDenseArray(DenseArrayAttr attr);
  void printLocationInner(LocationAttr loc);
  void printHexData(ArrayRef<char> data);

  ruda::raw_ostream *os;
  const OpPrintingFlags &flags;
  ruda::DenseMap<const void *, std::string> typeCache;
  ruda::SetVector<DialectResourceBlobManager::BlobEntry *> resources;
};

/// `BaseT` (AsmPrinter or a printer derived from it) with the AsmPrinter
/// hooks forwarded to an AttrTypePrinter, which only has to outlive the
/// hooks' calls (it may be a member of the derived printer, constructed
/// after this base).
template <typename BaseT>
class ForwardingAsmPrinter : public BaseT {
public:
  explicit ForwardingAsmPrinter(AttrTypePrinter &printer) : attrTypePrinter(printer) {}

  ruda::raw_ostream &getStream() const override { return attrTypePrinter.getStream(); }
  void printType(Type type) override { attrTypePrinter.printType(type); }
  void printAttribute(Attribute attr) override { attrTypePrinter.printAttribute(attr); }
  void printAttributeWithoutType(Attribute attr) override {
    attrTypePrinter.printAttribute(attr, /*elideType=*/true);
  }
  void printFloat(const ruda::APFloat &value) override { attrTypePrinter.printFloat(value); }
  void printKeywordOrString(StringRef keyword) override {
    attrTypePrinter.printKeywordOrString(keyword);
  }
  void printString(StringRef string) override { attrTypePrinter.printString(string); }
  void printSymbolName(StringRef symbolRef) override { attrTypePrinter.printSymbolName(symbolRef); }

private:
  AttrTypePrinter &attrTypePrinter;
};

/// The DialectAsmPrinter handed to dialect hooks.
using DialectAsmPrinterImpl = ForwardingAsmPrinter<DialectAsmPrinter>;

/// Writes `text` quoted, escaping quotes, backslashes and non-printable
/// bytes so that the lexer reads back the same bytes.
void printEscapedString(ruda::raw_ostream &os, StringRef text);

}  // namespace kova::detail

#endif  // KOVA_PLATFORM_IR_ASMPRINTERIMPL_H
