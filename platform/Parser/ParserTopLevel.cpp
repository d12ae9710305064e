// The parser's entry points: a file or string into a module (a bare list
// of operations is wrapped in `builtin.module`; a file holding exactly one
// module gives that module), the trailing resources section, and single
// types and attributes.
//
// Resource blobs come after the attributes that name them, so a
// dense_resource attribute is bound to an empty entry of the blob manager
// when it is read, the resources section fills the entries in, and only then
// is each blob's size checked against its attribute's type (the error
// points at the attribute). A key the section does not define stays a
// handle without a blob; a section entry no attribute names is dropped.
#include "OperationParser.h"

#include "kova/IR/BuiltinOps.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"

#include <cstdio>
#include <set>

using namespace kova;
using namespace kova::detail;

namespace {
constexpr uint64_t kMaxResourceAlignment = uint64_t(1) << 16;

ParseResult parseResourcesSection(Parser &p) {
  p.consumeToken();  // resources
  if (failed(p.parseToken(Token::l_brace, "after 'resources'")))
    return failure();
  std::set<std::string, std::less<>> defined;
  while (!p.consumeIf(Token::r_brace)) {
    const Token keyTok = p.getToken();
    std::string key;
    if (keyTok.is(Token::bare_identifier))
      key = std::string(keyTok.getSpelling());
    else if (keyTok.is(Token::string))
      key = keyTok.getStringValue();
    else
      return p.emitExpected("resource key or '}'");
    p.consumeToken();
    if (!defined.insert(key).second)
      return p.emitError(keyTok.getLoc(), "redefinition of resource '") << key << "'";
    if (failed(p.parseToken(Token::equal, "after resource key")) ||
        failed(p.parseKeywordToken("align")) ||
        failed(p.parseToken(Token::l_paren, "after 'align'")))
      return failure();
    const Token alignTok = p.getToken();
    std::optional<uint64_t> align =
        alignTok.is(Token::integer) ? alignTok.getUInt64IntegerValue() : std::nullopt;
    if (!align)
      return p.emitExpected("alignment");
    // Checked before the blob is allocated: its storage is aligned to it.
    if (*align == 0 || (*align & (*align - 1)) != 0 || *align > kMaxResourceAlignment)
      return p.emitError(alignTok.getLoc(),
                         "resource alignment must be a power of two no larger than 2^16, got ")
             << *align;
    p.consumeToken();
    if (failed(p.parseToken(Token::r_paren, "after alignment")))
      return failure();
    const Token dataTok = p.getToken();
    if (dataTok.isNot(Token::string))
      return p.emitExpected("hex string of resource data");
    StringRef body = dataTok.getSpelling().drop_front().drop_back();
    if (!body.starts_with("0x") && !body.starts_with("0X"))
      return p.emitError(dataTok.getLoc() + 1, "hex data must start with '0x'");
    StringRef digits = body.drop_front(2);
    if (digits.size() % 2 != 0)
      return p.emitError(dataTok.getLoc(), "hex data has an odd number of digits");
    AsmResourceBlob blob =
        HeapAsmResourceBlob::allocate(digits.size() / 2, size_t(*align), /*dataIsMutable=*/true);
    size_t bad = decodeHexBytes(digits, reinterpret_cast<uint8_t *>(blob.getMutableData().data()));
    if (bad != StringRef::npos) {
      const char *at = digits.data() + bad;
      return p.emitError(at, "invalid hex digit '") << std::string(1, *at) << "' in hex data";
    }
    p.consumeToken();
    auto it = p.state.resources.find(key);
    if (it != p.state.resources.end())
      it->second.getResource()->setBlob(std::move(blob));
    p.consumeIf(Token::comma);
  }
  return success();
}

/// Each dense_resource blob must hold exactly the data of its type.
ParseResult checkResourceSizes(Parser &p) {
  for (const ParserState::ResourceUse &use : p.state.resourceUses) {
    const AsmResourceBlob *blob = use.attr.getRawHandle().getBlob();
    ShapedType type = use.attr.getType();
    if (!blob || !type.hasStaticShape())
      continue;
    size_t bytes = DenseElementsAttr::getElementStorageBytes(type.getElementType());
    if (bytes == 0)
      continue;  // element types without a fixed storage size are read raw
    int64_t count = type.getNumElements();
    size_t size = blob->getData().size();
    if (count < 0 || size / bytes != uint64_t(count) || size % bytes != 0)
      return p.emitError(use.loc, "resource '")
             << use.key << "' holds " << uint64_t(size) << " bytes but type '" << Type(type)
             << "' needs " << count << " elements of " << uint64_t(bytes) << " bytes";
  }
  return success();
}
}  // namespace

OwningOpRef<ModuleOp> kova::parseSourceString(StringRef text, KovaContext *context,
                                              StringRef fileName, const ParserConfig &config) {
  ParserState state(text, context, fileName, config.lineOffset);
  OwningOpRef<ModuleOp> wrapper;
  {
    OperationParser parser(state);
    parser.consumeToken();
    wrapper = ModuleOp::create(FileLineColLoc::get(state.fileName, 1 + config.lineOffset, 1));
    ParseResult parsed = parser.parseTopLevelOperations(wrapper->getBody());
    if (succeeded(parsed) && parser.getToken().isKeyword("resources"))
      parsed = parseResourcesSection(parser);
    if (succeeded(parsed) && parser.getToken().isNot(Token::eof))
      parsed = parser.emitExpected("end of file after the resources section");
    if (succeeded(parsed))
      parsed = checkResourceSizes(parser);
    if (failed(parsed)) {
      // The IR lets go of placeholders and unresolved blocks before the
      // parser destroys them.
      wrapper->getOperation()->dropAllReferences();
      wrapper.reset();
      return nullptr;
    }
  }

  OwningOpRef<ModuleOp> result = std::move(wrapper);
  Block *body = result->getBody();
  if (!body->empty() && &body->front() == &body->back()) {
    if (auto inner = ruda::dyn_cast<ModuleOp>(&body->front())) {
      inner->remove();
      result = OwningOpRef<ModuleOp>(inner);
    }
  }
  if (config.verifyAfterParse && failed(verify(result.get().getOperation())))
    return nullptr;
  return result;
}

OwningOpRef<ModuleOp> kova::parseSourceFile(StringRef path, KovaContext *context,
                                            const ParserConfig &config) {
  std::string text;
  FILE *file = path == "-" ? stdin : std::fopen(std::string(path).c_str(), "rb");
  if (!file) {
    context->getDiagEngine().emit(UnknownLoc::get(context), DiagnosticSeverity::Error)
        << "cannot open input file '" << path << "'";
    return nullptr;
  }
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    text.append(chunk, n);
  bool readError = std::ferror(file);
  if (file != stdin)
    std::fclose(file);
  if (readError) {
    context->getDiagEngine().emit(UnknownLoc::get(context), DiagnosticSeverity::Error)
        << "cannot read input file '" << path << "'";
    return nullptr;
  }
  return parseSourceString(text, context, path == "-" ? StringRef("<stdin>") : path, config);
}

Type kova::parseType(StringRef text, KovaContext *context) {
  ParserState state(text, context, "<string>", 0);
  Parser parser(state);
  parser.consumeToken();
  Type type = parser.parseType();
  if (type && parser.getToken().isNot(Token::eof)) {
    parser.emitError("unexpected text after the type");
    return Type();
  }
  return type;
}

Attribute kova::parseAttribute(StringRef text, KovaContext *context, Type type) {
  ParserState state(text, context, "<string>", 0);
  Parser parser(state);
  parser.consumeToken();
  Attribute attr = parser.parseAttribute(type);
  if (attr && parser.getToken().isNot(Token::eof)) {
    parser.emitError("unexpected text after the attribute");
    return Attribute();
  }
  return attr;
}
