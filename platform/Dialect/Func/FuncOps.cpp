// The func dialect: func.func, func.return and func.call, their builders,
// verifiers and the custom text forms of func.func and func.return.
#include "kova/Dialect/Func/FuncOps.h"

#include "kova/IR/OpImplementation.h"

using namespace kova;
using namespace kova::func;

// Builds, checks, parses and prints functions, their returns and calls to them. The function type
// attribute is the reference for the rest: the entry block's arguments, the operands of a return
// and the operands and results of a call are each compared with it by exact type equality. Each op
// first checks what it holds itself, while a call's match with its callee waits for
// verifySymbolUses(), which needs a symbol table. Accessors give null or empty values for missing
// attributes, so verifiers can run on malformed ops.
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::func::FuncDialect)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::func::FuncOp)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::func::ReturnOp)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::func::CallOp)

FuncDialect::FuncDialect(KovaContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<FuncDialect>()) {
  addOperations<FuncOp, ReturnOp, CallOp>();
}

FuncDialect::~FuncDialect() = default;

//===----------------------------------------------------------------------===//
// FuncOp
//===----------------------------------------------------------------------===//

ArrayRef<StringRef> FuncOp::getAttributeNames() {
  static constexpr StringRef names[] = {"function_type", "sym_name", "sym_visibility"};
  return names;
}

// The region is added without blocks, so the new op is a declaration until a block is put in it,
// for instance by addEntryBlock().
void FuncOp::build(OpBuilder &builder, OperationState &state, StringRef name, FunctionType type,
                   ArrayRef<NamedAttribute> attrs) {
  state.addAttribute(SymbolTable::getSymbolAttrName(), builder.getStringAttr(name));
  state.addAttribute(getFunctionTypeAttrName(), TypeAttr::get(type));
  state.addAttributes(attrs);
  state.addRegion();
}

// The builder has only a context and no insertion point, so the function is created outside any
// block and placing it is left to the caller.
FuncOp FuncOp::create(Location loc, StringRef name, FunctionType type,
                      ArrayRef<NamedAttribute> attrs) {
  OpBuilder builder(loc.getContext());
  OperationState state(loc, getOperationName());
  build(builder, state, name, type, attrs);
  return ruda::dyn_cast_if_present<FuncOp>(Operation::create(state));
}

// Call this on a function without a body and after its type is set: the block goes to the end of
// the region, and its arguments are made from the current input types. For (i32, f32) -> i32 it
// gets two arguments, i32 and f32. The block starts without a terminator.
Block *FuncOp::addEntryBlock() {
  Block *entry = new Block();
  getBody().push_back(entry);
  for (Type input : getArgumentTypes())
    entry->addArgument(input, getLoc());
  return entry;
}

StringRef FuncOp::getSymName() {
  StringAttr name = getSymNameAttr();
  return name ? name.getValue() : StringRef();
}

void FuncOp::setSymName(StringRef name) {
  getOperation()->setAttr(SymbolTable::getSymbolAttrName(), StringAttr::get(getContext(), name));
}

std::optional<StringRef> FuncOp::getSymVisibility() {
  if (auto visibility =
          getOperation()->getAttrOfType<StringAttr>(SymbolTable::getVisibilityAttrName()))
    return visibility.getValue();
  return std::nullopt;
}

// Passing no value removes the attribute, so getSymVisibility() returns nullopt again rather than
// an empty string.
void FuncOp::setSymVisibility(std::optional<StringRef> visibility) {
  if (visibility)
    getOperation()->setAttr(SymbolTable::getVisibilityAttrName(),
                            StringAttr::get(getContext(), *visibility));
  else
    getOperation()->removeAttr(SymbolTable::getVisibilityAttrName());
}

// Null both when the attribute is missing and when it holds a type that is not a function type;
// verify() reports the two cases with one message.
FunctionType FuncOp::getFunctionType() {
  TypeAttr type = getFunctionTypeAttr();
  return type ? ruda::dyn_cast<FunctionType>(type.getValue()) : FunctionType();
}

void FuncOp::setFunctionTypeAttr(TypeAttr type) {
  getOperation()->setAttr(getFunctionTypeAttrName(), type);
}

// Any other type, null included, leaves the op unchanged. The entry block is not touched either,
// so after a change of inputs on a function with a body its arguments must be updated too, or
// verify() fails.
void FuncOp::setType(Type type) {
  if (auto functionType = ruda::dyn_cast_if_present<FunctionType>(type))
    setFunctionType(functionType);
}

// An empty list can mean no inputs or no function type; a caller that must tell them apart tests
// getFunctionType(), as verify() does.
ArrayRef<Type> FuncOp::getArgumentTypes() {
  FunctionType type = getFunctionType();
  return type ? type.getInputs() : ArrayRef<Type>();
}

ArrayRef<Type> FuncOp::getResultTypes() {
  FunctionType type = getFunctionType();
  return type ? type.getResults() : ArrayRef<Type>();
}

// A declaration has no entry block to ask, so it gives a null argument whatever the index, even
// when its type lists inputs.
BlockArgument FuncOp::getArgument(unsigned i) {
  return isDeclaration() ? BlockArgument() : front().getArgument(i);
}

Block::BlockArgListType FuncOp::getArguments() {
  return isDeclaration() ? Block::BlockArgListType() : front().getArguments();
}

LogicalResult FuncOp::verify() {
  Operation *op = getOperation();
  if (!getSymNameAttr())
    return emitOpError("requires string attribute 'sym_name'");
  FunctionType type = getFunctionType();
  if (!type)
    return emitOpError("requires attribute 'function_type' holding a function type");
  if (Attribute visibility = op->getAttr(SymbolTable::getVisibilityAttrName())) {
    auto name = ruda::dyn_cast<StringAttr>(visibility);
    if (!name || (name != "public" && name != "private" && name != "nested"))
      return emitOpError() << "visibility expected to be one of \"public\", \"private\" or "
                              "\"nested\", but got "
                           << visibility;
  }
  // Must come before front(), which needs a block. A declaration has no arguments to compare with
  // its type.
  if (isDeclaration())
    return success();

  Block &entry = front();
  ArrayRef<Type> inputs = type.getInputs();
  // The counts are compared first so that the loop below can index the block's arguments by the
  // positions of the inputs.
  if (entry.getNumArguments() != inputs.size())
    return emitOpError() << "entry block must have " << inputs.size()
                         << " arguments to match function signature";
  for (unsigned i = 0; i < inputs.size(); ++i) {
    Type argType = entry.getArgument(i).getType();
    if (argType != inputs[i])
      return emitOpError() << "type of entry block argument #" << i << " (" << argType
                           << ") must match the type of the corresponding argument in "
                              "function signature ("
                           << inputs[i] << ")";
  }
  return success();
}

// func.func [visibility] @name(%arg0: T, ...) [-> results] [attributes {...}] [{ body }]
// A declaration lists types only: func.func private @name(T, ...) -> T
ParseResult FuncOp::parse(OpAsmParser &parser, OperationState &result) {
  Builder builder(parser.getContext());

  StringRef visibility;
  if (succeeded(parser.parseOptionalKeyword(&visibility, {"public", "private", "nested"})))
    result.addAttribute(SymbolTable::getVisibilityAttrName(), builder.getStringAttr(visibility));

  StringAttr name;
  if (parser.parseSymbolName(name))
    return failure();
  result.addAttribute(SymbolTable::getSymbolAttrName(), name);

  // Arguments: all named (`%x: T`) or all bare types.
  SMLoc signatureLoc = parser.getCurrentLocation();
  ruda::SmallVector<OpAsmParser::Argument, 4> arguments;
  ruda::SmallVector<Type, 4> inputTypes;
  // Unset until the first argument decides the form. In (%a: i32, f32) the first sets it to true
  // and the second is rejected; an empty list () leaves it unset, which fits functions with and
  // without a body.
  std::optional<bool> named;
  auto parseOneArgument = [&]() -> ParseResult {
    SMLoc loc = parser.getCurrentLocation();
    OpAsmParser::Argument argument;
    OptionalParseResult parsedName =
        parser.parseOptionalArgument(argument, /*allowType=*/true, /*allowAttrs=*/false);
    // No value means that the text does not start with an argument name, so a bare type is tried.
    // A value that is a failure means that a named argument was begun but is malformed.
    bool isNamed = parsedName.has_value();
    if (named && *named != isNamed)
      return parser.emitError(loc, "expected all arguments to be named, or none");
    named = isNamed;
    if (isNamed) {
      if (failed(*parsedName))
        return failure();
      // Input types are collected in both forms, since the function type is built from them; the
      // arguments are kept only in the named form, to become the entry block's arguments.
      inputTypes.push_back(argument.type);
      arguments.push_back(argument);
      return success();
    }
    Type type;
    if (parser.parseType(type))
      return failure();
    inputTypes.push_back(type);
    return success();
  };
  if (parser.parseCommaSeparatedList(AsmParser::Delimiter::Paren, parseOneArgument,
                                     " in function argument list"))
    return failure();

  ruda::SmallVector<Type, 4> resultTypes;
  if (parser.parseOptionalArrowTypeList(resultTypes))
    return failure();
  result.addAttribute(getFunctionTypeAttrName(),
                      TypeAttr::get(builder.getFunctionType(inputTypes, resultTypes)));

  if (parser.parseOptionalAttrDictWithKeyword(result.attributes))
    return failure();

  // Added before it is known whether a body follows, so a declaration also has its one, empty
  // region, as after build().
  Region *body = result.addRegion();
  OptionalParseResult parsedBody = parser.parseOptionalRegion(*body, arguments);
  if (parsedBody.has_value()) {
    if (failed(*parsedBody))
      return failure();
    // True only when bare types were seen: an unset optional does not equal false, so func.func
    // @f() { ... } passes while @f(i32) { ... } is an error. The error points at the signature,
    // not at the body.
    if (named == false)
      return parser.emitError(signatureLoc,
                              "expected named arguments in the signature of a function with a "
                              "body");
  }
  return success();
}

void FuncOp::print(OpAsmPrinter &p) {
  Operation *op = getOperation();
  p << ' ';
  // Public visibility is left out of the text, so it reads back as a function without the
  // attribute.
  if (std::optional<StringRef> visibility = getSymVisibility();
      visibility && *visibility != "public")
    p << *visibility << ' ';
  p.printSymbolName(getSymName());

  p << '(';
  ArrayRef<Type> inputs = getArgumentTypes();
  // With a body the arguments come from the entry block, which supplies the names that the body's
  // text uses; a declaration has only the types.
  if (!isDeclaration()) {
    bool first = true;
    for (BlockArgument argument : front().getArguments()) {
      if (!first)
        p << ", ";
      first = false;
      p.printRegionArgument(argument);
    }
  } else {
    for (size_t i = 0; i < inputs.size(); ++i) {
      if (i)
        p << ", ";
      p.printType(inputs[i]);
    }
  }
  p << ')';

  ArrayRef<Type> results = getResultTypes();
  if (!results.empty()) {
    p << " -> ";
    // A single function type needs parentheses as well: without them, -> (i32) -> i32 would read
    // as the result list (i32) followed by a stray arrow.
    bool parenthesize = results.size() > 1 || ruda::isa<FunctionType>(results.front());
    if (parenthesize)
      p << '(';
    for (size_t i = 0; i < results.size(); ++i) {
      if (i)
        p << ", ";
      p.printType(results[i]);
    }
    if (parenthesize)
      p << ')';
  }

  // These three are already spelled out in the signature, so the dictionary holds only the
  // remaining attributes.
  static constexpr StringRef elided[] = {"function_type", "sym_name", "sym_visibility"};
  p.printOptionalAttrDictWithKeyword(op->getAttrs(), elided);

  if (!isDeclaration()) {
    p << ' ';
    // The entry arguments already stand in the signature. Terminators are printed because a
    // func.return can carry operands.
    p.printRegion(getBody(), /*printEntryBlockArgs=*/false, /*printBlockTerminators=*/true);
  }
}

//===----------------------------------------------------------------------===//
// ReturnOp
//===----------------------------------------------------------------------===//

void ReturnOp::build(OpBuilder &builder, OperationState &state, ValueRange operands) {
  state.addOperands(operands);
}

LogicalResult ReturnOp::verify() {
  // HasParent has checked that the parent is a func.func.
  auto function = ruda::dyn_cast_if_present<FuncOp>(getOperation()->getParentOp());
  // A missing function type is an error of the function, reported by FuncOp::verify(), so it is
  // not reported again here.
  if (!function || !function.getFunctionType())
    return success();
  ArrayRef<Type> results = function.getResultTypes();
  unsigned numOperands = getOperation()->getNumOperands();
  // Comparing counts first keeps results[i] in range below. One operand in a function returning
  // (i32, f32) stops here with 1 against 2.
  if (numOperands != results.size())
    return emitOpError() << "has " << numOperands << " operands, but enclosing function (@"
                         << function.getSymName() << ") returns " << results.size();
  for (unsigned i = 0; i < numOperands; ++i) {
    Type type = getOperation()->getOperand(i).getType();
    if (type != results[i])
      return emitOpError() << "type of return operand " << i << " (" << type
                           << ") doesn't match function result type (" << results[i]
                           << ") in function @" << function.getSymName();
  }
  return success();
}

// func.return [%a, %b [{attrs}] : T, U]
ParseResult ReturnOp::parse(OpAsmParser &parser, OperationState &result) {
  // Taken before the operands are read, so that errors from resolving them point at the start of
  // the list.
  SMLoc loc = parser.getCurrentLocation();
  ruda::SmallVector<OpAsmParser::UnresolvedOperand, 4> operands;
  ruda::SmallVector<Type, 4> types;
  if (parser.parseOperandList(operands) || parser.parseOptionalAttrDict(result.attributes))
    return failure();
  if (!operands.empty() && parser.parseColonTypeList(types))
    return failure();
  // Operands are resolved last because their types come after them in the text. A bare func.return
  // gets here with both lists empty.
  return parser.resolveOperands(operands, types, loc, result.operands);
}

void ReturnOp::print(OpAsmPrinter &p) {
  Operation *op = getOperation();
  if (op->getNumOperands() != 0) {
    p << ' ';
    p.printOperands(op->getOperands());
  }
  // The dictionary goes between operands and types, the order in which parse() reads them.
  p.printOptionalAttrDict(op->getAttrs());
  if (op->getNumOperands() != 0) {
    p << " : ";
    bool first = true;
    for (Type type : op->getOperandTypes()) {
      if (!first)
        p << ", ";
      first = false;
      p.printType(type);
    }
  }
}

//===----------------------------------------------------------------------===//
// CallOp
//===----------------------------------------------------------------------===//

ArrayRef<StringRef> CallOp::getAttributeNames() {
  static constexpr StringRef names[] = {"callee"};
  return names;
}

// Takes the name and result types from the callee, but does not compare the operands with its
// inputs; verifySymbolUses() does that.
void CallOp::build(OpBuilder &builder, OperationState &state, FuncOp callee, ValueRange operands) {
  build(builder, state, callee.getSymName(), TypeRange(callee.getResultTypes()), operands);
}

void CallOp::build(OpBuilder &builder, OperationState &state, StringRef callee, TypeRange results,
                   ValueRange operands) {
  build(builder, state, builder.getSymbolRefAttr(callee), results, operands);
}

void CallOp::build(OpBuilder &builder, OperationState &state, FlatSymbolRefAttr callee,
                   TypeRange results, ValueRange operands) {
  state.addOperands(operands);
  state.addAttribute("callee", callee);
  state.addTypes(results);
}

StringRef CallOp::getCallee() {
  FlatSymbolRefAttr callee = getCalleeAttr();
  return callee ? callee.getValue() : StringRef();
}

// Checks only what the call itself holds; whether the name leads to a function is left to
// verifySymbolUses().
LogicalResult CallOp::verify() {
  if (!getCalleeAttr())
    return emitOpError("requires a 'callee' symbol reference attribute");
  return success();
}

LogicalResult CallOp::verifySymbolUses() {
  // verify() reports a missing callee.
  FlatSymbolRefAttr callee = getCalleeAttr();
  if (!callee)
    return success();
  // A call outside any symbol table (being built) has nothing to check
  // against yet.
  Operation *table = SymbolTable::getNearestSymbolTable(getOperation());
  if (!table)
    return success();
  auto function =
      ruda::dyn_cast_if_present<FuncOp>(SymbolTable::lookupSymbolIn(table, callee.getValue()));
  // Null covers both a name that was not found and a symbol that is some other op, so the two
  // share one message. Only the nearest symbol table is asked.
  if (!function)
    return emitOpError() << "'" << callee.getValue() << "' does not reference a valid function";
  FunctionType type = function.getFunctionType();
  // FuncOp::verify() reports a function without a type.
  if (!type)
    return success();

  Operation *op = getOperation();
  ArrayRef<Type> inputs = type.getInputs();
  if (op->getNumOperands() != inputs.size())
    return emitOpError("incorrect number of operands for callee");
  // Types must be identical, with no conversion: a tensor<4xi32> operand does not match a
  // tensor<?xi32> input.
  for (unsigned i = 0; i < inputs.size(); ++i) {
    Type provided = op->getOperand(i).getType();
    if (provided != inputs[i])
      return emitOpError() << "operand type mismatch: expected operand type " << inputs[i]
                           << ", but provided " << provided << " for operand number " << i;
  }
  ArrayRef<Type> results = type.getResults();
  // Results are held to the same rule as operands, again with the count first so that the index is
  // valid on both sides.
  if (op->getNumResults() != results.size())
    return emitOpError("incorrect number of results for callee");
  for (unsigned i = 0; i < results.size(); ++i) {
    Type produced = op->getResult(i).getType();
    if (produced != results[i])
      return emitOpError() << "result type mismatch at index " << i << ": expected result type "
                           << results[i] << ", but found " << produced;
  }
  return success();
}
