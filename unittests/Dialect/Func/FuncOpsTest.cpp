// The func dialect's C++ interface: building functions, calls and returns,
// the function-type accessors and setters, the function interface, and
// accessors on malformed functions.
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/IR/Builders.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/FunctionInterfaces.h"
#include "kova/IR/Verifier.h"

#include <gtest/gtest.h>

#include <string>

using namespace kova;
using namespace kova::func;

namespace {

// Builds functions, calls and returns with the C++ builders, reads them back through their
// accessors and, where validity matters, verifies the enclosing module and compares the exact
// diagnostic text. The fixture gives each test a fresh context and an empty module, with the
// builder at the module's end, so functions created there are covered by the verification. Bodies
// need a second builder placed in the entry block. The last test captures diagnostics itself,
// because it compares several verification entry points on different roots.
class FuncOpsTest : public ::testing::Test {
protected:
  // The dialect is loaded before any test creates one of its operations, and the module exists
  // before the insertion point can refer to its body.
  FuncOpsTest() : builder(&context) {
    context.loadDialect<FuncDialect>();
    module = ModuleOp::create(builder.getUnknownLoc());
    builder.setInsertionPointToEnd(module->getBody());
  }

  /// Verifies the module; the texts of the errors, one per line.
  std::string verifyErrors() {
    // The handler is local, so a second call within one test starts without the errors of the
    // first. An empty string means that no diagnostic was captured, which is why the result of
    // verify() can be dropped.
    CapturingDiagnosticHandler capture(&context);
    (void)verify(module->getOperation());
    std::string text;
    for (const CapturedDiagnostic &diag : capture.getDiagnostics())
      text += diag.message + "\n";
    return text;
  }

  // The order of the members matters: the builder takes the address of the context, and members
  // are destroyed in reverse, so the module goes before the context that its types and attributes
  // belong to.
  KovaContext context;
  OpBuilder builder;
  OwningOpRef<ModuleOp> module;
};

TEST_F(FuncOpsTest, BuildFunctionWithBody) {
  Type i32 = builder.getI32Type(), f32 = builder.getF32Type();
  FunctionType type = builder.getFunctionType({i32, f32}, {f32});
  Location loc = builder.getUnknownLoc();
  auto function = FuncOp::create(builder, loc, "f", type);
  ASSERT_TRUE(function);
  EXPECT_EQ(function.getSymName(), "f");
  EXPECT_EQ(function.getFunctionType(), type);
  EXPECT_TRUE(function.isDeclaration());
  // The counts come from the function type, so a declaration already reports 2 arguments and 1
  // result, while getArgument() and getArguments() need the block arguments of a body.
  EXPECT_EQ(function.getNumArguments(), 2u);
  EXPECT_EQ(function.getNumResults(), 1u);
  EXPECT_FALSE(function.getArgument(0));  // no body yet
  EXPECT_TRUE(function.getArguments().empty());

  // The entry block takes its arguments from the signature: (i32, f32) gives indices 0 and 1, so
  // index 2 below is out of range and yields a null value.
  Block *entry = function.addEntryBlock();
  EXPECT_FALSE(function.isDeclaration());
  EXPECT_EQ(&function.front(), entry);
  ASSERT_EQ(entry->getNumArguments(), 2u);
  EXPECT_EQ(function.getArgument(1).getType(), f32);
  EXPECT_FALSE(function.getArgument(2));

  OpBuilder bodyBuilder = OpBuilder::atBlockEnd(entry);
  // Argument 1 is the f32 that the signature returns; returning argument 0 would not match the
  // result type.
  auto ret = ReturnOp::create(bodyBuilder, loc, ValueRange{function.getArgument(1)});
  ASSERT_TRUE(ret);
  EXPECT_EQ(ret->getNumOperands(), 1u);
  EXPECT_EQ(verifyErrors(), "");
}

TEST_F(FuncOpsTest, FunctionTypeSettersLeaveTheBodyAlone) {
  Type i32 = builder.getI32Type(), f32 = builder.getF32Type();
  auto function =
      FuncOp::create(builder, builder.getUnknownLoc(), "g", builder.getFunctionType({i32}, {}));
  // The block is created while the signature is still (i32) -> (), which fixes its single argument
  // as i32 for the rest of the test.
  function.addEntryBlock();

  FunctionType newType = builder.getFunctionType({i32}, {f32});
  function.setType(newType);
  EXPECT_EQ(function.getFunctionType(), newType);
  function.setType(i32);  // not a function type: ignored
  EXPECT_EQ(function.getFunctionType(), newType);

  // Through the interface, as passes see functions.
  auto iface = ruda::dyn_cast<FunctionOpInterface>(function.getOperation());
  ASSERT_TRUE(iface);
  FunctionType other = builder.getFunctionType({f32}, {f32, i32});
  // From here the signature starts with f32 but the block argument is i32, and the body has no
  // terminator, so this test checks accessors only and does not verify the module.
  function_interface_impl::setFunctionType(iface, other);
  EXPECT_EQ(iface.getFunctionType(), other);
  EXPECT_EQ(iface.getNumResults(), 2u);
  // The entry block keeps its i32 argument.
  EXPECT_EQ(function.getArgument(0).getType(), i32);
  EXPECT_EQ(iface.getArgument(0).getType(), i32);
  EXPECT_FALSE(iface.isExternal());
  EXPECT_EQ(iface.getName(), "g");
}

TEST_F(FuncOpsTest, VisibilityAndSymbol) {
  auto function =
      FuncOp::create(builder, builder.getUnknownLoc(), "decl", builder.getFunctionType({}, {}));
  EXPECT_TRUE(function.isPublic());
  // Public is the default and is expressed by the absence of the attribute, so the optional is
  // empty although isPublic() holds.
  EXPECT_FALSE(function.getSymVisibility());
  function.setPrivate();
  EXPECT_TRUE(function.isPrivate());
  EXPECT_EQ(*function.getSymVisibility(), "private");
  // Passing no value removes the attribute instead of storing an empty string, which restores the
  // state the function was created in.
  function.setSymVisibility(std::nullopt);
  EXPECT_FALSE(function.getOperation()->hasAttr("sym_visibility"));

  EXPECT_TRUE(ruda::isa<SymbolOpInterface>(function.getOperation()));
  EXPECT_EQ(SymbolTable::lookupSymbolIn(module->getOperation(), "decl"), function.getOperation());
  // A function is never trivially dead.
  EXPECT_FALSE(isOpTriviallyDead(function.getOperation()));
}

// A function without its attributes: accessors give null and empty values.
TEST_F(FuncOpsTest, MalformedFunctionAccessors) {
  // The operation is assembled from a raw state because FuncOp::create takes a name and a type.
  // The region is added but left without blocks, so there is no entry argument to return either.
  OperationState state(builder.getUnknownLoc(), FuncOp::getOperationName());
  state.addRegion();
  auto function = ruda::cast<FuncOp>(builder.create(state));
  EXPECT_FALSE(function.getFunctionType());
  EXPECT_TRUE(function.getArgumentTypes().empty());
  EXPECT_TRUE(function.getResultTypes().empty());
  EXPECT_EQ(function.getSymName(), "");
  EXPECT_FALSE(function.getArgument(0));
  // The function type is missing as well, yet just one line is expected: the check of the name
  // fails first and ends the verification of this operation.
  EXPECT_EQ(verifyErrors(), "'func.func' op requires string attribute 'sym_name'\n");
}

TEST_F(FuncOpsTest, CallBuilders) {
  Type i32 = builder.getI32Type();
  Location loc = builder.getUnknownLoc();
  auto callee = FuncOp::create(builder, loc, "callee", builder.getFunctionType({i32}, {i32}));
  callee.setPrivate();
  auto caller = FuncOp::create(builder, loc, "caller", builder.getFunctionType({i32}, {i32}));
  Block *entry = caller.addEntryBlock();
  OpBuilder body = OpBuilder::atBlockEnd(entry);

  // This overload receives the function itself and takes both the symbol name and the result type
  // i32 from it; the one used for byName is given a name and explicit result types.
  auto call = CallOp::create(body, loc, callee, ValueRange{caller.getArgument(0)});
  ASSERT_TRUE(call);
  EXPECT_EQ(call.getCallee(), "callee");
  EXPECT_EQ(call->getNumResults(), 1u);
  EXPECT_EQ(call->getResult(0).getType(), i32);
  EXPECT_EQ(call.getArgOperands().size(), 1u);
  // callee is an inherent attribute.
  EXPECT_TRUE(call->getInherentAttr("callee").has_value());

  auto byName = CallOp::create(body, loc, StringRef("callee"), TypeRange{i32},
                               ValueRange{call->getResult(0)});
  ReturnOp::create(body, loc, ValueRange{byName->getResult(0)});
  EXPECT_EQ(verifyErrors(), "");

  // The same call of a function that is not there.
  byName->setAttr("callee", builder.getSymbolRefAttr("missing"));
  // The symbol is resolved during verification, so changing the attribute afterwards is enough to
  // fail. The first call still names an existing function and adds no line.
  EXPECT_EQ(verifyErrors(), "'func.call' op 'missing' does not reference a valid function\n");
}

TEST_F(FuncOpsTest, CallsAreCheckedAgainstTheirCalleesAsSymbolUses) {
  Type i32 = builder.getI32Type(), f32 = builder.getF32Type();
  Location loc = builder.getUnknownLoc();
  auto callee = FuncOp::create(builder, loc, "callee", builder.getFunctionType({i32}, {i32}));
  callee.setPrivate();
  // The caller's argument is f32 while the callee expects i32, so forwarding it produces the
  // mismatch at operand 0.
  auto caller = FuncOp::create(builder, loc, "caller", builder.getFunctionType({f32}, {}));
  OpBuilder body = OpBuilder::atBlockEnd(caller.addEntryBlock());
  // A call whose operand does not match the callee, and one without a callee.
  CallOp::create(body, loc, StringRef("callee"), TypeRange{i32}, ValueRange{caller.getArgument(0)});
  // The builder needs a callee name, so the attribute is removed after creation.
  CallOp::create(body, loc, StringRef("callee"), TypeRange{}, ValueRange{})->removeAttr("callee");
  ReturnOp::create(body, loc, ValueRange{});

  const std::string mismatch =
      "'func.call' op operand type mismatch: expected operand type i32, but provided f32 for "
      "operand number 0\n";
  const std::string noCallee = "'func.call' op requires a 'callee' symbol reference attribute\n";
  // One row runs one entry point on one root. The errors field holds the complete expected text in
  // order of report, and an empty text also means that the check must succeed.
  struct Case {
    const char *name;
    LogicalResult (*check)(Operation *);
    Operation *root;
    std::string errors;
  };
  Operation *moduleOp = module->getOperation();
  std::vector<Case> cases = {
      {"everything", [](Operation *op) { return verify(op); }, moduleOp, mismatch + noCallee},
      {"everything on the caller", [](Operation *op) { return verify(op); }, caller,
       mismatch + noCallee},
      {"except symbol uses", verifyExceptSymbolUses, moduleOp, noCallee},
      {"except symbol uses on the caller", verifyExceptSymbolUses, caller, noCallee},
      // The call without a callee is verify()'s to report.
      {"symbol uses", verifySymbolUses, moduleOp, mismatch},
      {"symbol uses on the callee", verifySymbolUses, callee, ""},
  };
  for (const Case &c : cases) {
    // A new handler for each row keeps the diagnostics of one check out of the next comparison.
    CapturingDiagnosticHandler capture(&context);
    LogicalResult result = c.check(c.root);
    std::string text;
    for (const CapturedDiagnostic &diag : capture.getDiagnostics())
      text += diag.message + "\n";
    EXPECT_EQ(text, c.errors) << c.name;
    // The returned result must agree with the diagnostics: failure exactly when the row expects
    // text, so a check that fails silently or reports and still succeeds is caught.
    EXPECT_EQ(succeeded(result), c.errors.empty()) << c.name;
  }
}

}  // namespace
