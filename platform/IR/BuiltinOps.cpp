// builtin.module and builtin.unrealized_conversion_cast.
#include "kova/IR/BuiltinOps.h"

#include "kova/IR/OpImplementation.h"

namespace kova {

//===----------------------------------------------------------------------===//
// ModuleOp
//===----------------------------------------------------------------------===//

ArrayRef<StringRef> ModuleOp::getAttributeNames() {
  // The returned ArrayRef points into this array, so it must be static; a local would dangle on
  // return.
  static constexpr StringRef names[] = {"sym_name", "sym_visibility"};
  return names;
}

// Starts the region with one empty block, so getBody has nothing to create. Without a name,
// sym_name is left off and getName returns nullopt.
void ModuleOp::build(OpBuilder &builder, OperationState &state, std::optional<StringRef> name) {
  state.addRegion()->push_back(new Block());
  if (name)
    state.addAttribute("sym_name", StringAttr::get(state.getContext(), *name));
}

ModuleOp ModuleOp::create(Location loc, std::optional<StringRef> name) {
  OperationState state(loc, getOperationName());
  OpBuilder builder(loc.getContext());
  build(builder, state, name);
  return ModuleOp(Operation::create(state));
}

Block *ModuleOp::getBody() {
  Region &region = getBodyRegion();
  // May change the IR: a region with no blocks gets its first one here.
  if (region.empty())
    region.push_back(new Block());
  return &region.front();
}

std::optional<StringRef> ModuleOp::getName() {
  if (auto name = getOperation()->getAttrOfType<StringAttr>("sym_name"))
    return name.getValue();
  return std::nullopt;
}

LogicalResult ModuleOp::verify() {
  Region &region = getBodyRegion();
  // front() needs a block, so emptiness is tested first; an empty region passes.
  if (!region.empty() && region.front().getNumArguments() != 0)
    return emitOpError("expected body to have no arguments");
  return success();
}

ParseResult ModuleOp::parse(OpAsmParser &parser, OperationState &result) {
  StringAttr name;
  // No value means no symbol was written, and parsing goes on; a value that holds failure stops
  // it.
  OptionalParseResult parsedName = parser.parseOptionalSymbolName(name);
  if (parsedName.has_value()) {
    if (failed(*parsedName))
      return failure();
    result.addAttribute("sym_name", name);
  }
  if (failed(parser.parseOptionalAttrDictWithKeyword(result.attributes)))
    return failure();
  Region *body = result.addRegion();
  if (failed(parser.parseRegion(*body)))
    return failure();
  // An empty region in the text still yields one block, as build does.
  if (body->empty())
    body->push_back(new Block());
  return success();
}

void ModuleOp::print(OpAsmPrinter &printer) {
  if (std::optional<StringRef> name = getName()) {
    printer.getStream() << ' ';
    printer.printSymbolName(*name);
  }
  // sym_name was already printed as the symbol, where parse expects it.
  printer.printOptionalAttrDictWithKeyword(getOperation()->getAttrs(), {"sym_name"});
  printer.getStream() << ' ';
  // Hiding entry arguments loses nothing, since verify rejects them on the first block.
  printer.printRegion(getBodyRegion(), /*printEntryBlockArgs=*/false,
                      /*printBlockTerminators=*/false);
}

//===----------------------------------------------------------------------===//
// UnrealizedConversionCastOp
//===----------------------------------------------------------------------===//

void UnrealizedConversionCastOp::build(OpBuilder &builder, OperationState &state, TypeRange outputs,
                                       ValueRange inputs) {
  // No relation between input and output types or counts is checked here.
  state.addOperands(inputs);
  state.addTypes(outputs);
}

}  // namespace kova
