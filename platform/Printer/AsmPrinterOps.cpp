// Printing of operations: the custom forms operations register, the short
// form for operations without regions or successors, and the generic form
// for the rest (or for everything on request); regions and blocks; value
// names.
//
// Values are numbered per isolated-from-above operation (and for the
// top-level operation): results `%0, %1, ...` and block arguments
// `%arg0, ...` in printing order, so every name is unique where the parser
// can see it. Block labels `^bb0, ...` are numbered per region.
#include "AsmPrinterImpl.h"

#include "../Parser/Lexer.h"

#include "kova/IR/Block.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/Region.h"

using namespace kova;
using namespace kova::detail;

namespace {

// Works in two steps. The number* methods walk a scope and fill the three maps, and the print*
// methods only look names up there, so a scope has to be numbered before any of it prints.
// printOperation() chooses the form and recurses through printRegion() and printBlock(); the
// custom forms of operations call back into the same overridden hooks. A value or block that was
// not numbered prints as an UNKNOWN marker.
class OperationPrinter : public ForwardingAsmPrinter<OpAsmPrinter> {
public:
  OperationPrinter(ruda::raw_ostream &os, const OpPrintingFlags &flags)
      : ForwardingAsmPrinter(printer), printer(os, flags), flags(flags) {}

  /// Numbers the names that `op`'s regions define, in a fresh scope.
  void numberScope(Operation *op);
  /// Numbers `op` itself (its results) in a fresh scope, then its regions.
  void numberTopLevel(Operation *op) {
    ScopeCounters counters;
    numberOperation(op, counters);
  }

  void printOperation(Operation *op);
  void printResourcesSection() { printer.printResourcesSection(); }

  // OpAsmPrinter
  void printOperand(Value value) override { printOperand(value, getStream()); }
  void printOperand(Value value, ruda::raw_ostream &os) override;
  void printRegion(Region &region, bool printEntryBlockArgs = true,
                   bool printBlockTerminators = true, bool printEmptyBlock = false) override;
  void printOptionalAttrDict(ArrayRef<NamedAttribute> attrs,
                             ArrayRef<StringRef> elidedAttrs = {}) override;
  void printOptionalAttrDictWithKeyword(ArrayRef<NamedAttribute> attrs,
                                        ArrayRef<StringRef> elidedAttrs = {}) override;
  void printNewline() override;
  void increaseIndent() override { indent += 2; }
  void decreaseIndent() override { indent -= 2; }
  void printRegionArgument(BlockArgument arg, ArrayRef<NamedAttribute> argAttrs = {},
                           bool omitType = false) override;
  void printSuccessor(Block *successor) override;
  void printGenericOp(Operation *op, bool printOpName = true) override;

  void printBlockName(Block *block, ruda::raw_ostream &os);
  void printBlockForDebugging(Block &block) { printBlock(block, true, true); }

private:
  // Passed by reference through all nested regions of a scope, so inner regions continue the count
  // and do not reuse a name from outside. `nextValue` advances once per operation with results,
  // not once per result.
  struct ScopeCounters {
    unsigned nextValue = 0;
    unsigned nextArgument = 0;
  };
  void numberOperation(Operation *op, ScopeCounters &counters);
  void numberRegion(Region &region, ScopeCounters &counters);
  void printShortForm(Operation *op);
  void printBlock(Block &block, bool printLabel, bool printTerminator);
  void printFunctionalTypeOf(Operation *op);

  AttrTypePrinter printer;
  const OpPrintingFlags &flags;
  unsigned indent = 0;
  // Keyed by the defining operation, as all its results share one number and differ by a `#i`
  // suffix.
  ruda::DenseMap<Operation *, unsigned> resultNumbers;
  ruda::DenseMap<void *, unsigned> argumentNumbers;
  ruda::DenseMap<Block *, unsigned> blockNumbers;
};

// An unregistered operation counts as not isolated, so its regions share the numbering around it.
bool isIsolated(Operation *op) {
  return op->isRegistered() && op->hasTrait<OpTrait::IsIsolatedFromAbove>();
}

//===----------------------------------------------------------------------===//
// Numbering
//===----------------------------------------------------------------------===//

void OperationPrinter::numberScope(Operation *op) {
  // Starts both counts at 0. The results of `op` itself are left out, because they belong to the
  // scope around it.
  ScopeCounters counters;
  for (Region &region : op->getRegions())
    numberRegion(region, counters);
}

void OperationPrinter::numberOperation(Operation *op, ScopeCounters &counters) {
  // The number is taken before the regions are walked, so an operation that gets %0 is followed by
  // %1 and %2 for two single-result operations in its body. Operations without results use up no
  // number.
  if (op->getNumResults() != 0)
    resultNumbers[op] = counters.nextValue++;
  // An isolated operation's regions get their own scope when it is printed.
  if (isIsolated(op))
    return;
  for (Region &region : op->getRegions())
    numberRegion(region, counters);
}

void OperationPrinter::numberRegion(Region &region, ScopeCounters &counters) {
  // Local to the call, so labels start again at ^bb0 in each region, while the argument count runs
  // on through the scope. As all blocks are numbered before printing, a branch to a later block
  // finds its label.
  unsigned blockIndex = 0;
  for (Block &block : region) {
    blockNumbers[&block] = blockIndex++;
    for (BlockArgument arg : block.getArguments())
      argumentNumbers[arg.getAsOpaquePointer()] = counters.nextArgument++;
    for (Operation &op : block)
      numberOperation(&op, counters);
  }
}

// A sole result prints as `%3`; the second of several as `%3#1`.
void OperationPrinter::printOperand(Value value, ruda::raw_ostream &os) {
  if (!value) {
    os << "<<NULL VALUE>>";
    return;
  }
  if (auto result = ruda::dyn_cast<OpResult>(value)) {
    Operation *owner = result.getOwner();
    auto found = resultNumbers.find(owner);
    if (found == resultNumbers.end()) {
      os << "<<UNKNOWN SSA VALUE>>";
      return;
    }
    os << '%' << found->second;
    if (owner->getNumResults() > 1)
      os << '#' << result.getResultNumber();
    return;
  }
  auto found = argumentNumbers.find(value.getAsOpaquePointer());
  if (found == argumentNumbers.end()) {
    os << "<<UNKNOWN SSA VALUE>>";
    return;
  }
  os << "%arg" << found->second;
}

void OperationPrinter::printBlockName(Block *block, ruda::raw_ostream &os) {
  auto found = blockNumbers.find(block);
  if (found == blockNumbers.end())
    os << "^<<UNKNOWN BLOCK>>";
  else
    os << "^bb" << found->second;
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

void OperationPrinter::printOperation(Operation *op) {
  ruda::raw_ostream &os = getStream();
  unsigned numResults = op->getNumResults();
  if (numResults != 0) {
    // `%3 = ...`, or `%3:2 = ...` for several results.
    auto found = resultNumbers.find(op);
    // Happens when the scope of `op` was not numbered before this call.
    if (found == resultNumbers.end())
      os << "<<UNKNOWN SSA VALUE>>";
    else
      os << '%' << found->second;
    if (numResults > 1)
      os << ':' << numResults;
    os << " = ";
  }
  // The numbering walk stopped at this operation, so its regions get their names now, before the
  // body prints. The new entries have their own keys and leave the names of the outer scope in
  // place.
  if (isIsolated(op))
    numberScope(op);

  OperationName name = op->getName();
  bool generic = flags.shouldPrintGenericOpForm();
  // The custom form is used only if the operation can parse it as well; with a printer alone, the
  // text could not be read back.
  if (!generic && name.getPrintAssemblyFn() && name.getParseAssemblyFn()) {
    StringRef text = name.getStringRef();
    // Builtin operations are written without their dialect prefix.
    if (text.starts_with("builtin."))
      text = text.drop_front(8);
    os << text;
    name.getPrintAssemblyFn()(op, *this);
  } else if (!generic && op->getNumRegions() == 0 && op->getNumSuccessors() == 0 &&
             name.getStringRef().find('.') != StringRef::npos &&
             isBareIdentifier(name.getStringRef())) {
    // A name without a dot could read back as a builtin operation, and one
    // that is not an identifier would not lex: those take the generic form.
    printShortForm(op);
  } else {
    printGenericOp(op);
  }
  // Follows whichever form was chosen, so nested operations carry their own locations too.
  if (flags.shouldPrintDebugInfo()) {
    os << ' ';
    printer.printLocation(op->getLoc());
  }
}

void OperationPrinter::printFunctionalTypeOf(Operation *op) {
  ruda::raw_ostream &os = getStream();
  os << " : (";
  bool first = true;
  for (Value operand : op->getOperands()) {
    if (!first)
      os << ", ";
    first = false;
    printType(operand.getType());
  }
  os << ") -> ";
  unsigned numResults = op->getNumResults();
  // getResult(0) is evaluated only when there is exactly one result. A lone function type gets
  // parentheses, as in the printing of function types.
  bool parens = numResults != 1 || ruda::isa<FunctionType>(op->getResult(0).getType());
  if (parens)
    os << '(';
  for (unsigned i = 0; i < numResults; ++i) {
    if (i)
      os << ", ";
    printType(op->getResult(i).getType());
  }
  if (parens)
    os << ')';
}

// Gives, for example, `d.add %0, %1 {a = 1} : (i32, i32) -> i32`. The name is not quoted, in
// contrast to the generic form, and there is no place for regions or successors, which is why the
// caller rules them out.
void OperationPrinter::printShortForm(Operation *op) {
  ruda::raw_ostream &os = getStream();
  os << op->getName().getStringRef();
  if (op->getNumOperands() != 0) {
    os << ' ';
    printOperands(op->getOperands());
  }
  printOptionalAttrDict(op->getAttrs());
  printFunctionalTypeOf(op);
}

// The order is fixed: name, operands, successors, regions, attributes, type. Operand parentheses
// and the type are always written, while the successor and region lists appear only when not
// empty. Pass false for `printOpName` if the name is already in the output.
void OperationPrinter::printGenericOp(Operation *op, bool printOpName) {
  ruda::raw_ostream &os = getStream();
  if (printOpName)
    printString(op->getName().getStringRef());
  os << '(';
  printOperands(op->getOperands());
  os << ')';
  if (op->getNumSuccessors() != 0) {
    os << '[';
    for (unsigned i = 0; i < op->getNumSuccessors(); ++i) {
      if (i)
        os << ", ";
      printSuccessor(op->getSuccessor(i));
    }
    os << ']';
  }
  if (op->getNumRegions() != 0) {
    os << " (";
    bool first = true;
    for (Region &region : op->getRegions()) {
      if (!first)
        os << ", ";
      first = false;
      // All three switches are on, since the generic form may not leave out anything that an
      // operation's own parser would otherwise restore.
      printRegion(region, /*printEntryBlockArgs=*/true, /*printBlockTerminators=*/true,
                  /*printEmptyBlock=*/true);
    }
    os << ')';
  }
  printOptionalAttrDict(op->getAttrs());
  printFunctionalTypeOf(op);
}

//===----------------------------------------------------------------------===//
// Regions and blocks
//===----------------------------------------------------------------------===//

void OperationPrinter::printNewline() {
  ruda::raw_ostream &os = getStream();
  os << '\n';
  static constexpr char spaces[] =
      "                                                                ";
  // Indentation is written in pieces of at most 64 spaces, so a depth of 70 takes one write of 64
  // and one of 6.
  unsigned remaining = indent;
  while (remaining > 0) {
    unsigned chunk = remaining < 64 ? remaining : 64;
    os.write(spaces, chunk);
    remaining -= chunk;
  }
}

void OperationPrinter::printRegion(Region &region, bool printEntryBlockArgs,
                                   bool printBlockTerminators, bool printEmptyBlock) {
  ruda::raw_ostream &os = getStream();
  os << '{';
  bool first = true;
  for (Block &block : region) {
    // Blocks after the first need a label to mark where they begin. The entry block gets one only
    // to show its arguments, or when it is empty and the caller asks for that.
    bool label = !first || (printEntryBlockArgs && block.getNumArguments() != 0) ||
                 (printEmptyBlock && block.empty());
    // Without a label an empty entry block would read back as no block.
    printBlock(block, label, printBlockTerminators);
    first = false;
  }
  // printBlock() has put the indentation back by now, so the closing brace lines up with the
  // operation that owns the region.
  printNewline();
  os << '}';
}

// The label stands at the current indentation and the operations two columns deeper. Arguments are
// written as part of the label, so without a label they do not appear.
void OperationPrinter::printBlock(Block &block, bool printLabel, bool printTerminator) {
  ruda::raw_ostream &os = getStream();
  if (printLabel) {
    printNewline();
    printBlockName(&block, os);
    if (block.getNumArguments() != 0) {
      os << '(';
      bool first = true;
      for (BlockArgument arg : block.getArguments()) {
        if (!first)
          os << ", ";
        first = false;
        printRegionArgument(arg);
      }
      os << ')';
    }
    os << ':';
  }
  increaseIndent();
  for (Operation &op : block) {
    // Only the last operation can be left out, and only if it is registered as a terminator. An
    // unregistered operation at the end is still printed, as nothing marks it as one that could be
    // implied.
    if (!printTerminator && &op == &block.back() && op.isRegistered() &&
        op.hasTrait<OpTrait::IsTerminator>())
      break;
    printNewline();
    printOperation(&op);
  }
  decreaseIndent();
}

void OperationPrinter::printOptionalAttrDict(ArrayRef<NamedAttribute> attrs,
                                             ArrayRef<StringRef> elidedAttrs) {
  // Looks for one attribute that is not elided before writing the space; if all are elided, no
  // stray blank is left in the output.
  for (const NamedAttribute &named : attrs) {
    StringRef name = named.getName().getValue();
    if (std::find(elidedAttrs.begin(), elidedAttrs.end(), name) == elidedAttrs.end()) {
      getStream() << ' ';
      printer.printAttrDict(attrs, elidedAttrs);
      return;
    }
  }
}

void OperationPrinter::printOptionalAttrDictWithKeyword(ArrayRef<NamedAttribute> attrs,
                                                        ArrayRef<StringRef> elidedAttrs) {
  // The same search guards the keyword, which must not appear without a dictionary after it.
  for (const NamedAttribute &named : attrs) {
    StringRef name = named.getName().getValue();
    if (std::find(elidedAttrs.begin(), elidedAttrs.end(), name) == elidedAttrs.end()) {
      getStream() << " attributes ";
      printer.printAttrDict(attrs, elidedAttrs);
      return;
    }
  }
}

void OperationPrinter::printRegionArgument(BlockArgument arg, ArrayRef<NamedAttribute> argAttrs,
                                           bool omitType) {
  // Gives `%arg0: i32 {a = 1}`, or `%arg0` alone with the type omitted and no attributes.
  printOperand(arg);
  if (!omitType) {
    getStream() << ": ";
    printType(arg.getType());
  }
  if (!argAttrs.empty()) {
    getStream() << ' ';
    printer.printAttrDict(argAttrs);
  }
}

void OperationPrinter::printSuccessor(Block *successor) {
  printBlockName(successor, getStream());
}

/// The operation whose scope names `op`'s operands: the closest isolated
/// ancestor, else the outermost one.
Operation *findNamingScope(Operation *op) {
  // Starts at the parent, so whether `op` itself is isolated plays no part: its operands and
  // results are named outside it. Returns null for an operation without a parent.
  Operation *scope = nullptr;
  for (Operation *parent = op->getParentOp(); parent; parent = parent->getParentOp()) {
    scope = parent;
    if (isIsolated(parent))
      break;
  }
  return scope;
}

/// Numbers the scope that names `op`'s results (or, with `regionsOfOp`,
/// the values of its regions).
void numberContaining(OperationPrinter &printer, Operation *op, bool regionsOfOp) {
  // The values inside an isolated operation are named in its own scope, which a search through its
  // ancestors would not number. In an operation that is not isolated, they share the scope of its
  // results, so the search below serves both cases.
  if (regionsOfOp && isIsolated(op)) {
    printer.numberScope(op);
    return;
  }
  Operation *scope = findNamingScope(op);
  // Without a parent, `op` is the outermost operation. An isolated scope has only its regions
  // numbered, while an outermost operation that is not isolated has its own results numbered as
  // well. This matches what printing the whole would do, so a nested operation shows the same
  // names when printed alone.
  if (!scope)
    printer.numberTopLevel(op);
  else if (isIsolated(scope))
    printer.numberScope(scope);
  else
    printer.numberTopLevel(scope);
}

}  // namespace

//===----------------------------------------------------------------------===//
// Entry points
//===----------------------------------------------------------------------===//

void Operation::print(ruda::raw_ostream &os, const OpPrintingFlags &flags) {
  OperationPrinter printer(os, flags);
  // Must come before printOperation(), which only looks the names up.
  numberContaining(printer, this, /*regionsOfOp=*/false);
  printer.printOperation(this);
  // Only an operation outside any block ends its line and adds the resources; a nested one is left
  // open, so callers can put it inside a line. The section comes last because printing the body
  // collects its entries.
  if (!getBlock()) {
    os << '\n';
    printer.printResourcesSection();
  }
}

void Operation::dump() {
  std::string text;
  ruda::raw_string_ostream os(text);
  print(os);
  // print() ends the line for an operation outside a block but not for a nested one, so the line
  // break is added only where it is lacking.
  if (text.empty() || text.back() != '\n')
    text += '\n';
  ruda::errs() << text;
}

ruda::raw_ostream &kova::operator<<(ruda::raw_ostream &os, Operation &op) {
  op.print(os);
  return os;
}

void Value::printAsOperand(ruda::raw_ostream &os) const {
  OpPrintingFlags flags;
  // Numbers a whole scope to print a single name, so the cost grows with the size of that scope on
  // every call.
  OperationPrinter printer(os, flags);
  // The if_present casts let a null value pass both tests and reach printOperand(), which writes
  // the null marker.
  if (auto result = ruda::dyn_cast_if_present<OpResult>(*this)) {
    numberContaining(printer, result.getOwner(), /*regionsOfOp=*/false);
  } else if (auto arg = ruda::dyn_cast_if_present<BlockArgument>(*this)) {
    // An argument may sit in a block that is in no operation, or have no block at all. Neither
    // case has a scope to number.
    Operation *parent = arg.getOwner() ? arg.getOwner()->getParentOp() : nullptr;
    if (!parent) {
      os << "<<UNKNOWN SSA VALUE>>";
      return;
    }
    numberContaining(printer, parent, /*regionsOfOp=*/true);
  }
  printer.printOperand(*this, os);
}

void Value::print(ruda::raw_ostream &os) const {
  if (!*this) {
    os << "<<NULL VALUE>>";
    return;
  }
  // A result prints as its whole defining operation. A block argument has none, so its type and
  // index are described in words.
  if (auto result = ruda::dyn_cast<OpResult>(*this)) {
    result.getOwner()->print(os);
    return;
  }
  auto arg = ruda::cast<BlockArgument>(*this);
  os << "<block argument> of type '" << arg.getType() << "' at index: " << arg.getArgNumber();
}

void Value::dump() const {
  std::string text;
  ruda::raw_string_ostream os(text);
  print(os);
  ruda::errs() << text << '\n';
}

ruda::raw_ostream &kova::operator<<(ruda::raw_ostream &os, Value value) {
  value.print(os);
  return os;
}

void Block::print(ruda::raw_ostream &os) {
  // Labels and value names depend on the enclosing operation, so a block without one can only be
  // reported as unlinked.
  Operation *parent = getParentOp();
  if (!parent) {
    os << "<<UNLINKED BLOCK>>\n";
    return;
  }
  OpPrintingFlags flags;
  OperationPrinter printer(os, flags);
  numberContaining(printer, parent, /*regionsOfOp=*/true);
  printer.printBlockForDebugging(*this);
  os << '\n';
}

void Block::dump() {
  std::string text;
  ruda::raw_string_ostream os(text);
  print(os);
  // No line break is added, since Block::print() ends with one in both of its cases.
  ruda::errs() << text;
}

void Block::printAsOperand(ruda::raw_ostream &os) {
  Operation *parent = getParentOp();
  if (!parent) {
    os << "<<UNLINKED BLOCK>>";
    return;
  }
  OpPrintingFlags flags;
  OperationPrinter printer(os, flags);
  // Labels count from the start of the region, so the regions of the parent have to be numbered
  // even to print this one label.
  numberContaining(printer, parent, /*regionsOfOp=*/true);
  printer.printBlockName(this, os);
}
