// Pass: option handling, cloning and printing; OpPassManager: building and
// copying pipelines.
#include "PassDetail.h"

namespace kova {

//===----------------------------------------------------------------------===//
// Pass
//===----------------------------------------------------------------------===//

Pass::~Pass() = default;
void Pass::anchor() {}

// Parse errors come back as text, get the pass's name put in front and go to the handler, whose
// result becomes the result of this call. Options are set as they are parsed, so those before the
// faulty one keep their new values.
LogicalResult Pass::initializeOptions(
    StringRef options, ruda::function_ref<LogicalResult(const std::string &)> errorHandler) {
  std::string error;
  if (succeeded(passOptions.parseFromString(options, error)))
    return success();
  return errorHandler("pass '" + getArgumentOrName().str() + "': " + error);
}

LogicalResult Pass::initialize(KovaContext *context) {
  return success();
}

// An operation whose name is not registered is refused here. The adaptor overrides this overload
// and accepts every operation.
bool Pass::canScheduleOn(Operation *op) const {
  std::optional<RegisteredOperationName> info = op->getRegisteredInfo();
  if (!info)
    return false;
  return canScheduleOn(*info);
}

StringRef Pass::getArgumentOrName() const {
  StringRef argument = getArgument();
  return argument.empty() ? getName() : argument;
}

// Copying the values here means a clonePass override need not do it. The copy must register the
// same options in the same order, since values are matched by position.
std::unique_ptr<Pass> Pass::clone() const {
  std::unique_ptr<Pass> copy = clonePass();
  copy->passOptions.copyOptionValuesFrom(passOptions);
  return copy;
}

void Pass::printAsTextualPipeline(ruda::raw_ostream &os) const {
  // An adaptor prints as its pipeline, anchor name and parentheses included, and its own name
  // never appears.
  if (const OpPassManager *nested = OpPassManager::getNestedPipeline(*this)) {
    nested->printAsTextualPipeline(os);
    return;
  }
  os << getArgumentOrName();
  passOptions.print(os);
}

//===----------------------------------------------------------------------===//
// OpToOpPassAdaptor
//===----------------------------------------------------------------------===//

namespace detail {

namespace {
// The address of this token is the adaptor's type identity, which nest and getNestedPipeline
// compare before they cast.
constinit const TypeIDStorage adaptorToken{"OpToOpPassAdaptor"};
}  // namespace

TypeID OpToOpPassAdaptor::getAdaptorTypeID() {
  return TypeID::getFromOpaquePointer(&adaptorToken);
}

OpToOpPassAdaptor::OpToOpPassAdaptor(OpPassManager &&nested)
    : Pass(getAdaptorTypeID()), nested(std::move(nested)) {}

// Copying the nested manager clones its passes, at every depth. The executor is not copied and
// stays null, so prepareAdaptors must run on a copy before it is used.
OpToOpPassAdaptor::OpToOpPassAdaptor(const OpToOpPassAdaptor &other)
    : Pass(other), nested(other.nested) {}

OpToOpPassAdaptor::~OpToOpPassAdaptor() = default;

std::unique_ptr<Pass> OpToOpPassAdaptor::clonePass() const {
  return std::make_unique<OpToOpPassAdaptor>(*this);
}

}  // namespace detail

//===----------------------------------------------------------------------===//
// OpPassManager
//===----------------------------------------------------------------------===//

OpPassManager::OpPassManager(StringRef anchorName) : anchorName(anchorName.str()) {}
OpPassManager::OpPassManager(OpPassManager &&other) = default;
OpPassManager &OpPassManager::operator=(OpPassManager &&other) = default;
OpPassManager::~OpPassManager() = default;

OpPassManager::OpPassManager(const OpPassManager &other) : anchorName(other.anchorName) {
  passes.reserve(other.passes.size());
  for (const std::unique_ptr<Pass> &pass : other.passes)
    passes.push_back(pass->clone());
}

OpPassManager &OpPassManager::operator=(const OpPassManager &other) {
  if (this != &other) {
    // The copy is complete before this manager's passes are replaced, so they stay intact while
    // the others are cloned.
    OpPassManager copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void OpPassManager::addPass(std::unique_ptr<Pass> pass) {
  passes.push_back(std::move(pass));
}

void OpPassManager::appendPasses(OpPassManager &&other) {
  for (std::unique_ptr<Pass> &pass : other.passes)
    passes.push_back(std::move(pass));
  // The moved-from pointers are null, so they are dropped to leave the other manager empty.
  other.passes.clear();
}

// Only the last pass is considered for reuse, which keeps the order of execution. Two calls in a
// row with "f" share one pipeline, but with a pass added between them the second call starts a new
// one.
OpPassManager &OpPassManager::nest(StringRef opName) {
  if (!passes.empty()) {
    if (passes.back()->getTypeID() == detail::OpToOpPassAdaptor::getAdaptorTypeID()) {
      auto &adaptor = static_cast<detail::OpToOpPassAdaptor &>(*passes.back());
      if (adaptor.getNested().getOpAnchorName() == opName)
        return adaptor.getNested();
    }
  }
  auto adaptor = std::make_unique<detail::OpToOpPassAdaptor>(OpPassManager(opName));
  // The adaptor lives on the heap, so this reference stays valid after the move and when the
  // vector grows.
  OpPassManager &nested = adaptor->getNested();
  passes.push_back(std::move(adaptor));
  return nested;
}

const OpPassManager *OpPassManager::getNestedPipeline(const Pass &pass) {
  if (pass.getTypeID() != detail::OpToOpPassAdaptor::getAdaptorTypeID())
    return nullptr;
  return &static_cast<const detail::OpToOpPassAdaptor &>(pass).getNested();
}

void OpPassManager::getDependentDialects(DialectRegistry &registry) const {
  for (const std::unique_ptr<Pass> &pass : passes)
    pass->getDependentDialects(registry);
}

// A manager on "m" holding pass a with option x=1 and a pipeline on "f" with pass b prints as
// m(a{x=1}, f(b)), if b has no options.
void OpPassManager::printAsTextualPipeline(ruda::raw_ostream &os) const {
  os << anchorName << '(';
  bool first = true;
  for (const std::unique_ptr<Pass> &pass : passes) {
    if (!first)
      os << ", ";
    first = false;
    pass->printAsTextualPipeline(os);
  }
  os << ')';
}

}  // namespace kova
