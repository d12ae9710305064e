// Parsing of tensor constants: `dense<...>` literals (nested lists, a splat
// scalar, the empty `dense<>`, or the raw data as a hex string) and
// `dense_resource<key>` handles.
//
// The element type comes after the literal, so a list literal is first
// collected as tokens with its shape, then checked against the type and
// written straight into the raw buffer. A hex string is decoded byte by
// byte into the buffer without any per-element work. Nothing is allocated
// from a size written in the text: a splat stores one element, and a list
// can only be as long as the text that spells it.
#include "ParserState.h"

#include "kova/IR/BuiltinDialect.h"

#include <cstring>
#include <memory>

using namespace kova;
using namespace kova::detail;

namespace {
/// One element as written: a number or `true`/`false`.
struct ElementLiteral {
  // For `true` and `false` the token and location are filled in as well, so errors found later,
  // once the type is known, can point at any element.
  NumberLiteral number;
  enum Kind : uint8_t { Number, True, False } kind = Number;
};

struct NestingExit {
  // Holds a reference, so the parser must outlive the scope. Create it only after enterNesting has
  // succeeded.
  Parser &parser;
  ~NestingExit() { parser.exitNesting(); }
};

// Renders a shape for diagnostics: 2 by 3 gives `[2, 3]`. A scalar has no dimensions and shows as
// `[]`.
std::string formatShape(ArrayRef<int64_t> shape) {
  std::string out = "[";
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i)
      out += ", ";
    out += std::to_string(shape[i]);
  }
  return out + "]";
}

/// Collects the elements and the shape of a dense list literal.
class DenseLiteralParser {
public:
  explicit DenseLiteralParser(Parser &p) : p(p) {}

  // Appends one scalar to `elements` without judging it against a type, which has not been read
  // yet. It serves both list entries and a lone splat value.
  ParseResult parseElement() {
    const Token &tok = p.getToken();
    ElementLiteral element;
    if (tok.isKeyword("true") || tok.isKeyword("false")) {
      element.kind = tok.isKeyword("true") ? ElementLiteral::True : ElementLiteral::False;
      element.number.tok = tok;
      element.number.loc = tok.getLoc();
      p.consumeToken();
    } else if (tok.isAny(Token::integer, Token::floatliteral, Token::minus)) {
      if (failed(p.parseNumberLiteral(element.number)))
        return failure();
    } else {
      return p.emitExpected("element literal of dense attribute");
    }
    elements.push_back(element);
    return success();
  }

  /// `[ ... ]`, with `dims` receiving its shape.
  ParseResult parseList(ruda::SmallVectorImpl<int64_t> &dims) {
    const char *openLoc = p.getToken().getLoc();
    if (failed(p.enterNesting(openLoc)))
      return failure();
    NestingExit exit{p};
    p.consumeToken(Token::l_square);
    // Counts the direct entries of this list, not the scalars beneath them. `[[1, 2, 3], [4, 5,
    // 6]]` has a count of 2 here and 3 in each inner call.
    int64_t count = 0;
    ruda::SmallVector<int64_t, 4> childDims;
    // A flag is needed because an empty childDims is also the valid shape of a scalar entry and
    // cannot mean "no entry seen yet".
    bool first = true;
    if (!p.consumeIf(Token::r_square)) {
      do {
        const char *elementLoc = p.getToken().getLoc();
        ruda::SmallVector<int64_t, 4> these;
        if (p.getToken().is(Token::l_square)) {
          if (failed(parseList(these)))
            return failure();
        } else if (failed(parseElement())) {
          return failure();
        }
        // The first entry sets the shape and later ones must equal it. A scalar leaves `these`
        // empty, so `[1, [2]]` fails with `[1]` against `[]`, and `[[1, 2], [3]]` fails with `[1]`
        // against `[2]`.
        if (first) {
          childDims.assign(these.begin(), these.end());
          first = false;
        } else if (ArrayRef<int64_t>(these) != ArrayRef<int64_t>(childDims)) {
          return p.emitError(elementLoc, "dense literal element of shape ")
                 << formatShape(these) << " differs from the shape " << formatShape(childDims)
                 << " of the elements before it";
        }
        ++count;
      } while (p.consumeIf(Token::comma));
      if (failed(p.parseToken(Token::r_square, "in dense literal")))
        return failure();
    }
    // Puts this list's length before the inner dimensions, so the outermost comes first: 2
    // followed by the inner `[3]` gives `[2, 3]`. An empty list gives `[0]`. The values are
    // appended, so `dims` should be empty on entry.
    dims.push_back(count);
    dims.append(childDims.begin(), childDims.end());
    return success();
  }

  Parser &p;
  // Scalars of all nesting depths in the order they are written, so the last dimension varies
  // fastest. The shape is kept apart, in the `dims` argument of parseList.
  std::vector<ElementLiteral> elements;
};

/// The bit pattern of `element` in `elementType`; failure after an error.
FailureOr<uint64_t> elementBits(Parser &p, const ElementLiteral &element, Type elementType) {
  bool isBoolKeyword = element.kind != ElementLiteral::Number;
  if (ruda::isa<FloatType>(elementType)) {
    if (isBoolKeyword)
      return p.emitError(element.number.loc, "expected float literal for element type '")
             << elementType << "'";
    FailureOr<ruda::APFloat> value = p.buildFloatValue(element.number, elementType);
    if (failed(value))
      return failure();
    return value->bitcastToAPInt().getZExtValue();
  }
  // The keywords stand for i1 values only; for other integer types the number has to be written
  // out.
  if (isBoolKeyword) {
    if (!elementType.isInteger(1))
      return p.emitError(element.number.loc, "expected integer literal for element type '")
             << elementType << "'";
    return uint64_t(element.kind == ElementLiteral::True);
  }
  FailureOr<ruda::APInt> value = p.buildIntegerValue(element.number, elementType);
  if (failed(value))
    return failure();
  // Zero extension leaves the bits above the element width clear: `-1` as i8 gives 0xFF, not 64
  // one bits.
  return value->getZExtValue();
}

/// Checks that `type` can hold dense data; gives the bytes per element.
FailureOr<size_t> checkDenseType(Parser &p, const char *typeLoc, Type type) {
  auto shaped = ruda::dyn_cast<ShapedType>(type);
  // The static shape is required before getNumElements is asked further down, since a dynamic
  // dimension has no count to compare the literal with.
  if (!shaped || !(ruda::isa<RankedTensorType>(type) || ruda::isa<VectorType>(type)) ||
      !shaped.hasStaticShape())
    return p.emitError(typeLoc,
                       "dense literal needs a statically shaped tensor or vector type, "
                       "got '")
           << type << "'";
  Type elementType = shaped.getElementType();
  size_t bytes = DenseElementsAttr::getElementStorageBytes(elementType);
  if (bytes == 0)
    return p.emitError(typeLoc, "unsupported element type '")
           << elementType << "' of dense literal";
  if (elementType.isInteger() && elementType.getIntOrFloatBitWidth() > 64)
    return p.emitError(typeLoc, "integer values wider than 64 bits are not supported (type '")
           << elementType << "')";
  // A negative count is taken as a sign that the product of the dimensions is not representable.
  // Rejecting it lets the caller compare and print the count as an ordinary number.
  if (shaped.getNumElements() < 0)
    return p.emitError(typeLoc, "type '") << type << "' has too many elements";
  return bytes;
}
}  // namespace

// Works in two stages because the type follows the literal. The text between the angle brackets is
// first reduced to one of four forms, with tokens or decoded bytes kept aside. Then the type is
// read and checked, and the form decides how the data is matched against it.
Attribute Parser::parseDenseElementsAttr() {
  const char *denseLoc = getToken().getLoc();
  consumeToken();  // dense
  const char *lessLoc = getToken().getLoc();
  if (failed(parseToken(Token::less, "after 'dense'")))
    return Attribute();
  if (failed(enterNesting(lessLoc)))
    return Attribute();

  enum class Form { Empty, Hex, Splat, List } form;
  DenseLiteralParser literal(*this);
  ruda::SmallVector<int64_t, 4> literalShape;
  std::unique_ptr<char[]> hexData;
  size_t hexBytes = 0;
  const char *contentLoc = getToken().getLoc();
  {
    // The level entered above covers the contents and the closing bracket; it ends with this
    // block, before the type is parsed.
    NestingExit exit{*this};
    const Token &tok = getToken();
    if (tok.is(Token::greater)) {
      form = Form::Empty;
    } else if (tok.is(Token::string)) {
      form = Form::Hex;
      // Uses the raw spelling without its quotes, so `digits` still points into the source and a
      // bad digit can be reported at its own position.
      StringRef body = tok.getSpelling().drop_front().drop_back();
      if (!body.starts_with("0x") && !body.starts_with("0X"))
        return emitError(tok.getLoc() + 1, "hex data must start with '0x'"), Attribute();
      StringRef digits = body.drop_front(2);
      if (digits.size() % 2 != 0)
        return emitError(tok.getLoc(), "hex data has an odd number of digits"), Attribute();
      // Two digits make one byte, so `"0x0A0B"` holds 2 bytes. A bare `"0x"` holds none, and the
      // allocation is then one byte long to stay nonzero.
      hexBytes = digits.size() / 2;
      hexData.reset(new char[hexBytes ? hexBytes : 1]);
      size_t bad = decodeHexBytes(digits, reinterpret_cast<uint8_t *>(hexData.get()));
      if (bad != StringRef::npos) {
        const char *at = digits.data() + bad;
        std::string shown(1, *at);
        return emitError(at, "invalid hex digit '") << shown << "' in hex data", Attribute();
      }
      consumeToken();
    } else if (tok.is(Token::l_square)) {
      form = Form::List;
      if (failed(literal.parseList(literalShape)))
        return Attribute();
    } else {
      form = Form::Splat;
      if (failed(literal.parseElement()))
        return Attribute();
    }
    if (failed(parseToken(Token::greater, "in dense literal")))
      return Attribute();
  }
  if (failed(parseToken(Token::colon, "after dense literal")))
    return Attribute();
  const char *typeLoc = getToken().getLoc();
  Type type = parseType();
  if (!type)
    return Attribute();
  FailureOr<size_t> bytesPerElement = checkDenseType(*this, typeLoc, type);
  if (failed(bytesPerElement))
    return Attribute();
  auto shaped = ruda::cast<ShapedType>(type);
  Type elementType = shaped.getElementType();
  int64_t numElements = shaped.getNumElements();

  if (form == Form::Hex) {
    bool splat = false;
    ArrayRef<char> raw(hexData.get(), hexBytes);
    // The byte count can be compared only now that the type is known. One element's worth of bytes
    // is accepted as a splat; for a 4-element i32 tensor, both 16 and 4 bytes fit.
    if (!DenseElementsAttr::isValidRawBuffer(shaped, raw, splat)) {
      emitError(contentLoc, "hex data holds ")
          << hexBytes << " bytes but type '" << type << "' needs " << numElements << " elements of "
          << *bytesPerElement << " bytes (or one element for a splat)";
      return Attribute();
    }
    unsigned width = DenseElementsAttr::getElementBitWidth(elementType);
    if (elementType.isInteger(1)) {
      for (size_t i = 0; i < hexBytes; ++i) {
        // Each i1 takes a whole byte, and a value above 1 is rejected here, not masked as for the
        // other odd widths below.
        if (static_cast<unsigned char>(hexData[i]) > 1) {
          emitError(contentLoc, "hex data of i1 elements must hold bytes 0 or 1, byte ")
              << i << " is " << unsigned(static_cast<unsigned char>(hexData[i]));
          return Attribute();
        }
      }
    } else if (width % 8 != 0) {
      // Keep the bits above the width zero, so equal values are equal data.
      uint8_t topMask = static_cast<uint8_t>((1u << (width % 8)) - 1);
      // Starts at the last byte of the first element and steps by whole elements. With 12-bit
      // elements stored in 2 bytes, topMask is 0x0F and offsets 1, 3, 5 and so on are masked.
      // checkDenseType has ruled out a size of 0, which would stop the loop from advancing. `raw`
      // views the same memory, so it sees the change.
      for (size_t i = *bytesPerElement - 1; i < hexBytes; i += *bytesPerElement)
        hexData[i] = static_cast<char>(static_cast<uint8_t>(hexData[i]) & topMask);
    }
    return DenseElementsAttr::getFromRawBuffer(shaped, raw);
  }

  if (form == Form::Empty) {
    // `dense<>` fits only a type with a zero dimension, such as tensor<0xf32>.
    if (numElements != 0) {
      emitError(denseLoc, "expected ")
          << numElements << " elements for type '" << type << "' but got 0";
      return Attribute();
    }
    return DenseElementsAttr::getFromRawBuffer(shaped, ArrayRef<char>());
  }

  if (form == Form::List) {
    ArrayRef<int64_t> typeShape = shaped.getShape();
    // A list must match the shape exactly, so `[5]` is not a splat for four elements. The count is
    // compared first for a clearer message: three values for tensor<2x2xi32> report the count,
    // while `[1, 2, 3, 4]` has the right count and reports its shape `[4]`.
    if (ArrayRef<int64_t>(literalShape) != typeShape) {
      if (int64_t(literal.elements.size()) != numElements)
        emitError(contentLoc, "expected ") << numElements << " elements for type '" << type
                                           << "' but got " << uint64_t(literal.elements.size());
      else
        emitError(contentLoc, "dense literal has shape ")
            << formatShape(literalShape) << " but type '" << type << "' has shape "
            << formatShape(typeShape);
      return Attribute();
    }
  }

  // A splat or the full list: write each element's bits.
  size_t count = literal.elements.size();
  std::unique_ptr<char[]> data(new char[count * *bytesPerElement + 8]);
  for (size_t i = 0; i < count; ++i) {
    FailureOr<uint64_t> bits = elementBits(*this, literal.elements[i], elementType);
    if (failed(bits))
      return Attribute();
    // The bits are copied from a local variable, lowest byte first on a little-endian host: `-1`
    // as i16 is 0xFFFF and fills two bytes with FF.
    uint64_t value = *bits;
    std::memcpy(data.get() + i * *bytesPerElement, &value,
                *bytesPerElement < 8 ? *bytesPerElement : 8);
  }
  return DenseElementsAttr::getFromRawBuffer(shaped,
                                             ArrayRef<char>(data.get(), count * *bytesPerElement));
}

Attribute Parser::parseDenseResourceAttr() {
  consumeToken();  // dense_resource
  if (failed(parseToken(Token::less, "after 'dense_resource'")))
    return Attribute();
  const Token &keyTok = getToken();
  // The key's position is saved before its token is consumed, because it is recorded with the use
  // at the end.
  const char *keyLoc = keyTok.getLoc();
  std::string key;
  if (keyTok.is(Token::bare_identifier))
    key = std::string(keyTok.getSpelling());
  else if (keyTok.is(Token::string))
    key = keyTok.getStringValue();
  else
    return emitExpected("resource key"), Attribute();
  consumeToken();
  if (failed(parseToken(Token::greater, "after resource key")) ||
      failed(parseToken(Token::colon, "after dense_resource")))
    return Attribute();
  const char *typeLoc = getToken().getLoc();
  Type type = parseType();
  if (!type)
    return Attribute();
  // Unlike a dense literal, a handle carries no data to measure here, so any shaped type is
  // accepted and no element count is checked.
  auto shaped = ruda::dyn_cast<ShapedType>(type);
  if (!shaped)
    return emitError(typeLoc, "dense_resource needs a tensor or vector type, got '") << type << "'",
           Attribute();

  // The first mention of a key inserts a handle through the manager interface, and later mentions
  // reuse it, so equal keys share one handle. This comes after the type check, so a malformed
  // attribute registers no key.
  auto it = state.resources.find(key);
  if (it == state.resources.end()) {
    DenseResourceElementsHandle handle =
        DenseResourceElementsHandle::getManagerInterface(getContext()).insert(key);
    it = state.resources.emplace(key, handle).first;
  }
  auto attr = DenseResourceElementsAttr::get(shaped, it->second);
  // Records the attribute with its key and position in the shared parser state, so the use can
  // still be traced to its place in the source after this method returns.
  state.resourceUses.push_back({attr, keyLoc, key});
  return attr;
}
