// The pass flags of drivers: reading them into a pipeline of passes and
// settings, and configuring a pass manager with them.
#include "kova/Tools/PassFlags.h"

#include "kova/Rewrite/PatternMatch.h"

namespace kova {

namespace {

/// Reports each match-failure notice of the rewrite drivers as a remark at
/// its location: the rewrite listener of each pass, on the thread that runs
/// it, for the time of the pass. Emitting diagnostics is thread-safe, so one
/// listener serves every thread of a run.
class MatchFailureRemarks : public PassInstrumentation, public RewriterBase::Listener {
public:
  void notifyMatchFailure(Location loc,
                          ruda::function_ref<void(Diagnostic &)> reasonCallback) override {
    InFlightDiagnostic remark = emitRemark(loc);
    // The reason is only built when there is a diagnostic to hold it.
    if (Diagnostic *diag = remark.getUnderlyingDiagnostic())
      reasonCallback(*diag);
  }

  // A push must be matched by one pop on the same thread; a pass ends in either runAfterPass or
  // runAfterPassFailed, so both of them pop.
  void runBeforePass(Pass *pass, Operation *op) override {
    op->getContext()->pushThreadRewriteListener(this);
  }
  LogicalResult runAfterPass(Pass *pass, Operation *op) override {
    op->getContext()->popThreadRewriteListener();
    return success();
  }
  void runAfterPassFailed(Pass *pass, Operation *op) override {
    op->getContext()->popThreadRewriteListener();
  }
};

/// One pass given as a flag, in pipeline text, and whether it runs on
/// functions.
struct PassFlag {
  // The pass name, followed by its options in braces if a value was given, such as
  // name{opt=value}.
  std::string text;
  bool onFunctions;
};

}  // namespace

// Handles the flags in order and adds passes to `passes` as it goes. On failure `error` holds the
// message, and flags handled before the bad one have already taken effect.
LogicalResult PassFlags::parse(ArrayRef<std::string> args, std::string &error) {
  std::vector<PassFlag> passFlags;
  bool sawPipeline = false;
  passes.clear();
  for (const std::string &arg : args) {
    StringRef flag(arg);
    if (!flag.starts_with("-")) {
      error = "unexpected argument '" + arg + "'";
      return failure();
    }
    flag = flag.drop_front(flag.starts_with("--") ? 2 : 1);
    // Only the first '=' separates name from value, so --name=opt=value gives the value opt=value.
    // hasValue tells --name= with an empty value from --name without one.
    size_t equals = flag.find('=');
    StringRef name = flag.substr(0, equals);
    bool hasValue = equals != StringRef::npos;
    StringRef value = hasValue ? flag.substr(equals + 1) : StringRef();

    auto noValue = [&]() -> LogicalResult {
      if (!hasValue)
        return success();
      error = "'--" + name.str() + "' takes no value";
      return failure();
    };
    // Built-in options are matched before the registry, so a pass registered under one of these
    // names cannot be reached as a flag.
    if (name == "pipeline") {
      if (!hasValue) {
        error = "'--pipeline' needs a value: --pipeline='builtin.module(...)'";
        return failure();
      }
      pipeline = value.str();
      sawPipeline = true;
    } else if (name == "list-passes") {
      if (failed(noValue()))
        return failure();
      listPasses = true;
    } else if (name == "no-verify") {
      if (failed(noValue()))
        return failure();
      verifyPasses = false;
    } else if (name == "timing") {
      if (failed(noValue()))
        return failure();
      timing = true;
    } else if (name == "print-match-failures") {
      if (failed(noValue()))
        return failure();
      printMatchFailures = true;
    } else if (name == "threads") {
      unsigned long long count = 0;
      // getAsUnsignedInteger returns true when the text is not a number, hence the unnegated call.
      if (!hasValue || ruda::getAsUnsignedInteger(value, 10, count) || count == 0 || count > 1024) {
        error = "'--threads' needs a number of threads from 1 to 1024, got '" + value.str() + "'";
        return failure();
      }
      threads = unsigned(count);
    } else {
      const PassInfo *info = registry.lookup(name);
      if (!info) {
        error = "unknown pass or option '--" + name.str() + "' (see --help and --list-passes)";
        return failure();
      }
      std::unique_ptr<Pass> pass = info->create();
      if (failed(pass->initializeOptions(value, [&](const std::string &message) {
            error = message;
            return failure();
          })))
        return failure();
      std::string text = name.str();
      if (!value.empty())
        text += "{" + value.str() + "}";
      std::optional<StringRef> anchor = pass->getOpName();
      // A pass with no anchor, or with another one, goes on the module pipeline.
      bool onFunctions = anchor && *anchor == "func.func";
      passFlags.push_back({text, onFunctions});
      // Consecutive function passes share one nested pipeline.
      if (onFunctions)
        passes.nest("func.func").addPass(std::move(pass));
      else
        passes.addPass(std::move(pass));
    }
  }

  // Checked after the loop so that the order of the arguments does not matter.
  if (sawPipeline && !passFlags.empty()) {
    error = "'--pipeline' cannot be combined with pass flags";
    return failure();
  }
  if (!passFlags.empty()) {
    // The same pipeline as text.
    pipeline = "builtin.module(";
    // The loop header has no increment because both branches advance i. For function passes a and
    // b followed by a module pass c, the text is builtin.module(func.func(a, b), c).
    for (size_t i = 0; i < passFlags.size();) {
      if (i)
        pipeline += ", ";
      if (!passFlags[i].onFunctions) {
        pipeline += passFlags[i++].text;
        continue;
      }
      pipeline += "func.func(";
      for (bool first = true; i < passFlags.size() && passFlags[i].onFunctions; ++i) {
        if (!first)
          pipeline += ", ";
        first = false;
        pipeline += passFlags[i].text;
      }
      pipeline += ")";
    }
    pipeline += ")";
  }
  // With pass flags, `passes` is already filled and the text above is only a record of it; parsing
  // it would add the passes a second time.
  if (!sawPipeline)
    return success();
  std::string message;
  ruda::raw_string_ostream os(message);
  if (failed(parsePassPipeline(pipeline, passes, os, registry))) {
    // The stream is buffered, so the message may be incomplete until it is flushed.
    os.flush();
    error = message;
    return failure();
  }
  return success();
}

void PassFlags::printPassList(ruda::raw_ostream &os) const {
  // This local hides the member: it lists the registered passes, not the pipeline that was parsed.
  std::vector<const PassInfo *> passes = registry.getPasses();
  os << "Passes:\n";
  if (passes.empty())
    os << "  (none registered)\n";
  for (const PassInfo *info : passes)
    info->printHelp(os, 2);
}

void PassFlags::printHelp(ruda::raw_ostream &os) {
  os << "\n"
        "pass flags:\n"
        "  --pipeline=<text>      run the pipeline 'builtin.module(pass{opt=value}, "
        "func.func(...))'\n"
        "  --<pass>[=<options>]   run one pass; options as 'opt=value list=a,b flag'; function\n"
        "                         passes given one after another share one func.func pipeline\n"
        "  --list-passes          print every pass with its options and exit\n"
        "  --threads=<n>          run function pipelines on up to <n> threads (1: no threads)\n"
        "  --no-verify            do not verify the IR after each pass\n"
        "  --timing               print the time each pass took\n"
        "  --print-match-failures report every match failure of the rewrite drivers as a\n"
        "                         remark at its location\n";
}

void PassFlags::configure(PassManager &pm) const {
  // Hands over a copy, so a const PassFlags can configure several pass managers.
  pm.appendPasses(OpPassManager(passes));
  pm.enableVerifier(verifyPasses);
  pm.setThreadCount(threads);
  // Timing goes to standard error, apart from whatever the driver prints on standard output.
  if (timing)
    pm.enableTiming(ruda::errs());
  if (printMatchFailures)
    pm.addInstrumentation(std::make_unique<MatchFailureRemarks>());
}

LogicalResult PassFlags::run(Operation *module) const {
  // An empty pipeline returns before a pass manager exists, so the module is not verified or timed
  // here either.
  if (passes.empty())
    return success();
  PassManager pm(module->getContext());
  configure(pm);
  return pm.run(module);
}

}  // namespace kova
