// The parser and printer interfaces handed to a dialect's type and
// attribute hooks (Dialect::parseType, printType, parseAttribute,
// printAttribute); see OpImplementation.h.
#ifndef KOVA_IR_DIALECTIMPLEMENTATION_H
#define KOVA_IR_DIALECTIMPLEMENTATION_H

#include "kova/IR/Dialect.h"
#include "kova/IR/OpImplementation.h"

namespace kova {

/// Prints a dialect type or attribute; the printer has already written
/// `!<namespace>.` or `#<namespace>.`.
class KOVA_EXPORT DialectAsmPrinter : public AsmPrinter {
public:
  ~DialectAsmPrinter() override;
};

/// Parses a dialect type or attribute, positioned after `!<namespace>.` or
/// `#<namespace>.` (at the mnemonic).
class KOVA_EXPORT DialectAsmParser : public AsmParser {
public:
  ~DialectAsmParser() override;
  /// The whole text of the type/attribute after the dialect prefix.
  virtual StringRef getFullSymbolSpec() const = 0;
};

}  // namespace kova

#endif  // KOVA_IR_DIALECTIMPLEMENTATION_H
