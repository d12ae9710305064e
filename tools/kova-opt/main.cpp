// kova-opt: the driver of the IR tests and of users' pipelines. It parses a
// file of Kova IR, verifies it, runs the requested passes and prints the
// result; with --expect-diagnostics it checks the diagnostics against the
// expectations written in the file instead of printing them.
//
//   kova-opt [file|-] [-o file] [--cases] [--expect-diagnostics]
//            [--allow-unregistered] [--generic] [pass flags...] [--help]
//
// Exit status: 0 on success; 1 when parsing, verification or a pass fails,
// when the output cannot be written, or, with --expect-diagnostics, when the
// diagnostics do not match the expectations (then only the match counts).
// With -o FILE the output goes to a temporary file beside FILE that replaces
// FILE only when the whole run succeeded, so a failing run leaves FILE as it
// was.
#include "kova/Dialect/Arith/ArithOps.h"
#include "kova/Dialect/Func/FuncOps.h"
#include "kova/Dialect/Quant/QuantTypes.h"
#include "kova/Dialect/Tensor/TensorOps.h"
#include "kova/IR/BuiltinOps.h"
#include "kova/IR/DiagnosticVerifier.h"
#include "kova/IR/Dialect.h"
#include "kova/IR/KovaContext.h"
#include "kova/IR/Verifier.h"
#include "kova/Parser/Parser.h"
#include "kova/Tools/PassFlags.h"
#include "ruda/raw_ostream.h"
#ifdef KOVA_OPT_WITH_TOSA
#include "kova/Dialect/Tosa/TosaOps.h"
#endif
#ifdef KOVA_OPT_WITH_TOSA_TRANSFORMS
#include "tosa-transforms/Passes.h"
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

using namespace kova;
using ruda::raw_ostream;

namespace {

//===----------------------------------------------------------------------===//
// Options
//===----------------------------------------------------------------------===//

struct DriverOptions {
  std::string inputPath = "-";
  std::string outputPath = "-";
  bool splitCases = false;
  bool expectDiagnostics = false;
  bool allowUnregistered = false;
  bool printGeneric = false;
  bool showHelp = false;
  /// The arguments the driver does not know itself, in order: the pass
  /// pipeline's (see Pipeline).
  std::vector<std::string> pipelineArgs;
};

void printError(const std::string &message) {
  ruda::errs() << "kova-opt: error: " + message + "\n";
}

/// Reads the command line; false (after an error) when it is malformed.
bool parseCommandLine(int argc, char **argv, DriverOptions &options) {
  bool sawInput = false;
  bool onlyPositional = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (onlyPositional || arg == "-" || arg.empty() || arg[0] != '-') {
      if (sawInput) {
        printError("more than one input file: '" + options.inputPath + "' and '" + arg + "'");
        return false;
      }
      options.inputPath = arg;
      sawInput = true;
    } else if (arg == "--") {
      onlyPositional = true;
    } else if (arg == "-o") {
      if (i + 1 == argc) {
        printError("-o needs a file name");
        return false;
      }
      options.outputPath = argv[++i];
    } else if (arg.rfind("-o=", 0) == 0) {
      options.outputPath = arg.substr(3);
    } else if (arg == "--cases") {
      options.splitCases = true;
    } else if (arg == "--expect-diagnostics") {
      options.expectDiagnostics = true;
    } else if (arg == "--allow-unregistered") {
      options.allowUnregistered = true;
    } else if (arg == "--generic") {
      options.printGeneric = true;
    } else if (arg == "--help" || arg == "-h") {
      options.showHelp = true;
    } else {
      options.pipelineArgs.push_back(arg);
    }
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Pass pipeline
//===----------------------------------------------------------------------===//

/// What runs on each parsed module: the pipeline the pass flags
/// (kova/Tools/PassFlags.h) describe, in one pass manager for the whole run.
/// parseArguments receives every argument the driver does not know itself,
/// in command-line order; run applies the pipeline to one module, of any
/// context.
class Pipeline {
public:
  /// Failure (after printing an error) when an argument is not a pass flag,
  /// names an unknown pass, or gives invalid options.
  LogicalResult parseArguments(KovaContext &context, const std::vector<std::string> &args) {
    std::string error;
    if (failed(flags.parse(args, error))) {
      printError(error);
      return failure();
    }
    passManager.emplace(&context);
    flags.configure(*passManager);
    return success();
  }

  /// Whether --list-passes asks for the pass list instead of a run.
  bool shouldListPasses() const { return flags.shouldListPasses(); }
  void printPassList(raw_ostream &os) const { flags.printPassList(os); }

  /// Runs the passes on `module`; failure when a pass or the verification
  /// after a pass fails.
  LogicalResult run(ModuleOp module) {
    if (passManager->empty())
      return success();
    return passManager->run(module.getOperation());
  }

  static void printHelp(raw_ostream &os) { PassFlags::printHelp(os); }

private:
  PassFlags flags;
  std::optional<PassManager> passManager;
};

//===----------------------------------------------------------------------===//
// Input, cases, output
//===----------------------------------------------------------------------===//

/// Reads the whole file at `path` ("-": standard input).
bool readInput(const std::string &path, std::string &text) {
  std::FILE *file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) {
    printError("cannot open input file '" + path + "': " + std::strerror(errno));
    return false;
  }
  char buffer[1 << 16];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    text.append(buffer, count);
  bool readError = std::ferror(file) != 0;
  if (file != stdin)
    std::fclose(file);
  if (readError) {
    printError("cannot read input file '" + path + "'");
    return false;
  }
  return true;
}

/// One part of the input, with the number of lines before it.
struct InputCase {
  StringRef text;
  unsigned lineOffset;
};

/// Whether `line` is a case separator: `// ===`, trailing blanks allowed.
bool isCaseSeparator(StringRef line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
    line = line.drop_back(1);
  return line == "// ===";
}

/// Splits `text` at separator lines (which belong to no case).
std::vector<InputCase> splitCases(StringRef text) {
  std::vector<InputCase> cases;
  size_t caseStart = 0;
  unsigned caseLineOffset = 0;
  size_t lineStart = 0;
  unsigned lineNumber = 0;
  while (lineStart < text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    size_t next = lineEnd == StringRef::npos ? text.size() : lineEnd + 1;
    ++lineNumber;
    StringRef line =
        text.substr(lineStart, (lineEnd == StringRef::npos ? text.size() : lineEnd) - lineStart);
    if (isCaseSeparator(line)) {
      cases.push_back({text.substr(caseStart, lineStart - caseStart), caseLineOffset});
      caseStart = next;
      caseLineOffset = lineNumber;
    }
    lineStart = next;
  }
  cases.push_back({text.substr(caseStart), caseLineOffset});
  return cases;
}

/// Where the output goes: standard output, or the file of -o. A regular
/// file (or one that does not exist yet) is written through a temporary file
/// in its directory, renamed over it by commit() and removed otherwise, so
/// the file is either left as it was or replaced whole. Other files (devices,
/// pipes) are written in place.
class OutputFile {
public:
  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  ~OutputFile() {
    discard();
    if (active == this)
      active = nullptr;
  }

  /// Removes the temporary file of the open output, if any, without
  /// allocating (for the out-of-memory handler).
  static void removeTemporaryFile() {
    if (active && !active->temporaryPath.empty())
      ::unlink(active->temporaryPath.c_str());
  }

  /// Failure (after printing an error) when the file cannot be created.
  LogicalResult open(const std::string &path) {
    if (path == "-")
      return success();
    this->path = path;
    struct stat status;
    bool exists = ::stat(path.c_str(), &status) == 0;
    int fd;
    if (exists && !S_ISREG(status.st_mode)) {
      fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } else {
      std::string pattern = path + ".kova-opt-XXXXXX";
      fd = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd >= 0) {
        temporaryPath = pattern;
        // The replaced file keeps its permissions; a new one gets those a
        // plain create would give it.
        mode_t mode;
        if (exists) {
          mode = status.st_mode & 07777;
        } else {
          mode_t mask = ::umask(0);
          ::umask(mask);
          mode = 0666 & ~mask;
        }
        ::fchmod(fd, mode);
      }
    }
    if (fd < 0) {
      printError("cannot open output file '" + path + "': " + std::strerror(errno));
      return failure();
    }
    file.emplace(fd, /*shouldClose=*/true);
    active = this;
    return success();
  }

  raw_ostream &stream() { return file ? static_cast<raw_ostream &>(*file) : ruda::outs(); }

  /// Ends the output: flushes and closes it and, when `keep`, puts it in
  /// place; otherwise the temporary file is removed. Failure (after printing
  /// an error) when a write, the flush or the close failed.
  LogicalResult finish(bool keep) {
    ruda::raw_fd_ostream &out = file ? *file : ruda::outs();
    if (file)
      file->close();
    else
      out.flush();
    if (out.has_error()) {
      std::string name = file ? "'" + path + "'" : "standard output";
      printError("cannot write " + name + ": " + out.error().message());
      out.clear_error();
      discard();
      return failure();
    }
    if (!keep) {
      discard();
      return success();
    }
    if (!temporaryPath.empty()) {
      if (::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        printError("cannot write '" + path + "': " + std::strerror(errno));
        discard();
        return failure();
      }
      temporaryPath.clear();
    }
    return success();
  }

private:
  /// Removes the temporary file, if any.
  void discard() {
    if (file) {
      file->close();
      file->clear_error();
    }
    if (!temporaryPath.empty())
      ::unlink(temporaryPath.c_str());
    temporaryPath.clear();
  }

  static inline OutputFile *active = nullptr;
  std::string path;
  std::string temporaryPath;
  std::optional<ruda::raw_fd_ostream> file;
};

/// Running out of memory ends the run as an error, not an abort: any
/// temporary output file is removed and nothing more is allocated.
[[noreturn]] void handleOutOfMemory() {
  OutputFile::removeTemporaryFile();
  static const char message[] = "kova-opt: error: out of memory\n";
  ssize_t ignored = ::write(STDERR_FILENO, message, sizeof(message) - 1);
  (void)ignored;
  std::_Exit(1);
}

void registerDialects(DialectRegistry &registry) {
  registry
      .insert<func::FuncDialect, arith::ArithDialect, tensor::TensorDialect, quant::QuantDialect>();
#ifdef KOVA_OPT_WITH_TOSA
  registry.insert<tosa::TosaDialect>();
#endif
}

/// A context with every dialect loaded.
class DriverContext {
public:
  explicit DriverContext(const DriverOptions &options) : context(makeRegistry()) {
    context.loadAllAvailableDialects();
    context.allowUnregisteredDialects(options.allowUnregistered);
  }
  KovaContext &get() { return context; }

private:
  static DialectRegistry makeRegistry() {
    DialectRegistry registry;
    registerDialects(registry);
    return registry;
  }
  KovaContext context;
};

/// Parses, verifies, transforms and prints one case. Returns whether the
/// case counts as a success for the exit status: it went through, or, with
/// --expect-diagnostics, its diagnostics matched the expectations.
bool processCase(const DriverOptions &options, Pipeline &pipeline, StringRef fileName,
                 const InputCase &input, raw_ostream &out, bool &printedBefore) {
  DriverContext driverContext(options);
  KovaContext &context = driverContext.get();
  std::optional<DiagnosticVerifier> verifier;
  if (options.expectDiagnostics)
    verifier.emplace(&context, fileName, input.text, input.lineOffset, ruda::errs());

  ParserConfig config;
  config.lineOffset = input.lineOffset;
  OwningOpRef<ModuleOp> module = parseSourceString(input.text, &context, fileName, config);
  bool ok = bool(module);
  ok = ok && succeeded(kova::verify(module->getOperation()));
  ok = ok && succeeded(pipeline.run(*module));

  if (ok) {
    std::string printed;
    ruda::raw_string_ostream os(printed);
    OpPrintingFlags flags;
    if (options.printGeneric)
      flags.printGenericOpForm();
    module->getOperation()->print(os, flags);
    os.flush();
    if (printed.empty() || printed.back() != '\n')
      printed.push_back('\n');
    if (printedBefore)
      out << "// ===\n";
    out << printed;
    printedBefore = true;
  }
  if (verifier)
    return succeeded(verifier->verify());
  return ok;
}

void printHelp(raw_ostream &os) {
  os << "kova-opt: parse, transform and print Kova IR\n"
        "\n"
        "usage: kova-opt [file|-] [options] [pass flags]\n"
        "\n"
        "Reads the file (standard input for '-' or no file), verifies it, runs the passes\n"
        "and prints the result. Errors go to standard error as 'file:line:col: error: text'.\n"
        "The exit status is 0 on success, 1 when parsing, verification or a pass fails.\n"
        "\n"
        "options:\n"
        "  -o <file>              write the output to <file> instead of standard output\n"
        "  --cases                split the input at lines '// ===' and handle each part on\n"
        "                         its own (line numbers stay those of the whole file); the\n"
        "                         printed parts are separated by '// ==='\n"
        "  --expect-diagnostics   check the diagnostics against the '// error: TEXT' style\n"
        "                         comments of the input instead of printing them; the exit\n"
        "                         status says whether they match\n"
        "  --allow-unregistered   accept operations that no loaded dialect defines\n"
        "  --generic              print every operation in the generic form\n"
        "  --help                 print this help\n";
  Pipeline::printHelp(os);
}

}  // namespace

int main(int argc, char **argv) {
  std::set_new_handler(handleOutOfMemory);
#ifdef KOVA_OPT_WITH_TOSA_TRANSFORMS
  tosa::registerTosaTransformsPasses();
#endif
  DriverOptions options;
  if (!parseCommandLine(argc, argv, options))
    return 1;
  if (options.showHelp) {
    printHelp(ruda::outs());
    return succeeded(OutputFile().finish(true)) ? 0 : 1;
  }

  // The pass flags are read once before anything else, so a mistake in them
  // is reported once and not per case, into the pass manager of the run.
  DriverContext pipelineContext(options);
  Pipeline pipeline;
  if (failed(pipeline.parseArguments(pipelineContext.get(), options.pipelineArgs)))
    return 1;
  if (pipeline.shouldListPasses()) {
    pipeline.printPassList(ruda::outs());
    return succeeded(OutputFile().finish(true)) ? 0 : 1;
  }

  std::string text;
  if (!readInput(options.inputPath, text))
    return 1;
  std::string fileName = options.inputPath == "-" ? "<stdin>" : options.inputPath;

  OutputFile output;
  if (failed(output.open(options.outputPath)))
    return 1;
  raw_ostream &out = output.stream();

  std::vector<InputCase> cases;
  if (options.splitCases)
    cases = splitCases(text);
  else
    cases.push_back({StringRef(text), 0});

  bool allSucceeded = true;
  bool printedBefore = false;
  for (const InputCase &input : cases)
    allSucceeded &= processCase(options, pipeline, fileName, input, out, printedBefore);
  if (failed(output.finish(allSucceeded)))
    return 1;
  return allSucceeded ? 0 : 1;
}
