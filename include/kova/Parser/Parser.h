// Entry points of the textual form: parsing a file or a string into a
// module (a bare list of operations is wrapped in `builtin.module`), with
// errors reported through the context's diagnostics as
// `file:line:col: error: ...`.
//
// Implemented in platform/Parser/Parser*.cpp.
#ifndef KOVA_PARSER_PARSER_H
#define KOVA_PARSER_PARSER_H

#include "kova/IR/BuiltinOps.h"
#include "kova/IR/OwningOpRef.h"

namespace kova {

/// Options of a parse.
struct ParserConfig {
  /// Added to every line number (for a part of a larger file).
  unsigned lineOffset = 0;
  /// Verify the module after parsing (a failed verification fails the parse).
  bool verifyAfterParse = false;
};

/// Parses `text`; null on error (after emitting the diagnostics).
KOVA_EXPORT OwningOpRef<ModuleOp> parseSourceString(StringRef text, KovaContext *context,
                                                    StringRef fileName = "<string>",
                                                    const ParserConfig &config = {});
/// Parses the file at `path` ("-" reads standard input).
KOVA_EXPORT OwningOpRef<ModuleOp> parseSourceFile(StringRef path, KovaContext *context,
                                                  const ParserConfig &config = {});

/// Parses one type or attribute from `text` (for tests and tools); null on
/// error.
KOVA_EXPORT Type parseType(StringRef text, KovaContext *context);
KOVA_EXPORT Attribute parseAttribute(StringRef text, KovaContext *context, Type type = {});

}  // namespace kova

#endif  // KOVA_PARSER_PARSER_H
