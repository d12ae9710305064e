#!/usr/bin/env python3
"""Tests of check-layers.py: each case builds a small tree in a scratch directory, runs the
check on it and compares its exit status and output with the expected ones."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layers.py")

# (name, {path: content}, expected output lines; an empty list means the check passes)
CASES = [
    ("downward includes pass",
     {"include/kova/IR/Operation.h": '#include "ruda/StringRef.h"\n',
      "include/ruda/StringRef.h": "",
      "platform/Pass/Pass.cpp": '#include "kova/IR/Operation.h"\n#include <vector>\n'},
     []),
    ("an upward include in a header fails",
     {"include/kova/IR/Operation.h": '// the core\n#include "kova/Pass/Pass.h"\n',
      "include/kova/Pass/Pass.h": ""},
     ["include/kova/IR/Operation.h:2: includes kova/Pass/Pass.h: "
      "IR core may not use passes, a layer above it"]),
    ("an upward include in a source fails",
     {"platform/Pass/PassFlags.cpp": '#include "kova/Rewrite/PatternMatch.h"\n',
      "include/kova/Rewrite/PatternMatch.h": ""},
     ["platform/Pass/PassFlags.cpp:1: includes kova/Rewrite/PatternMatch.h: "
      "passes may not use rewriting, a layer above it"]),
    ("a relative include is resolved from the including file",
     {"platform/IR/Operation.cpp": '#include "../Parser/Lexer.h"\n',
      "platform/Parser/Lexer.h": "",
      "platform/Printer/AsmPrinter.cpp": '#include "../Parser/Lexer.h"\n'},
     ["platform/IR/Operation.cpp:1: includes ../Parser/Lexer.h: "
      "IR core may not use parser, a layer above it"]),
    ("the longest folder decides the layer",
     {"include/kova/Dialect/Func/FuncOps.h":
          '#include "kova/Dialect/Func/Transforms/FuncConversions.h"\n',
      "include/kova/Dialect/Func/Transforms/FuncConversions.h":
          '#include "kova/Dialect/Func/FuncOps.h"\n'},
     ["include/kova/Dialect/Func/FuncOps.h:1: includes "
      "kova/Dialect/Func/Transforms/FuncConversions.h: "
      "dialects may not use func conversions, a layer above it"]),
    ("folders of one layer may include each other",
     {"include/kova/Dialect/Func/FuncOps.h": '#include "kova/Dialect/Arith/ArithOps.h"\n',
      "include/kova/Dialect/Arith/ArithOps.h": '#include "kova/Dialect/Func/FuncOps.h"\n'},
     []),
    ("the platform may not use the library",
     {"platform/Dialect/Tosa/TosaOps.cpp": '  #  include <tosa-transforms/Passes.h>\n',
      "include/tosa-transforms/Passes.h": '#include "kova/Dialect/Tosa/TosaOps.h"\n',
      "include/kova/Dialect/Tosa/TosaOps.h": "",
      "lib/validation/TosaValidation.cpp": '#include "tosa-transforms/Passes.h"\n'},
     ["platform/Dialect/Tosa/TosaOps.cpp:1: includes tosa-transforms/Passes.h: "
      "TOSA dialect may not use transforms library, a layer above it"]),
    ("a file in no layer fails",
     {"platform/Extra/Extra.cpp": "", "include/kova/Extra.h": "", "lib/notes.txt": ""},
     ["include/kova/Extra.h: in no layer of tools/tree-checks/check-layers.py",
      "platform/Extra/Extra.cpp: in no layer of tools/tree-checks/check-layers.py"]),
    ("includes outside the tree are ignored",
     {"platform/IR/Operation.cpp": '#include "gtest/gtest.h"\n#include "kova/Pass/Missing.h"\n'},
     []),
]


def run_case(files):
    with tempfile.TemporaryDirectory() as root:
        for path, content in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(content)
        result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return result.returncode, result.stdout.splitlines(), result.stderr


def main():
    failures = 0
    for name, files, expected in CASES:
        status, lines, errors = run_case(files)
        expected_status = 1 if expected else 0
        if status != expected_status or lines != expected or errors:
            failures += 1
            print(f"FAIL: {name}")
            print(f"  status {status}, expected {expected_status}")
            print("  output:   " + repr(lines))
            print("  expected: " + repr(expected))
            if errors:
                print("  stderr: " + errors)
        else:
            print(f"ok: {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
