// Parsing of operations, regions, blocks and SSA names (see
// OperationParser.h), and the OpAsmParser handed to custom-form hooks.
#include "OperationParser.h"

#include "kova/IR/Block.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/OpDefinition.h"
#include "kova/IR/Region.h"

#include <algorithm>

using namespace kova;
using namespace kova::detail;

namespace {
// Leaves the nesting level on whichever return parseRegion takes. Construct it after enterNesting
// has succeeded, so that a refused entry is not matched by an exit.
struct NestingExit {
  Parser &parser;
  ~NestingExit() { parser.exitNesting(); }
};

// Spells a use as the source does, for diagnostics: result 0 prints as `%x`, result 2 as `%x#2`.
std::string describeUse(StringRef name, unsigned number) {
  std::string text = "%";
  text.append(name.data(), name.size());
  if (number != 0) {
    text += '#';
    text += std::to_string(number);
  }
  return text;
}
}  // namespace

// Opens the outermost scope, whose index and floor are both 0. parseTopLevelOperations closes it
// with its final popScope.
OperationParser::OperationParser(ParserState &state)
    : Parser(state), placeholderName("builtin.unrealized_conversion_cast", state.context) {
  pushScope(false);
}

// Frees what parsing left unresolved. Slots in both lists become null once a placeholder is
// replaced or a block gets its label, because ownership has then moved on or the operation is
// already gone.
OperationParser::~OperationParser() {
  for (Operation *op : placeholders) {
    if (!op)
      continue;
    // Operations that were parsed may still use this result as an operand, so the uses have to go
    // before the operation does.
    op->dropAllUses();
    op->destroy();
  }
  for (Block *block : referencedBlocks)
    delete block;
}

// Failure paths call this on regions already collected, so that operations inside them let go of
// operands and successor blocks before the regions are destroyed.
void OperationParser::dropReferences(Region &region) {
  region.dropAllReferences();
}

//===----------------------------------------------------------------------===//
// Scopes and names
//===----------------------------------------------------------------------===//

void OperationParser::pushScope(bool isolated) {
  // The floor is the index of the innermost isolated scope, and a binding whose scope lies below
  // it is hidden. For example, with scope 0 at top level, an isolated region as scope 1 gets floor
  // 1, and a plain region nested in it, scope 2, inherits floor 1. A name bound in scope 0 is then
  // hidden in both.
  unsigned floor = scopes.empty() ? 0 : scopes.back().floor;
  scopes.emplace_back();
  scopes.back().floor = isolated ? unsigned(scopes.size() - 1) : floor;
}

// Binds the name in the current scope and makes it the one that lookups find. `shadowed` is the
// index of the binding it hides, or -1 for none. Links are kept as indices because growing
// `bindings` may move its elements, so a Binding reference or pointer taken earlier must not be
// used after this call.
OperationParser::Binding &OperationParser::newBinding(StringRef name, int shadowed) {
  bindings.emplace_back();
  Binding &binding = bindings.back();
  binding.scope = unsigned(scopes.size() - 1);
  binding.shadowed = shadowed;
  bindingOfName[name] = unsigned(bindings.size() - 1);
  scopes.back().names.push_back(name);
  return binding;
}

// Closes the current scope in a fixed order: hand unresolved names to the outer bindings they
// hide, find the earliest name or block still undefined, unbind the names, pop, and only then
// report. At most one of the two undefined errors is emitted.
ParseResult OperationParser::popScope() {
  Scope &scope = scopes.back();
  // In an isolated region, a name that no definition of the region bound
  // means the outer value after all (the verifier will say it may not be
  // used here). Whatever fails, the scope is still unbound and popped.
  ParseResult fellBack = success();
  for (StringRef name : scope.names) {
    // Inner scopes have been popped by now, so the map leads to this scope's own binding and not
    // to one that hides it.
    unsigned index = bindingOfName[name];
    Binding &binding = bindings[index];
    // A defined name needs no help, and one that hides nothing has no outer value to fall back to.
    // The latter keeps its forward references and is reported below.
    if (binding.defLoc || binding.shadowed < 0 || binding.forwardRefs.empty())
      continue;
    if (failed(fallBackToShadowed(name, index))) {
      fellBack = failure();
      break;
    }
  }
  // The first unresolved reference in the text is the one reported.
  const char *firstBad = nullptr;
  std::string badName;
  for (StringRef name : scope.names) {
    Binding &binding = bindings[bindingOfName[name]];
    if (binding.defLoc)
      continue;
    // References that fell back are gone from this list. If the outer name was itself undefined,
    // they now wait in its binding and are judged when that scope closes.
    for (const ForwardRef &ref : binding.forwardRefs) {
      // Source pointers compare in text order, so the smallest one is the earliest use, whatever
      // order the names were bound in.
      if (!firstBad || ref.loc < firstBad) {
        firstBad = ref.loc;
        badName = describeUse(name, ref.number);
      }
    }
  }
  const char *firstBadBlock = nullptr;
  std::string badBlock;
  for (auto &entry : scope.blocks) {
    const BlockInfo &info = entry.second;
    // A block counts as undefined if a successor named it but no label in this scope did. The
    // earliest first use wins, independent of the map's iteration order.
    if (!info.defined && (!firstBadBlock || info.firstUseLoc < firstBadBlock)) {
      firstBadBlock = info.firstUseLoc;
      badBlock = std::string(entry.first);
    }
  }
  // Unbind in reverse so shadowed bindings come back in order.
  for (auto it = scope.names.rbegin(); it != scope.names.rend(); ++it) {
    auto found = bindingOfName.find(*it);
    // With a hidden binding at index 3, the name maps to 3 again. With -1 the name leaves the map,
    // so a sibling region can define it afresh.
    int shadowed = bindings[found->second].shadowed;
    if (shadowed >= 0)
      found->second = unsigned(shadowed);
    else
      bindingOfName.erase(found);
  }
  // Popping before any return keeps pushScope and popScope balanced on failure too. The locations
  // and names needed for the messages were copied out above.
  scopes.pop_back();
  // fallBackToShadowed has already emitted its own error, so the undefined names and blocks are
  // not reported on top of it.
  if (failed(fellBack))
    return failure();
  if (firstBad && (!firstBadBlock || firstBad < firstBadBlock))
    return emitError(firstBad, "use of undeclared SSA value '") << badName << "'";
  if (firstBadBlock)
    return emitError(firstBadBlock, "reference to an undefined block '") << badBlock << "'";
  return success();
}

// Reads a name and an optional result number without looking the name up. resolveSSAUse does that
// later, once the type is known.
ParseResult OperationParser::parseSSAUse(UnresolvedOperand &result, bool allowResultNumber) {
  const Token &tok = getToken();
  if (tok.isNot(Token::percent_identifier))
    return emitExpected("SSA value");
  result.location = SMLoc::getFromPointer(tok.getLoc());
  result.name = tok.getNameWithoutSigil();
  result.number = 0;
  // Taken before the token is consumed, as it is needed to tell `%x#2` from `%x #2`. In the second
  // form the hash token is left for the caller.
  const char *end = tok.getEndLoc();
  consumeToken();
  // `%x#2`: the result number follows without space.
  const Token &next = getToken();
  if (allowResultNumber && next.is(Token::hash_identifier) && next.getLoc() == end) {
    StringRef digits = next.getNameWithoutSigil();
    uint64_t number = 0;
    for (char c : digits) {
      // The limit is tested before multiplying. The largest value let through is 268435455, which
      // becomes at most 2684354559 with one more digit, and that still fits in 32 bits for the
      // cast below.
      if (c < '0' || c > '9' || number > 0xFFFFFFF)
        return emitError(next.getLoc(), "invalid result number '") << next.getSpelling() << "'";
      number = number * 10 + unsigned(c - '0');
    }
    result.number = unsigned(number);
    consumeToken();
  }
  return success();
}

// Turns a parsed use into a Value of the given type. A name not yet defined yields the result of a
// placeholder operation, which replaceForwardRefs later swaps for the real value. A null Value
// means that an error has been emitted.
Value OperationParser::resolveSSAUse(const UnresolvedOperand &use, Type type) {
  const char *loc = use.location.getPointer();
  auto typeMismatch = [&](Type prior) {
    emitError(loc, "use of value '")
        << describeUse(use.name, use.number) << "' expects different type than prior uses: '"
        << type << "' vs '" << prior << "'";
    return Value();
  };
  // Three outcomes matter here: no binding, a binding with defLoc set (defined), and a binding
  // without it, which so far holds forward references only.
  auto found = bindingOfName.find(use.name);
  Binding *binding = found == bindingOfName.end() ? nullptr : &bindings[found->second];
  if (binding && binding->scope < scopes.back().floor) {
    // A name from outside an isolated region: a definition in the region
    // may still come, so wait for the region's end.
    binding = &newBinding(use.name, int(found->second));
  }
  if (binding && binding->defLoc) {
    // Numbers count from 0, so `%x#2` is rejected for a value with two results.
    if (use.number >= binding->values.size()) {
      emitError(loc, "reference to invalid result number: '")
          << describeUse(use.name, use.number) << "' (the value has "
          << uint64_t(binding->values.size()) << " results)";
      return Value();
    }
    Value value = binding->values[use.number];
    if (value.getType() != type)
      return typeMismatch(value.getType());
    return value;
  }
  if (!binding)
    binding = &newBinding(use.name, -1);
  // Recovers the index from the pointer, which works because no binding is added between choosing
  // `binding` and this line.
  unsigned bindingIndex = unsigned(binding - bindings.data());
  // Each pair of binding and result number has one placeholder. A second early use of `%x#1`
  // shares the first one's, and so must agree with its type.
  auto known = forwardRefIndex.find({bindingIndex, use.number});
  if (known != forwardRefIndex.end()) {
    Value value = binding->forwardRefs[known->second].placeholder->getResult(0);
    if (value.getType() != type)
      return typeMismatch(value.getType());
    return value;
  }
  // The placeholder has one result of the expected type and is put into no block. `placeholders`
  // owns it until it is replaced.
  Operation *placeholder = Operation::create(getLocation(loc), placeholderName, TypeRange(type),
                                             ValueRange(), DictionaryAttr());
  // Both sizes are read before the matching push_back, so they are the slots the new entries will
  // occupy.
  forwardRefIndex[{bindingIndex, use.number}] = unsigned(binding->forwardRefs.size());
  binding->forwardRefs.push_back({use.number, placeholder, loc, placeholders.size()});
  placeholders.push_back(placeholder);
  return placeholder->getResult(0);
}

// Binds a name to the results or block argument it defines and settles earlier uses of it. Four
// cases are told apart: a new name, one that may be hidden, a redefinition, and a name already
// used in this scope but not yet defined.
ParseResult OperationParser::defineValues(StringRef name, const char *loc, ValueRange values) {
  unsigned currentScope = unsigned(scopes.size() - 1);
  auto found = bindingOfName.find(name);
  if (found == bindingOfName.end()) {
    Binding &binding = newBinding(name, -1);
    binding.values.assign(values.begin(), values.end());
    binding.defLoc = loc;
    return success();
  }
  unsigned index = found->second;
  Binding *binding = &bindings[index];
  // Names from outside an isolated region, and forward references of an
  // enclosing region (which a definition in a nested region cannot
  // satisfy), are hidden by the new definition.
  if (binding->scope < scopes.back().floor ||
      (!binding->defLoc && binding->scope != currentScope)) {
    // `binding` may dangle after this call and is not touched again. The hidden binding keeps its
    // own forward references, which wait for a definition in their own scope.
    Binding &shadow = newBinding(name, int(index));
    shadow.values.assign(values.begin(), values.end());
    shadow.defLoc = loc;
    return success();
  }
  // This also catches a name defined in an enclosing region that is not isolated: such a name is
  // visible here, so defining it again is an error and not shadowing.
  if (binding->defLoc) {
    InFlightDiagnostic diag = emitError(loc, "redefinition of SSA value '%");
    diag << name << "'";
    if (diag.getUnderlyingDiagnostic())
      diag.attachNote(getLocation(binding->defLoc)) << "previously defined here";
    return diag;
  }
  // Resolve the forward references.
  for (const ForwardRef &ref : binding->forwardRefs) {
    // All references are checked before any is replaced, since replaceForwardRefs indexes `values`
    // unchecked. An earlier use of `%r#2` fails here when `%r:2` defines just results 0 and 1.
    if (ref.number >= values.size())
      return emitError(ref.loc, "reference to invalid result number: '")
             << describeUse(name, ref.number) << "' (the value has " << uint64_t(values.size())
             << " results)";
    Value placeholderValue = ref.placeholder->getResult(0);
    Value value = values[ref.number];
    if (value.getType() != placeholderValue.getType()) {
      InFlightDiagnostic diag = emitError(loc, "definition of SSA value '");
      diag << describeUse(name, ref.number) << "' has type '" << value.getType() << "'";
      if (diag.getUnderlyingDiagnostic())
        diag.attachNote(getLocation(ref.loc))
            << "previously used here with type '" << placeholderValue.getType() << "'";
      return diag;
    }
  }
  // Once the placeholders are replaced, setting defLoc marks the name as defined, and later uses
  // take the values directly.
  replaceForwardRefs(index, values);
  binding->values.assign(values.begin(), values.end());
  binding->defLoc = loc;
  return success();
}

// Points users of each placeholder at the real value and destroys the placeholder. Callers must
// have checked that each result number is in range and that the types match.
void OperationParser::replaceForwardRefs(unsigned index, ValueRange values) {
  Binding &binding = bindings[index];
  for (const ForwardRef &ref : binding.forwardRefs) {
    // The index entry must go with the reference, or a later lookup would lead into the cleared
    // list.
    forwardRefIndex.erase({index, ref.number});
    ref.placeholder->getResult(0).replaceAllUsesWith(values[ref.number]);
    // Clearing the slot keeps the destructor from destroying the placeholder a second time.
    placeholders[ref.placeholderIndex] = nullptr;
    ref.placeholder->destroy();
  }
  binding.forwardRefs.clear();
}

// Resolves the uses held by a binding through the outer binding it hides. The caller guarantees
// that `shadowed` is not -1. No binding is added here, so both references stay valid throughout.
ParseResult OperationParser::fallBackToShadowed(StringRef name, unsigned index) {
  Binding &binding = bindings[index];
  unsigned outerIndex = unsigned(binding.shadowed);
  Binding &outer = bindings[outerIndex];
  if (outer.defLoc) {
    // A full checking pass comes first, as in defineValues, because the replacement itself tests
    // nothing.
    for (const ForwardRef &ref : binding.forwardRefs) {
      if (ref.number >= outer.values.size())
        return emitError(ref.loc, "reference to invalid result number: '")
               << describeUse(name, ref.number) << "' (the value has "
               << uint64_t(outer.values.size()) << " results)";
      Type type = ref.placeholder->getResult(0).getType();
      Type prior = outer.values[ref.number].getType();
      if (type != prior)
        return emitError(ref.loc, "use of value '")
               << describeUse(name, ref.number) << "' expects different type than prior uses: '"
               << type << "' vs '" << prior << "'";
    }
    ruda::SmallVector<Value, 4> values(outer.values.begin(), outer.values.end());
    replaceForwardRefs(index, values);
    return success();
  }
  // The outer name is itself still a forward reference: its definition
  // will resolve these uses too.
  for (const ForwardRef &ref : binding.forwardRefs) {
    // The reference changes owner, so its key under the inner index is dropped before it is merged
    // into or moved to the outer binding.
    forwardRefIndex.erase({index, ref.number});
    auto known = forwardRefIndex.find({outerIndex, ref.number});
    // The outer name was already used with this result number. One placeholder per pair must
    // remain, so the inner one's users move to the existing one and the inner one is destroyed.
    if (known != forwardRefIndex.end()) {
      Operation *existing = outer.forwardRefs[known->second].placeholder;
      if (existing->getResult(0).getType() != ref.placeholder->getResult(0).getType())
        return emitError(ref.loc, "use of value '")
               << describeUse(name, ref.number) << "' expects different type than prior uses: '"
               << ref.placeholder->getResult(0).getType() << "' vs '"
               << existing->getResult(0).getType() << "'";
      ref.placeholder->getResult(0).replaceAllUsesWith(existing->getResult(0));
      placeholders[ref.placeholderIndex] = nullptr;
      ref.placeholder->destroy();
      continue;
    }
    // With no outer use of this number, the placeholder moves over unchanged and keeps its
    // location. If the name is never defined, the error can still point at the use inside the
    // region.
    forwardRefIndex[{outerIndex, ref.number}] = unsigned(outer.forwardRefs.size());
    outer.forwardRefs.push_back(ref);
  }
  binding.forwardRefs.clear();
  return success();
}

//===----------------------------------------------------------------------===//
// Blocks
//===----------------------------------------------------------------------===//

Block *OperationParser::getBlockNamed(StringRef name, const char *loc) {
  // Only the current scope is searched, so a successor cannot name a block of an enclosing region.
  // The same label there would stand for a different block.
  auto &blocks = scopes.back().blocks;
  auto found = blocks.find(name);
  if (found != blocks.end())
    return found->second.block;
  Block *block = new Block();
  // The block exists before its label has been seen, which is what allows forward branches. Until
  // defineBlock claims it, `referencedBlocks` owns it and the destructor would free it.
  blocks[name] = BlockInfo{block, loc, false, referencedBlocks.size()};
  referencedBlocks.push_back(block);
  return block;
}

// Returns the block for a label, reusing the one that earlier successors already point to. The
// caller then owns it and must put it into a region. Null means that the label was defined before
// and an error has been emitted.
Block *OperationParser::defineBlock(StringRef name, const char *loc) {
  auto &blocks = scopes.back().blocks;
  auto found = blocks.find(name);
  if (found == blocks.end()) {
    Block *block = new Block();
    // The reference index 0 is a filler: it is read only for blocks not yet defined, and this one
    // is marked defined at once.
    blocks[name] = BlockInfo{block, loc, true, 0};
    return block;
  }
  if (found->second.defined) {
    emitError(loc, "redefinition of block '") << name << "'";
    return nullptr;
  }
  found->second.defined = true;
  // Gives up ownership, so that the region and the destructor do not both free the block.
  referencedBlocks[found->second.referenceIndex] = nullptr;
  return found->second.block;
}

ParseResult OperationParser::parseSuccessor(Block *&dest) {
  const Token &tok = getToken();
  if (tok.isNot(Token::caret_identifier))
    return emitExpected("block name");
  dest = getBlockNamed(tok.getSpelling(), tok.getLoc());
  consumeToken();
  return success();
}

// Reads `%name`, then a type if asked for, then optional attributes and location. With allowType
// the colon and type are mandatory, while allowed attributes may still be absent. An argument is a
// single value, so no result number is accepted.
ParseResult OperationParser::parseArgument(Argument &result, bool allowType, bool allowAttrs) {
  if (failed(parseSSAUse(result.ssaName, /*allowResultNumber=*/false)))
    return failure();
  if (allowType) {
    if (failed(parseToken(Token::colon, "after argument name")))
      return failure();
    result.type = parseType();
    if (!result.type)
      return failure();
  }
  if (allowAttrs && getToken().is(Token::l_brace)) {
    NamedAttrList attrs;
    if (failed(parseAttributeDict(attrs)))
      return failure();
    result.attrs = attrs.getDictionary(getContext());
  }
  return parseOptionalTrailingLocation(result.sourceLoc);
}

// Parses `{ ... }` into the region within a scope of its own. `entryArgs` become the arguments of
// an unlabelled entry block. When `isolated` is set, outer names are hidden until the region ends,
// and popScope lets uses left undefined fall back to them.
ParseResult OperationParser::parseRegion(Region &region, ArrayRef<Argument> entryArgs,
                                         bool isolated) {
  const char *openLoc = getToken().getLoc();
  if (getToken().isNot(Token::l_brace))
    return emitExpected("'{' to begin a region");
  if (failed(enterNesting(openLoc)))
    return failure();
  NestingExit exit{*this};
  consumeToken();
  pushScope(isolated);

  // A lambda, so that its early returns still reach the popScope that matches the pushScope above.
  auto parseBlocks = [&]() -> ParseResult {
    if (!entryArgs.empty() && getToken().is(Token::caret_identifier))
      return emitError("a block label is not allowed in a region with named arguments");
    // The entry block: unlabelled, or given arguments by the operation.
    if (getToken().isNot(Token::caret_identifier) &&
        (getToken().isNot(Token::r_brace) || !entryArgs.empty())) {
      // `{}` without named arguments creates no block, whereas with arguments it creates an entry
      // block that holds them and no operations. The block joins the region before anything can
      // fail, so the region owns it.
      Block *entry = new Block();
      region.push_back(entry);
      for (const Argument &arg : entryArgs) {
        Location loc = arg.sourceLoc ? *arg.sourceLoc
                                     : Location(getLocation(arg.ssaName.location.getPointer()));
        BlockArgument value = entry->addArgument(arg.type, loc);
        if (failed(defineValues(arg.ssaName.name, arg.ssaName.location.getPointer(), value)))
          return failure();
      }
      if (failed(parseBlockBody(entry)))
        return failure();
    }
    while (getToken().is(Token::caret_identifier)) {
      // Copied, because the label's name and location are used while the parser moves on.
      const Token label = getToken();
      Block *block = defineBlock(label.getSpelling(), label.getLoc());
      if (!block)
        return failure();
      // Added right after defineBlock hands it over. Blocks thus stand in the order of their
      // labels, not of their first use.
      region.push_back(block);
      consumeToken();
      // Both parentheses are consumed for `^bb0()`, which skips the loop and is the same as giving
      // no argument list.
      if (consumeIf(Token::l_paren) && !consumeIf(Token::r_paren)) {
        do {
          Argument arg;
          if (failed(parseArgument(arg, /*allowType=*/true, /*allowAttrs=*/false)))
            return failure();
          Location loc = arg.sourceLoc ? *arg.sourceLoc
                                       : Location(getLocation(arg.ssaName.location.getPointer()));
          BlockArgument value = block->addArgument(arg.type, loc);
          if (failed(defineValues(arg.ssaName.name, arg.ssaName.location.getPointer(), value)))
            return failure();
        } while (consumeIf(Token::comma));
        if (failed(parseToken(Token::r_paren, "after block arguments")))
          return failure();
      }
      if (failed(parseToken(Token::colon, "after block label")))
        return failure();
      if (failed(parseBlockBody(block)))
        return failure();
    }
    return parseToken(Token::r_brace, "to end the region");
  };
  ParseResult parsed = parseBlocks();
  // Runs even if parsing failed, so the scope stack is restored for the enclosing region. The
  // region succeeds only if both steps did.
  ParseResult checked = popScope();
  return ParseResult(succeeded(parsed) && succeeded(checked) ? success() : failure());
}

// Parses operations up to the next label or the closing brace, which are left for parseRegion. End
// of input also stops the loop, and parseRegion then reports the missing brace.
ParseResult OperationParser::parseBlockBody(Block *block) {
  while (!getToken().isAny(Token::caret_identifier, Token::r_brace, Token::eof, Token::error))
    if (failed(parseOperation(block)))
      return failure();
  if (getToken().is(Token::error))
    return failure();
  return success();
}

// Stops at the end of input or at the `resources` keyword, which is left for the caller. The
// popScope closes the constructor's scope and reports names and blocks that were never defined, so
// a parser can run this just once.
ParseResult OperationParser::parseTopLevelOperations(Block *block) {
  while (getToken().isNot(Token::eof) && !getToken().isKeyword("resources"))
    if (failed(parseOperation(block)))
      return failure();
  return popScope();
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

ParseResult OperationParser::parseOperation(Block *block) {
  // Copied, as its location is needed after the following tokens have been consumed.
  const Token start = getToken();
  struct ResultGroup {
    StringRef name;
    const char *loc;
    uint64_t count;
  };
  ruda::SmallVector<ResultGroup, 1> groups;
  uint64_t numResults = 0;
  // `%a:2, %b = ...` gives the groups (a, 2) and (b, 1) and a total of 3 results.
  if (start.is(Token::percent_identifier)) {
    do {
      const Token &tok = getToken();
      if (tok.isNot(Token::percent_identifier))
        return emitExpected("SSA result name");
      ResultGroup group{tok.getNameWithoutSigil(), tok.getLoc(), 1};
      consumeToken();
      if (consumeIf(Token::colon)) {
        const Token &countTok = getToken();
        std::optional<uint64_t> count =
            countTok.is(Token::integer) ? countTok.getUInt64IntegerValue() : std::nullopt;
        if (!count || *count == 0 || *count > 0x7FFFFFFF)
          return emitExpected("positive result count after ':'");
        group.count = *count;
        consumeToken();
      }
      numResults += group.count;
      groups.push_back(group);
    } while (consumeIf(Token::comma));
    if (failed(parseToken(Token::equal, "after SSA result names")))
      return failure();
  }

  Location loc = getLocation(start);
  Operation *op = nullptr;
  if (getToken().is(Token::string))
    op = parseGenericOperation(loc);
  else if (getToken().is(Token::bare_identifier))
    op = parseNamedOperation(loc);
  else
    return emitExpected("operation name");
  if (!op)
    return failure();

  // Results may be left unnamed altogether, but if names are given they must cover them exactly.
  // The operation is in no block yet, so this path has to destroy it.
  if (!groups.empty() && numResults != op->getNumResults()) {
    InFlightDiagnostic diag = emitError(start.getLoc(), "operation defines ");
    diag << op->getNumResults() << " results but was provided " << numResults << " to bind";
    op->dropAllReferences();
    op->destroy();
    return diag;
  }
  // From here on the block owns the operation, so a failing definition below needs no cleanup.
  // Names are bound after the operands were resolved, so an operand naming the operation's own
  // result starts as a forward reference and is settled here.
  block->push_back(op);
  unsigned next = 0;
  for (const ResultGroup &group : groups) {
    ResultRange results = op->getResults();
    ruda::SmallVector<Value, 4> slice;
    // For `%a:2, %b`, a takes results 0 and 1, `next` becomes 2, and b takes result 2. The count
    // check above keeps the index in range.
    for (uint64_t i = 0; i < group.count; ++i)
      slice.push_back(results[next + i]);
    next += unsigned(group.count);
    if (failed(defineValues(group.name, group.loc, slice)))
      return failure();
  }
  return success();
}

// Accepts a name if it is registered, if the context allows unregistered dialects, or if its own
// dialect allows unknown operations. Otherwise it emits an error and returns nullopt.
std::optional<OperationName> OperationParser::resolveOperationName(StringRef name,
                                                                   const char *loc) {
  if (name.empty()) {
    emitError(loc, "empty operation name");
    return std::nullopt;
  }
  OperationName opName(name, getContext());
  if (opName.isRegistered() || getContext()->allowsUnregisteredDialects())
    return opName;
  Dialect *dialect = opName.getDialect();
  if (dialect && dialect->allowsUnknownOperations())
    return opName;
  emitError(loc, "unregistered operation '") << name << "'";
  return std::nullopt;
}

// Parses `: (inputs) -> results`, which is required even for an operation with neither. Operand
// types are spelled only here, so this is where the collected uses are resolved, the i-th against
// the i-th input type.
ParseResult OperationParser::parseOperationType(ArrayRef<UnresolvedOperand> uses,
                                                OperationState &state) {
  if (failed(parseToken(Token::colon, "followed by the operation's type")))
    return failure();
  const char *typeLoc = getToken().getLoc();
  Type type = parseType();
  if (!type)
    return failure();
  auto fnType = ruda::dyn_cast<FunctionType>(type);
  if (!fnType)
    return emitError(typeLoc,
                     "expected a function type '(inputs) -> results' for the operation, "
                     "got '")
           << type << "'";
  if (fnType.getNumInputs() != uses.size())
    return emitError(typeLoc, "expected ")
           << uint64_t(uses.size()) << " operand types but had " << fnType.getNumInputs();
  for (size_t i = 0; i < uses.size(); ++i) {
    Value value = resolveSSAUse(uses[i], fnType.getInput(unsigned(i)));
    if (!value)
      return failure();
    state.operands.push_back(value);
  }
  state.addTypes(fnType.getResults());
  return success();
}

// Parses the quoted form in fixed order: name, operands in parentheses, successors in brackets,
// attributes, regions in parentheses, type, location. Returns null after a failure.
Operation *OperationParser::parseGenericOperation(Location loc) {
  const Token nameTok = getToken();
  std::string name = nameTok.getStringValue();
  std::optional<OperationName> opName = resolveOperationName(name, nameTok.getLoc());
  if (!opName)
    return nullptr;
  consumeToken();
  OperationState opState(loc, *opName);
  // Regions already parsed are owned by opState and would be destroyed with it, so their
  // references are dropped first.
  auto fail = [&]() -> Operation * {
    for (auto &region : opState.regions)
      dropReferences(*region);
    return nullptr;
  };

  ruda::SmallVector<UnresolvedOperand, 4> uses;
  if (failed(parseToken(Token::l_paren, "to start the operand list")))
    return fail();
  if (!consumeIf(Token::r_paren)) {
    do {
      UnresolvedOperand use;
      if (failed(parseSSAUse(use)))
        return fail();
      uses.push_back(use);
    } while (consumeIf(Token::comma));
    if (failed(parseToken(Token::r_paren, "to end the operand list")))
      return fail();
  }
  if (consumeIf(Token::l_square)) {
    do {
      Block *dest;
      if (failed(parseSuccessor(dest)))
        return fail();
      opState.addSuccessors(dest);
    } while (consumeIf(Token::comma));
    if (failed(parseToken(Token::r_square, "to end the successor list")))
      return fail();
  }
  // The attributes may stand before or after the regions, but not in both places. After a first
  // dictionary, a second `{` makes the type parser fail for want of a colon.
  bool haveAttrs = false;
  if (getToken().is(Token::l_brace)) {
    if (failed(parseAttributeDict(opState.attributes)))
      return fail();
    haveAttrs = true;
  }
  if (getToken().is(Token::l_paren)) {
    consumeToken();
    bool isolated = opName->hasTrait<OpTrait::IsIsolatedFromAbove>();
    do {
      auto region = std::make_unique<Region>();
      ParseResult parsed = parseRegion(*region, {}, isolated);
      // Added before the result is tested, so that fail() also covers a region that was only
      // partly parsed.
      opState.addRegion(std::move(region));
      if (failed(parsed))
        return fail();
    } while (consumeIf(Token::comma));
    if (failed(parseToken(Token::r_paren, "to end the region list")))
      return fail();
  }
  if (!haveAttrs && getToken().is(Token::l_brace))
    if (failed(parseAttributeDict(opState.attributes)))
      return fail();
  if (failed(parseOperationType(uses, opState)))
    return fail();
  std::optional<Location> trailing;
  if (failed(parseOptionalTrailingLocation(trailing)))
    return fail();
  // An explicit location replaces the one taken from the start of the operation.
  if (trailing)
    opState.location = *trailing;
  return Operation::create(opState);
}

// Parses an unquoted operation, through the custom hook of a registered name if it has one and
// otherwise in the short form.
Operation *OperationParser::parseNamedOperation(Location loc) {
  const Token nameTok = getToken();
  StringRef name = nameTok.getSpelling();
  std::optional<RegisteredOperationName> info = RegisteredOperationName::lookup(name, getContext());
  std::string prefixed;
  // For example, `module` is looked up as written and then as `builtin.module`. A name with a dot
  // already has its prefix and gets no second try.
  if (!info && name.find('.') == StringRef::npos) {
    // Builtin operations may be written without their dialect prefix.
    prefixed = "builtin.";
    prefixed.append(name.data(), name.size());
    info = RegisteredOperationName::lookup(prefixed, getContext());
  }
  if (info && info->getParseAssemblyFn()) {
    consumeToken();
    OperationState opState(loc, *info);
    OpAsmParserImpl hookParser(*this, nameTok.getLoc(), *info);
    ParseResult parsed = info->getParseAssemblyFn()(hookParser, opState);
    std::optional<Location> trailing;
    if (succeeded(parsed))
      parsed = parseOptionalTrailingLocation(trailing);
    if (failed(parsed)) {
      // The hook may have added regions before it failed, and they need the same release as in the
      // generic form.
      for (auto &region : opState.regions)
        dropReferences(*region);
      // A hook can return failure without saying why. This makes sure that a failed parse leaves
      // an error behind, without adding one where an error was already emitted.
      if (!Parser::state.hadError)
        emitError(nameTok.getLoc(), "failed to parse the custom form of '")
            << info->getStringRef() << "'";
      return nullptr;
    }
    if (trailing)
      opState.location = *trailing;
    return Operation::create(opState);
  }

  // The short form: name operands {attributes} : (inputs) -> results
  std::optional<OperationName> opName =
      info ? std::optional<OperationName>(*info) : resolveOperationName(name, nameTok.getLoc());
  if (!opName)
    return nullptr;
  consumeToken();
  // The short form has no successors or regions, so its failure paths can return null without
  // dropping any references.
  OperationState opState(loc, *opName);
  ruda::SmallVector<UnresolvedOperand, 4> uses;
  if (getToken().is(Token::percent_identifier)) {
    do {
      UnresolvedOperand use;
      if (failed(parseSSAUse(use)))
        return nullptr;
      uses.push_back(use);
    } while (consumeIf(Token::comma));
  }
  if (getToken().is(Token::l_brace) && failed(parseAttributeDict(opState.attributes)))
    return nullptr;
  if (failed(parseOperationType(uses, opState)))
    return nullptr;
  std::optional<Location> trailing;
  if (failed(parseOptionalTrailingLocation(trailing)))
    return nullptr;
  if (trailing)
    opState.location = *trailing;
  return Operation::create(opState);
}

//===----------------------------------------------------------------------===//
// OpAsmParserImpl
//===----------------------------------------------------------------------===//

ParseResult OpAsmParserImpl::parseOperand(UnresolvedOperand &result, bool allowResultNumber) {
  // Only reads the operand's name. The hook passes it to resolveOperand once it knows the type,
  // which may come much later in the text.
  return opParser.parseSSAUse(result, allowResultNumber);
}

OptionalParseResult OpAsmParserImpl::parseOptionalOperand(UnresolvedOperand &result,
                                                          bool allowResultNumber) {
  // An empty result means that no operand starts here and nothing was consumed. Once a `%` name is
  // seen, the outcome is a real success or failure.
  if (opParser.getToken().isNot(Token::percent_identifier))
    return std::nullopt;
  return opParser.parseSSAUse(result, allowResultNumber);
}

ParseResult OpAsmParserImpl::parseOperandList(ruda::SmallVectorImpl<UnresolvedOperand> &result,
                                              Delimiter delimiter, bool allowResultNumber,
                                              int requiredOperandCount) {
  const char *startLoc = opParser.getToken().getLoc();
  // The caller's list may already hold entries, so only the growth is counted: one operand before
  // and three after makes two found. A negative requiredOperandCount turns the check off.
  size_t before = result.size();
  auto parseOne = [&]() -> ParseResult {
    UnresolvedOperand operand;
    if (failed(opParser.parseSSAUse(operand, allowResultNumber)))
      return failure();
    result.push_back(operand);
    return success();
  };
  ParseResult parsed = success();
  if (delimiter == Delimiter::None) {
    // An empty list is allowed when no operand starts here.
    if (opParser.getToken().is(Token::percent_identifier))
      parsed = parseCommaSeparatedList(Delimiter::None, parseOne);
  } else {
    parsed = parseCommaSeparatedList(delimiter, parseOne);
  }
  if (failed(parsed))
    return failure();
  if (requiredOperandCount >= 0 && result.size() - before != size_t(requiredOperandCount))
    return opParser.emitError(startLoc, "expected ")
           << requiredOperandCount << " operands but found " << uint64_t(result.size() - before);
  return success();
}

ParseResult OpAsmParserImpl::resolveOperand(const UnresolvedOperand &operand, Type type,
                                            ruda::SmallVectorImpl<Value> &result) {
  // A null value means that resolveSSAUse has emitted the error, and `result` is left as it was.
  Value value = opParser.resolveSSAUse(operand, type);
  if (!value)
    return failure();
  result.push_back(value);
  return success();
}

ParseResult OpAsmParserImpl::parseRegion(Region &region, ArrayRef<Argument> arguments,
                                         bool enableNameShadowing) {
  // Shadowing and isolation are the same mechanism in the parser: either one raises the scope
  // floor, so the region may reuse outer names.
  bool shadowing = enableNameShadowing || opName.hasTrait<OpTrait::IsIsolatedFromAbove>();
  return opParser.parseRegion(region, arguments, shadowing);
}

OptionalParseResult OpAsmParserImpl::parseOptionalRegion(Region &region,
                                                         ArrayRef<Argument> arguments,
                                                         bool enableNameShadowing) {
  // The opening brace alone decides whether a region is present. After it, errors are failures and
  // no longer an absent region.
  if (opParser.getToken().isNot(Token::l_brace))
    return std::nullopt;
  return parseRegion(region, arguments, enableNameShadowing);
}

ParseResult OpAsmParserImpl::parseArgument(Argument &result, bool allowType, bool allowAttrs) {
  return opParser.parseArgument(result, allowType, allowAttrs);
}

OptionalParseResult OpAsmParserImpl::parseOptionalArgument(Argument &result, bool allowType,
                                                           bool allowAttrs) {
  if (opParser.getToken().isNot(Token::percent_identifier))
    return std::nullopt;
  return opParser.parseArgument(result, allowType, allowAttrs);
}

ParseResult OpAsmParserImpl::parseArgumentList(ruda::SmallVectorImpl<Argument> &result,
                                               Delimiter delimiter, bool allowType,
                                               bool allowAttrs) {
  auto parseOne = [&]() -> ParseResult {
    Argument arg;
    if (failed(opParser.parseArgument(arg, allowType, allowAttrs)))
      return failure();
    result.push_back(arg);
    return success();
  };
  // Without delimiters, nothing else marks an empty list, so the lack of a `%` name counts as one.
  // Other delimiters are left to parseCommaSeparatedList.
  if (delimiter == Delimiter::None && opParser.getToken().isNot(Token::percent_identifier))
    return success();
  return parseCommaSeparatedList(delimiter, parseOne);
}

ParseResult OpAsmParserImpl::parseOptionalAttrDictWithKeyword(NamedAttrList &result) {
  // A missing keyword is success with `result` untouched, but once `attributes` has been read the
  // dictionary must follow.
  if (!opParser.getToken().isKeyword("attributes"))
    return success();
  opParser.consumeToken();
  if (opParser.getToken().isNot(Token::l_brace))
    return opParser.emitExpected("'{' after 'attributes'");
  return opParser.parseAttributeDict(result);
}

ParseResult OpAsmParserImpl::parseOptionalLocationSpecifier(std::optional<Location> &result) {
  return opParser.parseOptionalTrailingLocation(result);
}
