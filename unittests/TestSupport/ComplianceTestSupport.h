// Shared fixture of the compliance tests: a context with the TOSA dialect
// (and unregistered operations, which stand in for value producers and for
// operations of other dialects), the element types of the tables with their
// expected identities, and parsing of small modules.
#ifndef KOVA_UNITTESTS_TESTSUPPORT_COMPLIANCETESTSUPPORT_H
#define KOVA_UNITTESTS_TESTSUPPORT_COMPLIANCETESTSUPPORT_H

#include "tosa-transforms/TosaProfileCompliance.h"

#include "kova/Dialect/Tosa/TosaOps.h"
#include "kova/Dialect/Tosa/TosaTypes.h"
#include "kova/IR/BuiltinTypes.h"
#include "kova/IR/Diagnostics.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/TypeUtilities.h"
#include "kova/Parser/Parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kova::testing {

inline TypeInfo typeInfoOf(Type type) {
  return {type.getTypeID(), tosa::getBitWidth(type)};
}

/// One element type of the tables: its written name, the type, the class
/// and width it must have, and its TypeInfo.
struct ElementTypeRow {
  std::string name;
  Type type;
  TypeID expectedClass;
  unsigned expectedWidth;
  TypeInfo info;
};

class ComplianceTestBase : public ::testing::Test {
protected:
  ComplianceTestBase() {
    context.getOrLoadDialect<tosa::TosaDialect>();
    context.allowUnregisteredDialects();
  }

  const std::vector<ElementTypeRow> &elementTypes() {
    if (rows.empty()) {
      KovaContext *ctx = &context;
      TypeID integer = TypeID::get<IntegerType>();
      auto add = [&](const char *name, Type type, TypeID id, unsigned width) {
        rows.push_back({name, type, id, width, typeInfoOf(type)});
      };
      add("i1", IntegerType::get(ctx, 1), integer, 1);
      add("i4", IntegerType::get(ctx, 4), integer, 4);
      add("i8", IntegerType::get(ctx, 8), integer, 8);
      add("i16", IntegerType::get(ctx, 16), integer, 16);
      add("i32", IntegerType::get(ctx, 32), integer, 32);
      add("i48", IntegerType::get(ctx, 48), integer, 48);
      add("i64", IntegerType::get(ctx, 64), integer, 64);
      add("f16", Float16Type::get(ctx), TypeID::get<Float16Type>(), 16);
      add("f32", Float32Type::get(ctx), TypeID::get<Float32Type>(), 32);
      add("bf16", BFloat16Type::get(ctx), TypeID::get<BFloat16Type>(), 16);
      add("fp8e4m3", Float8E4M3FNType::get(ctx), TypeID::get<Float8E4M3FNType>(), 8);
      add("fp8e5m2", Float8E5M2Type::get(ctx), TypeID::get<Float8E5M2Type>(), 8);
      add("fp6e2m3", Float6E2M3FNType::get(ctx), TypeID::get<Float6E2M3FNType>(), 6);
      add("fp6e3m2", Float6E3M2FNType::get(ctx), TypeID::get<Float6E3M2FNType>(), 6);
      add("fp4e2m1", Float4E2M1FNType::get(ctx), TypeID::get<Float4E2M1FNType>(), 4);
      add("fp8e8m0", Float8E8M0FNUType::get(ctx), TypeID::get<Float8E8M0FNUType>(), 8);
      add("mxint8", tosa::mxint8Type::get(ctx), TypeID::get<tosa::mxint8Type>(), 8);
    }
    return rows;
  }

  /// Parses `text` (verifying it unless `verify` is false); the module is
  /// kept by the fixture.
  ModuleOp parse(const std::string &text, bool verify = true) {
    ParserConfig config;
    config.verifyAfterParse = verify;
    CapturingDiagnosticHandler handler(&context);
    modules.push_back(parseSourceString(text, &context, "<test>", config));
    EXPECT_TRUE(modules.back()) << "cannot parse:\n" << text << "\n" << handler.str();
    return modules.back().get();
  }

  /// The first operation named `name` in `module`.
  Operation *find(ModuleOp module, StringRef name) {
    Operation *found = nullptr;
    if (!module)
      return nullptr;
    module->walk([&](Operation *op) {
      if (!found && op->getName().getStringRef() == name)
        found = op;
    });
    EXPECT_NE(found, nullptr) << "no " << std::string(name) << " in the module";
    return found;
  }

  /// The written names of a collected list, joined by ",".
  std::string names(ruda::ArrayRef<TypeInfo> infos) {
    std::string out;
    for (const TypeInfo &info : infos) {
      std::string name = "?";
      for (const ElementTypeRow &row : elementTypes())
        if (row.info == info)
          name = row.name;
      (out += out.empty() ? "" : ",") += name;
    }
    return out;
  }

  KovaContext context;
  std::vector<ElementTypeRow> rows;
  std::vector<OwningOpRef<ModuleOp>> modules;
};

}  // namespace kova::testing

#endif  // KOVA_UNITTESTS_TESTSUPPORT_COMPLIANCETESTSUPPORT_H
