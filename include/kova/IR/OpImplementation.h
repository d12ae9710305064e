// The abstract interfaces between the textual form and the code that
// defines custom forms: AsmPrinter/AsmParser (types, attributes, punctuation)
// and their operation flavours OpAsmPrinter/OpAsmParser (operands, regions,
// attribute dictionaries, block arguments). The parser and printer of
// platform/Parser and platform/Printer implement them; operation classes with a custom form use
// them in their static `parse` and member `print` hooks, dialects in their type and attribute hooks
// (through DialectAsmParser/DialectAsmPrinter).
//
// Parse functions return a ParseResult: failure after emitting an error at
// the current location (`file:line:col: error: expected ...`).
//
// Who defines what: the textual-form sources (platform/Parser/Parser*.cpp,
// platform/Printer/AsmPrinter*.cpp) implement these interfaces, the entry points of
// Parser.h, and Type::print, Attribute::print, Location::print,
// Value::print/printAsOperand, Operation::print, Block::print/printAsOperand
// (and their dump and operator<<). The interfaces' destructors and the
// non-virtual helpers here are in platform/IR/AsmInterfaces.cpp.
#ifndef KOVA_IR_OPIMPLEMENTATION_H
#define KOVA_IR_OPIMPLEMENTATION_H

#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinAttributes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/OperationSupport.h"
#include "ruda/APFloat.h"
#include "ruda/APInt.h"
#include "ruda/raw_ostream.h"

#include <limits>
#include <optional>
#include <string>

namespace kova {

/// A position in the source text being parsed.
class SMLoc {
public:
  SMLoc() = default;
  static SMLoc getFromPointer(const char *ptr) {
    SMLoc loc;
    loc.ptr = ptr;
    return loc;
  }
  const char *getPointer() const { return ptr; }
  bool isValid() const { return ptr != nullptr; }
  bool operator==(const SMLoc &other) const { return ptr == other.ptr; }
  bool operator!=(const SMLoc &other) const { return ptr != other.ptr; }

private:
  const char *ptr = nullptr;
};

/// The outcome of an optional parse: nothing there (no value), or a
/// ParseResult.
class OptionalParseResult {
public:
  OptionalParseResult() = default;
  OptionalParseResult(LogicalResult result) : impl(ParseResult(result)) {}
  OptionalParseResult(ParseResult result) : impl(result) {}
  OptionalParseResult(const InFlightDiagnostic &) : impl(ParseResult(failure())) {}
  OptionalParseResult(std::nullopt_t) {}

  bool has_value() const { return impl.has_value(); }
  ParseResult value() const { return *impl; }
  ParseResult operator*() const { return value(); }

private:
  std::optional<ParseResult> impl;
};

//===----------------------------------------------------------------------===//
// Printing
//===----------------------------------------------------------------------===//

class KOVA_EXPORT AsmPrinter {
public:
  virtual ~AsmPrinter();

  virtual ruda::raw_ostream &getStream() const = 0;
  virtual void printType(Type type) = 0;
  virtual void printAttribute(Attribute attr) = 0;
  /// Prints an attribute without a trailing `: type` (`5`, not `5 : i64`).
  virtual void printAttributeWithoutType(Attribute attr) = 0;
  /// Shortest text that reads back to the same value (hex bit pattern for
  /// infinities and NaNs).
  virtual void printFloat(const ruda::APFloat &value) = 0;
  /// Prints `value` as a bare keyword when it is one, else quoted.
  virtual void printKeywordOrString(StringRef keyword) = 0;
  /// Prints a quoted, escaped string.
  virtual void printString(StringRef string) = 0;
  /// Prints `@name` (quoted when needed).
  virtual void printSymbolName(StringRef symbolRef) = 0;

  /// `2x?x4` (no trailing `x`).
  void printDimensionList(ArrayRef<int64_t> shape);
  /// `-> type` or `-> (type, type)`; nothing for no types.
  void printArrowTypeList(TypeRange types);
  /// `(inputs) -> results`.
  void printFunctionalType(TypeRange inputs, TypeRange results);
};

KOVA_EXPORT AsmPrinter &operator<<(AsmPrinter &p, Type type);
KOVA_EXPORT AsmPrinter &operator<<(AsmPrinter &p, Attribute attr);
KOVA_EXPORT AsmPrinter &operator<<(AsmPrinter &p, const ruda::APFloat &value);
inline AsmPrinter &operator<<(AsmPrinter &p, StringRef text) {
  p.getStream() << text;
  return p;
}
inline AsmPrinter &operator<<(AsmPrinter &p, const char *text) {
  return p << StringRef(text);
}
inline AsmPrinter &operator<<(AsmPrinter &p, const std::string &text) {
  return p << StringRef(text);
}
inline AsmPrinter &operator<<(AsmPrinter &p, char c) {
  p.getStream() << c;
  return p;
}
template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>) AsmPrinter &
operator<<(AsmPrinter &p, T value) {
  p.getStream() << value;
  return p;
}
inline AsmPrinter &operator<<(AsmPrinter &p, bool value) {
  return p << (value ? "true" : "false");
}
template <typename T>
requires(!std::is_same_v<T, Type> && std::is_base_of_v<Type, T>) AsmPrinter &operator<<(
    AsmPrinter &p, T type) {
  return p << Type(type);
}
template <typename T>
requires(!std::is_same_v<T, Attribute> && std::is_base_of_v<Attribute, T>) AsmPrinter &operator<<(
    AsmPrinter &p, T attr) {
  return p << Attribute(attr);
}

class KOVA_EXPORT OpAsmPrinter : public AsmPrinter {
public:
  ~OpAsmPrinter() override;

  /// Prints `%name` of a value.
  virtual void printOperand(Value value) = 0;
  virtual void printOperand(Value value, ruda::raw_ostream &os) = 0;
  template <typename RangeT>
  void printOperands(const RangeT &values) {
    bool first = true;
    for (Value v : values) {
      if (!first)
        getStream() << ", ";
      first = false;
      printOperand(v);
    }
  }
  /// Prints a region `{ ... }`; the entry block's label and arguments only
  /// when `printEntryBlockArgs`; terminators only when
  /// `printBlockTerminators`.
  virtual void printRegion(Region &region, bool printEntryBlockArgs = true,
                           bool printBlockTerminators = true, bool printEmptyBlock = false) = 0;
  /// ` {a = 1, b}` for the attributes not in `elidedAttrs`; nothing when
  /// none remain.
  virtual void printOptionalAttrDict(ArrayRef<NamedAttribute> attrs,
                                     ArrayRef<StringRef> elidedAttrs = {}) = 0;
  /// Same with the keyword: ` attributes {a = 1}`.
  virtual void printOptionalAttrDictWithKeyword(ArrayRef<NamedAttribute> attrs,
                                                ArrayRef<StringRef> elidedAttrs = {}) = 0;
  /// A line feed followed by the current indentation.
  virtual void printNewline() = 0;
  virtual void increaseIndent() = 0;
  virtual void decreaseIndent() = 0;
  /// `%arg0: type {attrs}` of a block argument.
  virtual void printRegionArgument(BlockArgument arg, ArrayRef<NamedAttribute> argAttrs = {},
                                   bool omitType = false) = 0;
  /// `^bb1` (with `(...)` operands when given).
  virtual void printSuccessor(Block *successor) = 0;
  /// Prints `op` in the generic form.
  virtual void printGenericOp(Operation *op, bool printOpName = true) = 0;
  /// ` : (operand types) -> result types` helper: prints the functional type
  /// of `op`.
  void printFunctionalType(Operation *op) {
    AsmPrinter::printFunctionalType(op->getOperandTypes(), op->getResultTypes());
  }
  using AsmPrinter::printFunctionalType;
};

inline OpAsmPrinter &operator<<(OpAsmPrinter &p, Value value) {
  p.printOperand(value);
  return p;
}
inline OpAsmPrinter &operator<<(OpAsmPrinter &p, Block *successor) {
  p.printSuccessor(successor);
  return p;
}

//===----------------------------------------------------------------------===//
// Parsing
//===----------------------------------------------------------------------===//

class KOVA_EXPORT AsmParser {
public:
  enum class Delimiter {
    None,
    Paren,
    Square,
    LessGreater,
    Braces,
    OptionalParen,
    OptionalSquare,
    OptionalLessGreater,
    OptionalBraces,
  };

  virtual ~AsmParser();

  virtual KovaContext *getContext() const = 0;
  /// Where the next token starts.
  virtual SMLoc getCurrentLocation() = 0;
  /// Where the operation's (or type/attribute's) name starts.
  virtual SMLoc getNameLoc() const = 0;
  virtual Location getEncodedSourceLoc(SMLoc loc) = 0;
  virtual InFlightDiagnostic emitError(SMLoc loc, StringRef message = {}) = 0;

  Builder getBuilder() const { return Builder(getContext()); }

  // Punctuation; the plain forms emit "expected '<token>'".
  virtual ParseResult parseArrow() = 0;
  virtual ParseResult parseOptionalArrow() = 0;
  virtual ParseResult parseLBrace() = 0;
  virtual ParseResult parseOptionalLBrace() = 0;
  virtual ParseResult parseRBrace() = 0;
  virtual ParseResult parseOptionalRBrace() = 0;
  virtual ParseResult parseColon() = 0;
  virtual ParseResult parseOptionalColon() = 0;
  virtual ParseResult parseComma() = 0;
  virtual ParseResult parseOptionalComma() = 0;
  virtual ParseResult parseEqual() = 0;
  virtual ParseResult parseOptionalEqual() = 0;
  virtual ParseResult parseLess() = 0;
  virtual ParseResult parseOptionalLess() = 0;
  virtual ParseResult parseGreater() = 0;
  virtual ParseResult parseOptionalGreater() = 0;
  virtual ParseResult parseLParen() = 0;
  virtual ParseResult parseOptionalLParen() = 0;
  virtual ParseResult parseRParen() = 0;
  virtual ParseResult parseOptionalRParen() = 0;
  virtual ParseResult parseLSquare() = 0;
  virtual ParseResult parseOptionalLSquare() = 0;
  virtual ParseResult parseRSquare() = 0;
  virtual ParseResult parseOptionalRSquare() = 0;
  virtual ParseResult parseQuestion() = 0;
  virtual ParseResult parseOptionalQuestion() = 0;
  virtual ParseResult parseStar() = 0;
  virtual ParseResult parseOptionalStar() = 0;

  // Keywords and strings.
  /// Expects the keyword `keyword` ("expected '<keyword>'<msg>").
  virtual ParseResult parseKeyword(StringRef keyword, StringRef msg = "") = 0;
  virtual ParseResult parseOptionalKeyword(StringRef keyword) = 0;
  /// Any bare identifier.
  virtual ParseResult parseOptionalKeyword(StringRef *keyword) = 0;
  ParseResult parseKeyword(StringRef *keyword) {
    SMLoc loc = getCurrentLocation();
    if (failed(parseOptionalKeyword(keyword)))
      return emitError(loc, "expected valid keyword");
    return success();
  }
  /// One of `allowedValues` as a keyword.
  virtual ParseResult parseOptionalKeyword(StringRef *keyword,
                                           ArrayRef<StringRef> allowedValues) = 0;
  virtual ParseResult parseOptionalKeywordOrString(std::string *result) = 0;
  ParseResult parseKeywordOrString(std::string *result) {
    SMLoc loc = getCurrentLocation();
    if (failed(parseOptionalKeywordOrString(result)))
      return emitError(loc, "expected valid keyword or string");
    return success();
  }
  virtual ParseResult parseOptionalString(std::string *string) = 0;
  ParseResult parseString(std::string *string) {
    SMLoc loc = getCurrentLocation();
    if (failed(parseOptionalString(string)))
      return emitError(loc, "expected string");
    return success();
  }

  // Numbers.
  /// An integer literal (with optional '-'); no value when there is none.
  virtual OptionalParseResult parseOptionalInteger(ruda::APInt &result) = 0;
  template <typename IntT>
  OptionalParseResult parseOptionalInteger(IntT &result) {
    SMLoc loc = getCurrentLocation();
    ruda::APInt value;
    OptionalParseResult parsed = parseOptionalInteger(value);
    if (!parsed.has_value() || failed(*parsed))
      return parsed;
    int64_t v = value.getSExtValue();
    if constexpr (std::is_unsigned_v<IntT>) {
      if (v < 0 || static_cast<uint64_t>(v) > uint64_t(std::numeric_limits<IntT>::max()))
        return emitError(loc, "integer value too large");
    } else {
      if (v < int64_t(std::numeric_limits<IntT>::min()) ||
          v > int64_t(std::numeric_limits<IntT>::max()))
        return emitError(loc, "integer value too large");
    }
    result = static_cast<IntT>(v);
    return success();
  }
  template <typename IntT>
  ParseResult parseInteger(IntT &result) {
    SMLoc loc = getCurrentLocation();
    OptionalParseResult parsed = parseOptionalInteger(result);
    if (!parsed.has_value())
      return emitError(loc, "expected integer value");
    return *parsed;
  }
  virtual ParseResult parseFloat(double &result) = 0;
  /// A float literal (or integer, or hex bit pattern) in `semantics`.
  virtual ParseResult parseFloat(const ruda::fltSemantics &semantics, ruda::APFloat &result) = 0;

  // Types and attributes.
  virtual ParseResult parseType(Type &result) = 0;
  virtual OptionalParseResult parseOptionalType(Type &result) = 0;
  template <typename TypeT>
  ParseResult parseType(TypeT &result) {
    SMLoc loc = getCurrentLocation();
    Type type;
    if (failed(parseType(type)))
      return failure();
    result = ruda::dyn_cast<TypeT>(type);
    if (!result)
      return emitError(loc, "invalid kind of type specified");
    return success();
  }
  virtual ParseResult parseColonType(Type &result) = 0;
  template <typename TypeT>
  ParseResult parseColonType(TypeT &result) {
    if (failed(parseColon()))
      return failure();
    return parseType(result);
  }
  virtual ParseResult parseColonTypeList(ruda::SmallVectorImpl<Type> &result) = 0;
  virtual ParseResult parseTypeList(ruda::SmallVectorImpl<Type> &result) = 0;
  /// `-> type` or `-> (type, ...)`.
  virtual ParseResult parseArrowTypeList(ruda::SmallVectorImpl<Type> &result) = 0;
  virtual ParseResult parseOptionalArrowTypeList(ruda::SmallVectorImpl<Type> &result) = 0;
  /// `2x?x4x` dimension lists as in tensor types.
  virtual ParseResult parseDimensionList(ruda::SmallVectorImpl<int64_t> &dimensions,
                                         bool allowDynamic = true, bool withTrailingX = true) = 0;
  virtual ParseResult parseXInDimensionList() = 0;

  /// An attribute; `type` is the expected type of typed literals (null:
  /// from the text or the default).
  virtual ParseResult parseAttribute(Attribute &result, Type type = {}) = 0;
  virtual OptionalParseResult parseOptionalAttribute(Attribute &result, Type type = {}) = 0;
  template <typename AttrT>
  ParseResult parseAttribute(AttrT &result, Type type = {}) {
    SMLoc loc = getCurrentLocation();
    Attribute attr;
    if (failed(parseAttribute(attr, type)))
      return failure();
    result = ruda::dyn_cast<AttrT>(attr);
    if (!result)
      return emitError(loc, "invalid kind of attribute specified");
    return success();
  }
  /// `{name = value, ...}` if present.
  virtual ParseResult parseOptionalAttrDict(NamedAttrList &result) = 0;
  /// `@name` as a string attribute.
  virtual ParseResult parseSymbolName(StringAttr &result) = 0;
  virtual OptionalParseResult parseOptionalSymbolName(StringAttr &result) = 0;

  /// Elements separated by commas inside `delimiter`.
  virtual ParseResult parseCommaSeparatedList(Delimiter delimiter,
                                              ruda::function_ref<ParseResult()> parseElementFn,
                                              StringRef contextMessage = {}) = 0;
  ParseResult parseCommaSeparatedList(ruda::function_ref<ParseResult()> parseElementFn) {
    return parseCommaSeparatedList(Delimiter::None, parseElementFn);
  }
};

class KOVA_EXPORT OpAsmParser : public AsmParser {
public:
  ~OpAsmParser() override;

  /// An operand named in the text, before its type is known.
  struct UnresolvedOperand {
    SMLoc location;
    StringRef name;
    unsigned number = 0;
  };
  /// A block argument being defined: name, type, attributes, location.
  struct Argument {
    UnresolvedOperand ssaName;
    Type type;
    DictionaryAttr attrs;
    std::optional<Location> sourceLoc;
  };

  virtual ParseResult parseOperand(UnresolvedOperand &result, bool allowResultNumber = true) = 0;
  virtual OptionalParseResult parseOptionalOperand(UnresolvedOperand &result,
                                                   bool allowResultNumber = true) = 0;
  /// Operands separated by commas; `requiredOperandCount` >= 0 checks the
  /// count.
  virtual ParseResult parseOperandList(ruda::SmallVectorImpl<UnresolvedOperand> &result,
                                       Delimiter delimiter = Delimiter::None,
                                       bool allowResultNumber = true,
                                       int requiredOperandCount = -1) = 0;
  /// Finds the value of `operand` and checks that it has `type`.
  virtual ParseResult resolveOperand(const UnresolvedOperand &operand, Type type,
                                     ruda::SmallVectorImpl<Value> &result) = 0;
  ParseResult resolveOperands(ArrayRef<UnresolvedOperand> operands, Type type,
                              ruda::SmallVectorImpl<Value> &result) {
    for (const UnresolvedOperand &operand : operands)
      if (failed(resolveOperand(operand, type, result)))
        return failure();
    return success();
  }
  /// Pairs operands with types; "<n> operands present, but expected <m>"
  /// at `loc` when the counts differ.
  ParseResult resolveOperands(ArrayRef<UnresolvedOperand> operands, TypeRange types, SMLoc loc,
                              ruda::SmallVectorImpl<Value> &result) {
    if (operands.size() != types.size())
      return emitError(loc) << operands.size() << " operands present, but expected "
                            << types.size();
    for (size_t i = 0; i < operands.size(); ++i)
      if (failed(resolveOperand(operands[i], types[i], result)))
        return failure();
    return success();
  }

  /// Parses `{ ... }` into `region`; `arguments` become the entry block's
  /// arguments.
  virtual ParseResult parseRegion(Region &region, ArrayRef<Argument> arguments = {},
                                  bool enableNameShadowing = false) = 0;
  virtual OptionalParseResult parseOptionalRegion(Region &region, ArrayRef<Argument> arguments = {},
                                                  bool enableNameShadowing = false) = 0;
  /// `%name` (and `: type`, `{attrs}`, `loc(...)` when allowed).
  virtual ParseResult parseArgument(Argument &result, bool allowType = false,
                                    bool allowAttrs = false) = 0;
  virtual OptionalParseResult parseOptionalArgument(Argument &result, bool allowType = false,
                                                    bool allowAttrs = false) = 0;
  virtual ParseResult parseArgumentList(ruda::SmallVectorImpl<Argument> &result,
                                        Delimiter delimiter = Delimiter::None,
                                        bool allowType = false, bool allowAttrs = false) = 0;
  /// `attributes {name = value, ...}` if present.
  virtual ParseResult parseOptionalAttrDictWithKeyword(NamedAttrList &result) = 0;
  /// `^bb1`.
  virtual ParseResult parseSuccessor(Block *&dest) = 0;
  /// `loc(...)` if present.
  virtual ParseResult parseOptionalLocationSpecifier(std::optional<Location> &result) = 0;
};

}  // namespace kova

#endif  // KOVA_IR_OPIMPLEMENTATION_H
