// The TOSA dialect: registration of its operations, types and attributes,
// their text forms, and the constant materialiser of the greedy rewriter.
#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/IR/Builders.h"
#include "kova/IR/DialectImplementation.h"

#include <string>

using namespace kova;
using namespace kova::tosa;

// Sets up the TOSA dialect and converts its types and attributes to and from text. Operations and
// enumeration attributes are stamped out from the .def tables, so a new table entry reaches type
// IDs, registration, parsing and printing together. The constructor also fills two lookup tables,
// attribute names and attribute classes, which the schema verifier later reads through the
// dialect. Each print function writes the form its parse function reads, so the two must change
// together. A parse function signals failure by returning a null type or attribute.
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tosa::TosaDialect)
#define TOSA_OP(Class, ...) KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tosa::Class)
#include "kova/Dialect/Tosa/TosaOps.def"

KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tosa::shapeType)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tosa::mxint8Type)
#define TOSA_ENUM_ATTR(Enum, Attr, Mnemonic, Enumerators) \
  KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tosa::Attr)
#include "kova/Dialect/Tosa/TosaEnums.def"
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tosa::TargetEnvAttr)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tosa::TosaOp)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tosa::QueryProfileInterface)
KOVA_DEFINE_EXPLICIT_TYPE_ID(kova::tosa::QueryExtensionInterface)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::tosa::TosaElementwiseOperator)
KOVA_DEFINE_EXPLICIT_TRAIT_TYPE_ID(kova::OpTrait::tosa::TosaShapeOperator)

TosaDialect::TosaDialect(KovaContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<TosaDialect>()) {
#define TOSA_OP(Class, ...) addOperations<Class>();
#include "kova/Dialect/Tosa/TosaOps.def"
  addTypes<shapeType, mxint8Type>();
#define TOSA_ENUM_ATTR(Enum, Attr, Mnemonic, Enumerators) addAttributes<Attr>();
#include "kova/Dialect/Tosa/TosaEnums.def"
  addAttributes<TargetEnvAttr>();
  // Maps an attribute kind to one class that satisfies it, letting verifySchema accept the common
  // case with a single TypeID comparison. Kinds without an entry here, such as I32 or
  // ShapeElements, need more than a class test and go through attrMatchesKind. An entry must
  // therefore name a class whose every instance is valid for the kind.
  attrKindClasses[unsigned(AttrKind::Type)] = TypeID::get<TypeAttr>();
  attrKindClasses[unsigned(AttrKind::Elements)] = TypeID::get<DenseElementsAttr>();
  attrKindClasses[unsigned(AttrKind::String)] = TypeID::get<StringAttr>();
  attrKindClasses[unsigned(AttrKind::RoundingMode)] = TypeID::get<RoundingModeAttr>();
  attrKindClasses[unsigned(AttrKind::NanMode)] = TypeID::get<NanPropagationModeAttr>();
  attrKindClasses[unsigned(AttrKind::ResizeMode)] = TypeID::get<ResizeModeAttr>();
  attrKindClasses[unsigned(AttrKind::BlockSize)] = TypeID::get<BlockSizeAttr>();
  // Creates the name attributes once per context, in the schema's own attribute order and not
  // sorted by name. verifySchema compares them with an operation's attribute names by identity,
  // which works because equal strings in one context share one StringAttr.
  for (unsigned op = 0; op < detail::numOps; ++op) {
    const OpSchema &schema = detail::getSchema(op);
    for (size_t i = 0; i < schema.attrs.size(); ++i)
      attrNames[op][i] = StringAttr::get(context, schema.attrs[i].name);
  }
}

TosaDialect::~TosaDialect() = default;

void kova::tosa::registerTosaDialect(DialectRegistry &registry) {
  registry.insert<TosaDialect>();
}

//===----------------------------------------------------------------------===//
// Types
//===----------------------------------------------------------------------===//

Type TosaDialect::parseType(DialectAsmParser &parser) const {
  // Taken before the keyword is read, so that the error for an unknown mnemonic points at the
  // mnemonic and not past it.
  SMLoc loc = parser.getCurrentLocation();
  StringRef mnemonic;
  if (failed(parser.parseKeyword(&mnemonic)))
    return Type();
  if (mnemonic == "mxint8")
    return mxint8Type::get(getContext());
  if (mnemonic == "shape") {
    // The rank is a mandatory parameter: "shape<3>" parses to a shape type of rank 3, while a bare
    // "shape" fails at parseLess.
    unsigned rank = 0;
    if (failed(parser.parseLess()) || failed(parser.parseInteger(rank)) ||
        failed(parser.parseGreater()))
      return Type();
    return shapeType::get(getContext(), rank);
  }
  parser.emitError(loc, "unknown TOSA type '") << mnemonic << "'";
  return Type();
}

// Writes only the part after the dialect prefix, in the spelling parseType accepts. The last line
// is a readable fallback and not a form that can be parsed back.
void TosaDialect::printType(Type type, DialectAsmPrinter &printer) const {
  if (auto shape = ruda::dyn_cast<shapeType>(type)) {
    printer << "shape<" << shape.getRank() << ">";
    return;
  }
  if (ruda::isa<mxint8Type>(type)) {
    printer << "mxint8";
    return;
  }
  printer << "<unknown TOSA type>";
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

namespace {

/// `<NAME>` of an enumeration attribute.
template <typename AttrT>
Attribute parseEnumAttr(DialectAsmParser &parser, KovaContext *context) {
  using EnumT = typename AttrT::ValueType;
  if (failed(parser.parseLess()))
    return Attribute();
  SMLoc loc = parser.getCurrentLocation();
  StringRef name;
  if (failed(parser.parseKeyword(&name)))
    return Attribute();
  // The name is resolved before the closing bracket is read, so an unknown name is reported even
  // if the bracket is missing too.
  std::optional<EnumT> value = symbolizeEnum<EnumT>(name);
  if (!value) {
    parser.emitError(loc, "unknown value '") << name << "' of #tosa." << AttrT::mnemonic;
    return Attribute();
  }
  if (failed(parser.parseGreater()))
    return Attribute();
  return AttrT::get(context, *value);
}

/// `key = "value"` of the target environment.
ParseResult parseNamedString(DialectAsmParser &parser, StringRef key, std::string &value) {
  // The key is fixed by the caller, which makes the order of the parameters part of the syntax.
  if (failed(parser.parseKeyword(key)) || failed(parser.parseEqual()))
    return failure();
  return parser.parseString(&value);
}

/// `key = ["name", ...]` of the target environment, each name an enumerator.
template <typename EnumT>
ParseResult parseNamedList(DialectAsmParser &parser, StringRef key,
                           ruda::SmallVectorImpl<EnumT> &values) {
  if (failed(parser.parseKeyword(key)) || failed(parser.parseEqual()))
    return failure();
  // Calls the lambda once per element between square brackets. Names are resolved as they are
  // read, so `values` may already hold earlier entries when a later one fails; parseTargetEnvAttr
  // then discards the list.
  return parser.parseCommaSeparatedList(AsmParser::Delimiter::Square, [&]() -> ParseResult {
    SMLoc loc = parser.getCurrentLocation();
    std::string name;
    if (failed(parser.parseString(&name)))
      return failure();
    // Dropping the last letter of the key makes the message singular: an unknown name under
    // "profiles" is reported as "unknown profile '...'".
    std::optional<EnumT> value = symbolizeEnum<EnumT>(name);
    if (!value)
      return parser.emitError(loc, "unknown ") << key.drop_back() << " '" << name << "'";
    values.push_back(*value);
    return success();
  });
}

// Reads the parameters in the fixed order specification_version, level, profiles, extensions, all
// of them required. Empty lists are written as [].
Attribute parseTargetEnvAttr(DialectAsmParser &parser, KovaContext *context) {
  std::string versionName;
  std::string levelName;
  ruda::SmallVector<Profile, 2> profiles;
  ruda::SmallVector<Extension, 4> extensions;
  if (failed(parser.parseLess()))
    return Attribute();
  // Both locations are taken ahead of the key, so a later error about the version or level points
  // at the start of its `key = "value"` pair.
  SMLoc versionLoc = parser.getCurrentLocation();
  if (failed(parseNamedString(parser, "specification_version", versionName)) ||
      failed(parser.parseComma()))
    return Attribute();
  SMLoc levelLoc = parser.getCurrentLocation();
  if (failed(parseNamedString(parser, "level", levelName)) || failed(parser.parseComma()) ||
      failed(parseNamedList(parser, "profiles", profiles)) || failed(parser.parseComma()) ||
      failed(parseNamedList(parser, "extensions", extensions)) || failed(parser.parseGreater()))
    return Attribute();
  // Version and level are looked up only after the whole attribute has been read, so a syntax
  // error or an unknown profile or extension is reported ahead of an unknown version.
  std::optional<SpecificationVersion> version = symbolizeSpecificationVersion(versionName);
  if (!version) {
    parser.emitError(versionLoc, "unknown specification version '") << versionName << "'";
    return Attribute();
  }
  std::optional<Level> level = symbolizeLevel(levelName);
  if (!level) {
    parser.emitError(levelLoc, "unknown level '") << levelName << "'";
    return Attribute();
  }
  return TargetEnvAttr::get(context, *version, *level, profiles, extensions);
}

// Prints the quoted, comma-separated list that parseNamedList reads, keeping the order of
// `values`. An empty list prints as [].
template <typename EnumT>
void printNameList(DialectAsmPrinter &printer, ArrayRef<EnumT> values) {
  printer << "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i)
      printer << ", ";
    printer.printString(stringifyEnum(values[i]));
  }
  printer << "]";
}

}  // namespace

// The mnemonic selects the parser for the rest of the text. The expected `type` is not consulted,
// since none of these attributes depends on one.
Attribute TosaDialect::parseAttribute(DialectAsmParser &parser, Type type) const {
  SMLoc loc = parser.getCurrentLocation();
  StringRef mnemonic;
  if (failed(parser.parseKeyword(&mnemonic)))
    return Attribute();
// Expands to one test per enumeration attribute, each returning on a match, so control reaches the
// target environment test only when no enumeration mnemonic fits.
#define TOSA_ENUM_ATTR(Enum, Attr, Mnemonic, Enumerators) \
  if (mnemonic == Attr::mnemonic)                         \
    return parseEnumAttr<Attr>(parser, getContext());
#include "kova/Dialect/Tosa/TosaEnums.def"
  if (mnemonic == TargetEnvAttr::mnemonic)
    return parseTargetEnvAttr(parser, getContext());
  parser.emitError(loc, "unknown TOSA attribute '") << mnemonic << "'";
  return Attribute();
}

void TosaDialect::printAttribute(Attribute attr, DialectAsmPrinter &printer) const {
// Expands to one cast and early return per enumeration attribute, giving text of the form
// mnemonic<NAME>.
#define TOSA_ENUM_ATTR(Enum, Attr, Mnemonic, Enumerators)               \
  if (auto a = ruda::dyn_cast<Attr>(attr)) {                            \
    printer << a.mnemonic << "<" << stringifyEnum(a.getValue()) << ">"; \
    return;                                                             \
  }
#include "kova/Dialect/Tosa/TosaEnums.def"
  if (auto env = ruda::dyn_cast<TargetEnvAttr>(attr)) {
    // The mnemonic is spelled out here, whereas parseAttribute compares with
    // TargetEnvAttr::mnemonic; the two have to agree for printed text to be read back. The same
    // holds for the keys and their order.
    printer << "target_env<specification_version = ";
    printer.printString(stringifyEnum(env.getSpecificationVersion()));
    printer << ", level = ";
    printer.printString(stringifyEnum(env.getLevel()));
    printer << ", profiles = ";
    printNameList(printer, env.getProfiles());
    printer << ", extensions = ";
    printNameList(printer, env.getExtensions());
    printer << ">";
  } else {
    printer << "<unknown TOSA attribute>";
  }
}

// Hashes the contents of both lists and not their addresses, so keys built from separate arrays
// with equal elements get the same hash, as uniquing requires. The byte length is the element
// count times the enumerator size.
ruda::hash_code kova::tosa::detail::TargetEnvAttrStorage::hashKey(const KeyTy &key) {
  ArrayRef<Profile> profiles = std::get<2>(key);
  ArrayRef<Extension> extensions = std::get<3>(key);
  return ruda::hash_combine(std::get<0>(key), std::get<1>(key),
                            ruda::hash_code(ruda::hashing::detail::hashBytes(
                                profiles.data(), profiles.size() * sizeof(Profile))),
                            ruda::hash_code(ruda::hashing::detail::hashBytes(
                                extensions.data(), extensions.size() * sizeof(Extension))));
}

//===----------------------------------------------------------------------===//
// Constant materialisation
//===----------------------------------------------------------------------===//

Operation *TosaDialect::materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                            Location loc) {
  // A shape type takes a rank 1 index tensor with one value per dimension: for shape<3> the
  // attribute must hold exactly 3 values. A null result tells the caller that no constant was
  // made.
  if (auto shape = ruda::dyn_cast<shapeType>(type)) {
    auto values = ruda::dyn_cast<DenseIntElementsAttr>(value);
    if (!values || !values.getElementType().isIndex() || values.getType().getRank() != 1 ||
        values.getNumElements() != int64_t(shape.getRank()))
      return nullptr;
    return ConstShapeOp::create(builder, loc, type, values).getOperation();
  }
  // All other constants must be tensors whose attribute type equals the requested type exactly.
  // Without that test the new constant could declare a result type that its values do not have.
  auto elements = ruda::dyn_cast<ElementsAttr>(value);
  if (!elements || !ruda::isa<TensorType>(type) || Type(elements.getType()) != type)
    return nullptr;
  return ConstOp::create(builder, loc, type, elements).getOperation();
}
