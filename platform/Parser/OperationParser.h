// The operation part of the parser: operations in their generic, short and
// custom forms, regions and blocks, and the scoped table of SSA value and
// block names with forward references.
//
// Names are scoped by region: a value defined in a region is visible in it
// and in regions nested in it, until the region ends. A use before the
// definition (a forward reference) gets a placeholder value that the
// definition replaces; a placeholder still unresolved when the region of
// the use ends is "use of undeclared SSA value". Whether a definition
// dominates its uses is left to the verifier.
#ifndef KOVA_PLATFORM_IR_OPERATIONPARSER_H
#define KOVA_PLATFORM_IR_OPERATIONPARSER_H

#include "ParserState.h"

#include "kova/IR/Operation.h"
#include "ruda/DenseMap.h"

#include <vector>

namespace kova::detail {

class OperationParser : public Parser {
public:
  using UnresolvedOperand = OpAsmParser::UnresolvedOperand;
  using Argument = OpAsmParser::Argument;

  explicit OperationParser(ParserState &state);
  /// Destroys what a failed parse left behind (placeholders, blocks that
  /// were referenced but never defined). The IR that uses them must already
  /// have dropped its references.
  ~OperationParser();

  /// Operations into `block` until end of file or the resources section;
  /// checks the names of the top-level scope at the end.
  ParseResult parseTopLevelOperations(Block *block);

  //===--------------------------------------------------------------------===//
  // Operations
  //===--------------------------------------------------------------------===//

  /// One operation (with its result names) appended to `block`.
  ParseResult parseOperation(Block *block);
  Operation *parseGenericOperation(Location loc);
  Operation *parseNamedOperation(Location loc);
  /// `: (inputs) -> results` of a generic or short-form operation;
  /// resolves `uses` against the inputs.
  ParseResult parseOperationType(ArrayRef<UnresolvedOperand> uses, OperationState &state);
  /// The name as an OperationName, checking that it may be used.
  std::optional<OperationName> resolveOperationName(StringRef name, const char *loc);

  //===--------------------------------------------------------------------===//
  // Regions and blocks
  //===--------------------------------------------------------------------===//

  /// `{ blocks }` into `region`; `entryArgs` become the entry block's
  /// arguments. In an `isolated` region (of an operation isolated from
  /// above) names of the region hide outer ones, also for uses written before
  /// the definition; an outer value is taken only when the region does not
  /// define the name.
  ParseResult parseRegion(Region &region, ArrayRef<Argument> entryArgs, bool isolated);
  /// Operations until the next block label or the region's end.
  ParseResult parseBlockBody(Block *block);
  /// The block named `name` in the current region (created when first
  /// referenced).
  Block *getBlockNamed(StringRef name, const char *loc);
  /// `^bb1` as a successor.
  ParseResult parseSuccessor(Block *&dest);

  //===--------------------------------------------------------------------===//
  // Values
  //===--------------------------------------------------------------------===//

  /// `%name` or `%name#N`.
  ParseResult parseSSAUse(UnresolvedOperand &result, bool allowResultNumber = true);
  /// The value a use names, with the type it must have (a placeholder when
  /// not defined yet); null after an error.
  Value resolveSSAUse(const UnresolvedOperand &use, Type type);
  /// Binds `name` to `values` (the results of one operation or one block
  /// argument), resolving forward references.
  ParseResult defineValues(StringRef name, const char *loc, ValueRange values);
  /// `%name: type loc(...)` of a block argument.
  ParseResult parseArgument(Argument &result, bool allowType, bool allowAttrs);

  /// Drops the uses held by the IR in `region` (before destroying it after
  /// an error).
  static void dropReferences(Region &region);

private:
  struct ForwardRef {
    unsigned number;
    Operation *placeholder;
    const char *loc;
    size_t placeholderIndex;
  };
  struct Binding {
    ruda::SmallVector<Value, 1> values;
    ruda::SmallVector<ForwardRef, 1> forwardRefs;
    const char *defLoc = nullptr;  // null while only forward references exist
    unsigned scope = 0;
    int shadowed = -1;  // the binding of the same name this one hides
  };
  struct BlockInfo {
    Block *block;
    const char *firstUseLoc;
    bool defined;
    /// Index in referencedBlocks while the block is only referenced.
    size_t referenceIndex;
  };
  struct Scope {
    std::vector<StringRef> names;
    ruda::DenseMap<StringRef, BlockInfo> blocks;
    /// The outermost scope whose names are visible here: this scope when it
    /// is isolated, else the enclosing scope's floor.
    unsigned floor = 0;
  };

  void pushScope(bool isolated);
  /// Checks forward references of values and blocks, then unbinds the
  /// scope's names.
  ParseResult popScope();
  Block *defineBlock(StringRef name, const char *loc);
  /// A new binding of `name` in the current scope, hiding `shadowed`.
  Binding &newBinding(StringRef name, int shadowed);
  /// Replaces the placeholders of binding `index` by `values`.
  void replaceForwardRefs(unsigned index, ValueRange values);
  /// At the end of an isolated region: resolves the pending uses of binding
  /// `index` with the binding it hides.
  ParseResult fallBackToShadowed(StringRef name, unsigned index);

  std::vector<Binding> bindings;
  ruda::DenseMap<StringRef, unsigned> bindingOfName;
  /// (binding, result number) of each pending forward reference to its
  /// index in the binding's list, so many references stay cheap.
  ruda::DenseMap<std::pair<unsigned, unsigned>, unsigned> forwardRefIndex;
  std::vector<Scope> scopes;
  /// Placeholders not yet replaced, and blocks created by references but
  /// not (yet) defined; resolved entries are null.
  std::vector<Operation *> placeholders;
  std::vector<Block *> referencedBlocks;
  OperationName placeholderName;
};

/// Implements OpAsmParser for the custom-form hook of one operation.
class OpAsmParserImpl : public AsmParserImpl<OpAsmParser> {
public:
  OpAsmParserImpl(OperationParser &parser, const char *nameLoc, OperationName opName)
      : AsmParserImpl<OpAsmParser>(parser, nameLoc), opParser(parser), opName(opName) {}

  ParseResult parseOperand(UnresolvedOperand &result, bool allowResultNumber = true) override;
  OptionalParseResult parseOptionalOperand(UnresolvedOperand &result,
                                           bool allowResultNumber = true) override;
  ParseResult parseOperandList(ruda::SmallVectorImpl<UnresolvedOperand> &result,
                               Delimiter delimiter = Delimiter::None, bool allowResultNumber = true,
                               int requiredOperandCount = -1) override;
  ParseResult resolveOperand(const UnresolvedOperand &operand, Type type,
                             ruda::SmallVectorImpl<Value> &result) override;
  ParseResult parseRegion(Region &region, ArrayRef<Argument> arguments = {},
                          bool enableNameShadowing = false) override;
  OptionalParseResult parseOptionalRegion(Region &region, ArrayRef<Argument> arguments = {},
                                          bool enableNameShadowing = false) override;
  ParseResult parseArgument(Argument &result, bool allowType = false,
                            bool allowAttrs = false) override;
  OptionalParseResult parseOptionalArgument(Argument &result, bool allowType = false,
                                            bool allowAttrs = false) override;
  ParseResult parseArgumentList(ruda::SmallVectorImpl<Argument> &result,
                                Delimiter delimiter = Delimiter::None, bool allowType = false,
                                bool allowAttrs = false) override;
  ParseResult parseOptionalAttrDictWithKeyword(NamedAttrList &result) override;
  ParseResult parseSuccessor(Block *&dest) override { return opParser.parseSuccessor(dest); }
  ParseResult parseOptionalLocationSpecifier(std::optional<Location> &result) override;

private:
  OperationParser &opParser;
  OperationName opName;
};

}  // namespace kova::detail

#endif  // KOVA_PLATFORM_IR_OPERATIONPARSER_H
