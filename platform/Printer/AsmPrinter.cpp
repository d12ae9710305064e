// Printing of types, attributes and locations in the textual form, and the
// resources section of the blobs that printed attributes refer to.
#include "AsmPrinterImpl.h"

#include "../Parser/Lexer.h"

#include "kova/IR/Dialect.h"
#include "kova/IR/Location.h"

#include <cstring>

using namespace kova;
using namespace kova::detail;

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Everything outside printable ASCII is escaped, so UTF-8 text comes out byte by byte as escapes.
bool needsEscape(unsigned char c) {
  return c == '"' || c == '\\' || c < 0x20 || c >= 0x7f;
}
}  // namespace

void kova::detail::printEscapedString(ruda::raw_ostream &os, StringRef text) {
  os << '"';
  // `run` marks the start of the plain bytes not written yet. They go out in one write when a byte
  // needs an escape, and the remainder after the loop.
  const char *run = text.data();
  const char *end = text.data() + text.size();
  for (const char *p = run; p != end; ++p) {
    // With a signed char, bytes from 0x80 up would be negative and `c >> 4` would index outside
    // the digit table.
    auto c = static_cast<unsigned char>(*p);
    if (!needsEscape(c))
      continue;
    os.write(run, p - run);
    run = p + 1;
    if (c == '"' || c == '\\') {
      char escaped[2] = {'\\', char(c)};
      os.write(escaped, 2);
    } else if (c == '\n') {
      os.write("\\n", 2);
    } else if (c == '\t') {
      os.write("\\t", 2);
    } else {
      // Two digits are written even for small values, so the byte 0x07 becomes \07 and a digit
      // that follows it in the text cannot be taken for part of the escape.
      char escaped[3] = {'\\', kHexDigits[c >> 4], kHexDigits[c & 15]};
      os.write(escaped, 3);
    }
  }
  os.write(run, end - run);
  os << '"';
}

void AttrTypePrinter::printString(StringRef text) {
  printEscapedString(*os, text);
}

void AttrTypePrinter::printKeywordOrString(StringRef text) {
  if (isBareIdentifier(text))
    *os << text;
  else
    printString(text);
}

void AttrTypePrinter::printSymbolName(StringRef name) {
  *os << '@';
  printKeywordOrString(name);
}

//===----------------------------------------------------------------------===//
// Types
//===----------------------------------------------------------------------===//

void AttrTypePrinter::printType(Type type) {
  if (!type) {
    *os << "<<NULL TYPE>>";
    return;
  }
  auto found = typeCache.find(type.getAsOpaquePointer());
  if (found != typeCache.end()) {
    *os << found->second;
    return;
  }
  std::string text;
  ruda::raw_string_ostream textStream(text);
  // The stream is swapped for a local string while the type prints, so nested types and dialect
  // hooks, which write through `os`, end up in the text to be cached. It must be restored before
  // the local stream goes away.
  ruda::raw_ostream *saved = os;
  os = &textStream;
  printTypeUncached(type);
  os = saved;
  *os << text;
  // Stored after the recursion, because printing nested types adds entries to the same map and can
  // move the existing ones. The text is moved from, so it has to be written out first.
  typeCache[type.getAsOpaquePointer()] = std::move(text);
}

void AttrTypePrinter::printTypeUncached(Type type) {
  ruda::raw_ostream &out = *os;
  // Types of other dialects go to their dialect's hook; the checks below cover only the builtin
  // ones.
  if (type.getDialect().getNamespace() != "builtin") {
    printDialectType(type);
    return;
  }
  if (auto intType = ruda::dyn_cast<IntegerType>(type)) {
    // A signless 32-bit integer prints as i32, a signed one as si32 and an unsigned one as ui32.
    out << (intType.isSigned() ? "si" : intType.isUnsigned() ? "ui" : "i") << intType.getWidth();
    return;
  }
  if (ruda::isa<IndexType>(type)) {
    out << "index";
    return;
  }
  if (ruda::isa<NoneType>(type)) {
    out << "none";
    return;
  }
  if (ruda::isa<FloatType>(type)) {
    const char *name = ruda::isa<Float16Type>(type)         ? "f16"
                       : ruda::isa<BFloat16Type>(type)      ? "bf16"
                       : ruda::isa<Float32Type>(type)       ? "f32"
                       : ruda::isa<Float64Type>(type)       ? "f64"
                       : ruda::isa<Float8E4M3FNType>(type)  ? "f8E4M3FN"
                       : ruda::isa<Float8E5M2Type>(type)    ? "f8E5M2"
                       : ruda::isa<Float6E2M3FNType>(type)  ? "f6E2M3FN"
                       : ruda::isa<Float6E3M2FNType>(type)  ? "f6E3M2FN"
                       : ruda::isa<Float4E2M1FNType>(type)  ? "f4E2M1FN"
                       : ruda::isa<Float8E8M0FNUType>(type) ? "f8E8M0FNU"
                                                            : "<<UNKNOWN FLOAT TYPE>>";
    out << name;
    return;
  }
  // Puts an 'x' after every dimension, the last included, because the element type follows
  // directly. Shape [2, dynamic] with f32 gives `2x?xf32`, and an empty shape just `f32`.
  auto printShape = [&](ArrayRef<int64_t> shape) {
    for (int64_t dim : shape) {
      if (dim == dynamicSize)
        out << '?';
      else
        out << dim;
      out << 'x';
    }
  };
  if (auto tensor = ruda::dyn_cast<RankedTensorType>(type)) {
    out << "tensor<";
    printShape(tensor.getShape());
    printType(tensor.getElementType());
    if (Attribute encoding = tensor.getEncoding()) {
      out << ", ";
      printAttribute(encoding);
    }
    out << '>';
    return;
  }
  if (auto tensor = ruda::dyn_cast<UnrankedTensorType>(type)) {
    out << "tensor<*x";
    printType(tensor.getElementType());
    out << '>';
    return;
  }
  if (auto vector = ruda::dyn_cast<VectorType>(type)) {
    out << "vector<";
    printShape(vector.getShape());
    printType(vector.getElementType());
    out << '>';
    return;
  }
  if (auto complex = ruda::dyn_cast<ComplexType>(type)) {
    out << "complex<";
    printType(complex.getElementType());
    out << '>';
    return;
  }
  if (auto function = ruda::dyn_cast<FunctionType>(type)) {
    out << '(';
    bool first = true;
    for (Type input : function.getInputs()) {
      if (!first)
        out << ", ";
      first = false;
      printType(input);
    }
    out << ") -> ";
    ArrayRef<Type> results = function.getResults();
    // A single result stands without parentheses unless it is itself a function type, where a
    // second bare arrow would be hard to tell apart. No results print as `()`. The size test comes
    // first, so front() is not called on an empty list.
    bool parens = results.size() != 1 || ruda::isa<FunctionType>(results.front());
    if (parens)
      out << '(';
    first = true;
    for (Type result : results) {
      if (!first)
        out << ", ";
      first = false;
      printType(result);
    }
    if (parens)
      out << ')';
    return;
  }
  out << "<<UNKNOWN BUILTIN TYPE>>";
}

// Writes the `!dialect.` prefix and leaves the rest to the dialect. The printer it receives
// forwards back to this object, so types nested in the dialect's text share the type cache, and
// attributes there still record their resources.
void AttrTypePrinter::printDialectType(Type type) {
  Dialect &dialect = type.getDialect();
  *os << '!' << dialect.getNamespace() << '.';
  DialectAsmPrinterImpl printer(*this);
  dialect.printType(type, printer);
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

void AttrTypePrinter::printFloat(const ruda::APFloat &value) {
  if (value.isNaN() || value.isInfinity()) {
    // No decimal form reads back to these: write the bit pattern.
    unsigned width = ruda::APFloat::getSizeInBits(value.getSemantics());
    uint64_t bits = value.bitcastToAPInt().getZExtValue();
    char digits[16];
    // Rounds up to whole hex digits: 32 bits take 8 digits and 6 bits take 2. The loop fills from
    // the lowest four bits at the end of the buffer toward the front, and the 16 places are enough
    // for 64 bits.
    unsigned count = (width + 3) / 4;
    for (unsigned i = 0; i < count; ++i)
      digits[count - 1 - i] = kHexDigits[(bits >> (4 * i)) & 15];
    *os << "0x";
    os->write(digits, count);
    return;
  }
  ruda::SmallVector<char, 32> text;
  value.toString(text);
  os->write(text.data(), text.size());
}

// Tests the builtin kinds one after another once other dialects are handled. `elideType` applies
// to this attribute alone: array elements and dictionary values are printed with their types
// again.
void AttrTypePrinter::printAttribute(Attribute attr, bool elideType) {
  ruda::raw_ostream &out = *os;
  if (!attr) {
    out << "<<NULL ATTRIBUTE>>";
    return;
  }
  if (attr.getDialect().getNamespace() != "builtin") {
    printDialectAttribute(attr);
    return;
  }
  if (auto intAttr = ruda::dyn_cast<IntegerAttr>(attr)) {
    Type type = intAttr.getType();
    // For i1 the keywords true and false stand for both value and type, so no `: i1` follows.
    if (type.isSignlessInteger(1)) {
      out << (intAttr.getValue().getZExtValue() ? "true" : "false");
      return;
    }
    // Unsigned types need the unsigned reading, or a value with its top bit set would come out
    // negative.
    if (type.isUnsignedInteger())
      out << intAttr.getUInt();
    else
      out << intAttr.getInt();
    // i64 is the type of a bare integer literal, so 5 as i64 prints `5`, while as i32 it prints `5
    // : i32`.
    if (!elideType && !type.isSignlessInteger(64)) {
      out << " : ";
      printType(type);
    }
    return;
  }
  if (auto floatAttr = ruda::dyn_cast<FloatAttr>(attr)) {
    ruda::APFloat value = floatAttr.getValue();
    printFloat(value);
    // A bit pattern without its type would read back as an integer.
    bool hexForm = value.isNaN() || value.isInfinity();
    // f64 plays the same part for decimals: 1.5 as f64 prints `1.5`, as f32 `1.5 : f32`. The hex
    // form carries its type even for f64, unless the caller elides types.
    if (!elideType && (!floatAttr.getType().isF64() || hexForm)) {
      out << " : ";
      printType(floatAttr.getType());
    }
    return;
  }
  if (auto str = ruda::dyn_cast<StringAttr>(attr)) {
    printString(str.getValue());
    return;
  }
  if (ruda::isa<UnitAttr>(attr)) {
    out << "unit";
    return;
  }
  if (auto typeAttr = ruda::dyn_cast<TypeAttr>(attr)) {
    printType(typeAttr.getValue());
    return;
  }
  if (auto array = ruda::dyn_cast<ArrayAttr>(attr)) {
    out << '[';
    bool first = true;
    for (Attribute element : array.getValue()) {
      if (!first)
        out << ", ";
      first = false;
      printAttribute(element);
    }
    out << ']';
    return;
  }
  if (auto dict = ruda::dyn_cast<DictionaryAttr>(attr)) {
    // printAttrDict() writes nothing at all for an empty list, so the braces of an empty
    // dictionary are written here.
    if (dict.empty())
      out << "{}";
    else
      printAttrDict(dict.getValue());
    return;
  }
  if (auto denseArray = ruda::dyn_cast<DenseArrayAttr>(attr)) {
    printDenseArray(denseArray);
    return;
  }
  // Nested references are joined with `::`, each with its own '@', as in `@a::@b`.
  if (auto symbol = ruda::dyn_cast<SymbolRefAttr>(attr)) {
    printSymbolName(symbol.getRootReference().getValue());
    for (FlatSymbolRefAttr nested : symbol.getNestedReferences()) {
      out << "::";
      printSymbolName(nested.getValue());
    }
    return;
  }
  if (auto dense = ruda::dyn_cast<DenseElementsAttr>(attr)) {
    printDenseElements(dense);
    if (!elideType) {
      out << " : ";
      printType(dense.getType());
    }
    return;
  }
  if (auto resource = ruda::dyn_cast<DenseResourceElementsAttr>(attr)) {
    DenseResourceElementsHandle handle = resource.getRawHandle();
    out << "dense_resource<";
    printKeywordOrString(handle.getKey());
    out << '>';
    // Only the key appears inline. The entry is remembered so that printResourcesSection() can
    // write its data later, once even if several attributes share it. A handle without an entry
    // prints its key and adds nothing.
    if (handle.getResource())
      resources.insert(handle.getResource());
    if (!elideType) {
      out << " : ";
      printType(resource.getType());
    }
    return;
  }
  if (auto loc = ruda::dyn_cast<LocationAttr>(attr)) {
    printLocation(loc);
    return;
  }
  out << "<<UNKNOWN BUILTIN ATTRIBUTE>>";
}

// The opening brace is written with the first attribute that is not elided, and the closing one
// only if there was such an attribute. When all are elided no output appears.
void AttrTypePrinter::printAttrDict(ArrayRef<NamedAttribute> attrs, ArrayRef<StringRef> elided) {
  bool first = true;
  for (const NamedAttribute &named : attrs) {
    StringRef name = named.getName().getValue();
    if (std::find(elided.begin(), elided.end(), name) != elided.end())
      continue;
    *os << (first ? "{" : ", ");
    first = false;
    printKeywordOrString(name);
    // A unit attribute carries no value, so its name alone says that it is present.
    if (!ruda::isa<UnitAttr>(named.getValue())) {
      *os << " = ";
      printAttribute(named.getValue());
    }
  }
  if (!first)
    *os << '}';
}

void AttrTypePrinter::printDialectAttribute(Attribute attr) {
  Dialect &dialect = attr.getDialect();
  *os << '#' << dialect.getNamespace() << '.';
  DialectAsmPrinterImpl printer(*this);
  dialect.printAttribute(attr, printer);
}

void AttrTypePrinter::printDenseArray(DenseArrayAttr attr) {
  ruda::raw_ostream &out = *os;
  Type elementType = attr.getElementType();
  out << "array<";
  printType(elementType);
  int64_t size = attr.size();
  ArrayRef<char> raw = attr.getRawData();
  // An i1 element takes a whole byte in the raw data; the others take their bit width divided by
  // 8.
  size_t bytes = elementType.isInteger(1) ? 1 : elementType.getIntOrFloatBitWidth() / 8;
  // The colon belongs to the elements: two i32 values print as `array<i32: 1, 2>`, and an empty
  // array as `array<i32>`.
  if (size > 0)
    out << ": ";
  for (int64_t i = 0; i < size; ++i) {
    if (i)
      out << ", ";
    const char *p = raw.data() + i * bytes;
    if (elementType.isInteger(1)) {
      out << (*p ? "true" : "false");
    } else if (elementType.isF32()) {
      float f;
      // The raw data is a char array with no promise of alignment, so values are copied out with
      // memcpy and not read through a cast pointer.
      std::memcpy(&f, p, 4);
      printFloat(ruda::APFloat(f));
    } else if (elementType.isF64()) {
      double d;
      std::memcpy(&d, p, 8);
      printFloat(ruda::APFloat(d));
    } else {
      int64_t value = 0;
      switch (bytes) {
        case 1:
          // Each integer is read at its own width as a signed value and then widened, so the i8
          // byte 0xFF prints as -1 and not 255.
          value = int8_t(*p);
          break;
        case 2: {
          int16_t v;
          std::memcpy(&v, p, 2);
          value = v;
          break;
        }
        case 4: {
          int32_t v;
          std::memcpy(&v, p, 4);
          value = v;
          break;
        }
        default:
          std::memcpy(&value, p, 8);
          break;
      }
      out << value;
    }
  }
  out << '>';
}

// i1 is tested before the signed case, so a set bit prints as `true` and not as a number.
void AttrTypePrinter::printDenseElement(const DenseElementReader &reader, ptrdiff_t index) {
  Type elementType = reader.elementType;
  if (reader.isFloat) {
    printFloat(reader.readFloat(index));
  } else if (elementType.isInteger(1)) {
    *os << (reader.readBits(index) ? "true" : "false");
  } else if (reader.signExtend) {
    *os << reader.readSigned(index);
  } else {
    *os << reader.readBits(index);
  }
}

void AttrTypePrinter::printHexData(ArrayRef<char> data) {
  *os << "\"0x";
  // Digits are collected in a buffer that takes 4096 bytes of data, to save a stream write per
  // byte. Two digits are added at a time and the size is even, so `used` hits the end exactly and
  // cannot step over it.
  char buffer[8192];
  size_t used = 0;
  for (char c : data) {
    auto byte = static_cast<unsigned char>(c);
    buffer[used++] = kHexDigits[byte >> 4];
    buffer[used++] = kHexDigits[byte & 15];
    if (used == sizeof(buffer)) {
      os->write(buffer, used);
      used = 0;
    }
  }
  os->write(buffer, used);
  *os << '"';
}

void AttrTypePrinter::printDenseElements(DenseElementsAttr attr) {
  ruda::raw_ostream &out = *os;
  out << "dense<";
  int64_t count = attr.getNumElements();
  DenseElementReader reader = attr.getReader();
  ArrayRef<int64_t> shape = attr.getType().getShape();
  int64_t limit = flags.getLargeElementsLimit();
  // A negative limit means that the flags leave it open.
  if (limit < 0)
    limit = kDefaultLargeElementsLimit;
  if (count <= 0) {
    // dense<>
  } else if (attr.isSplat()) {
    // A splat prints its one value without brackets, and being tested before the limit it stays
    // short however many elements the type has.
    printDenseElement(reader, 0);
  } else if (count > limit || shape.size() > 64) {
    // Exactly `limit` elements still print as a list; with the default of 100, the 101st switches
    // to hex.
    printHexData(attr.getRawData());
  } else {
    // Nested lists by shape, without recursion.
    size_t rank = shape.size();
    // `index` counts like an odometer with the last dimension fastest. Each dimension that wraps
    // to 0 closes one list and opens the next. For shape 2x3, at i = 3 the last index reaches 3
    // and wraps, the first becomes 1, and `], [` is written, giving `[[a, b, c], [d, e, f]]`.
    ruda::SmallVector<int64_t, 8> index(rank, 0);
    for (size_t i = 0; i < rank; ++i)
      out << '[';
    for (int64_t i = 0; i < count; ++i) {
      if (i > 0) {
        size_t closes = 0;
        for (size_t d = rank; d-- > 0;) {
          if (++index[d] < shape[d])
            break;
          index[d] = 0;
          ++closes;
        }
        for (size_t c = 0; c < closes; ++c)
          out << ']';
        out << ", ";
        for (size_t c = 0; c < closes; ++c)
          out << '[';
      }
      printDenseElement(reader, i);
    }
    for (size_t i = 0; i < rank; ++i)
      out << ']';
  }
  out << '>';
}

//===----------------------------------------------------------------------===//
// Locations
//===----------------------------------------------------------------------===//

void AttrTypePrinter::printLocation(LocationAttr loc) {
  *os << "loc(";
  printLocationInner(loc);
  *os << ')';
}

// Recurses for nested locations, which are written without a `loc(...)` of their own. A name with
// a file location inside prints as `"f"("a.k":3:5)`.
void AttrTypePrinter::printLocationInner(LocationAttr loc) {
  ruda::raw_ostream &out = *os;
  if (auto file = ruda::dyn_cast<FileLineColLoc>(loc)) {
    printString(file.getFilename().getValue());
    out << ':' << file.getLine() << ':' << file.getColumn();
  } else if (auto name = ruda::dyn_cast<NameLoc>(loc)) {
    printString(name.getName().getValue());
    Location child = name.getChildLoc();
    // An unknown child adds no information, so the name stands alone.
    if (!ruda::isa<UnknownLoc>(child)) {
      out << '(';
      printLocationInner(child);
      out << ')';
    }
  } else if (auto fused = ruda::dyn_cast<FusedLoc>(loc)) {
    out << "fused";
    if (Attribute metadata = fused.getMetadata()) {
      out << '<';
      printAttribute(metadata);
      out << '>';
    }
    out << '[';
    bool first = true;
    for (Location element : fused.getLocations()) {
      if (!first)
        out << ", ";
      first = false;
      printLocationInner(element);
    }
    out << ']';
  } else {
    // Reached by the unknown location and also by any kind not tested above.
    out << "unknown";
  }
}

//===----------------------------------------------------------------------===//
// Resources
//===----------------------------------------------------------------------===//

void AttrTypePrinter::printResourcesSection() {
  // Has to run after everything else was printed, since printing is what fills `resources`.
  // Entries come out in the order in which they were first referenced.
  bool any = false;
  for (DialectResourceBlobManager::BlobEntry *entry : resources) {
    const AsmResourceBlob *blob = entry->getBlob();
    if (!blob)
      continue;
    // The header waits for the first entry that holds data, so a set whose entries all lack a blob
    // prints nothing.
    if (!any)
      *os << "\nresources {\n";
    any = true;
    *os << "  ";
    // Spelled by the same method as in `dense_resource<...>`, so the two keys match. An alignment
    // of 0 is written as 1.
    printKeywordOrString(entry->getKey());
    *os << " = align(" << uint64_t(blob->getDataAlignment() ? blob->getDataAlignment() : 1) << ") ";
    printHexData(blob->getData());
    *os << '\n';
  }
  if (any)
    *os << "}\n";
}

//===----------------------------------------------------------------------===//
// Entry points for types, attributes and locations
//===----------------------------------------------------------------------===//

void Type::print(ruda::raw_ostream &os) const {
  // Each call makes its own printer, so the type cache lasts for this one print only.
  OpPrintingFlags flags;
  AttrTypePrinter(os, flags).printType(*this);
}

void Type::dump() const {
  std::string text;
  ruda::raw_string_ostream os(text);
  print(os);
  ruda::errs() << text << '\n';
}

ruda::raw_ostream &kova::operator<<(ruda::raw_ostream &os, Type type) {
  type.print(os);
  return os;
}

void Attribute::print(ruda::raw_ostream &os) const {
  // Only the attribute itself is printed: a dense_resource shows its key, and its data is not
  // added.
  OpPrintingFlags flags;
  AttrTypePrinter(os, flags).printAttribute(*this);
}

void Attribute::dump() const {
  std::string text;
  ruda::raw_string_ostream os(text);
  print(os);
  ruda::errs() << text << '\n';
}

ruda::raw_ostream &kova::operator<<(ruda::raw_ostream &os, Attribute attr) {
  attr.print(os);
  return os;
}

void Location::print(ruda::raw_ostream &os) const {
  OpPrintingFlags flags;
  AttrTypePrinter(os, flags).printLocation(impl);
}

void Location::dump() const {
  // The text is built in memory first and sent to the error stream as one string.
  std::string text;
  ruda::raw_string_ostream os(text);
  print(os);
  ruda::errs() << text << '\n';
}

ruda::raw_ostream &kova::operator<<(ruda::raw_ostream &os, Location loc) {
  loc.print(os);
  return os;
}
