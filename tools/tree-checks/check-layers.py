#!/usr/bin/env python3
"""Checks that every #include in the libraries' headers and sources runs downwards.

The tree is a stack of layers: a file may include headers of its own layer and of the layers
listed before it, never of a later one. Each layer is a set of folders (a header folder under
include/ and the source folder that implements it); every header and source file under
include/, platform/ and lib/ must belong to one layer, so a new folder gets its place here.

Usage: check-layers.py [ROOT]   (ROOT defaults to the tree this script is in)
Prints one line per violation and exits with 1 when there is any, 0 otherwise.
"""

import os
import re
import sys

# Bottom to top. A folder that is a prefix of another belongs to the other's files only where
# the longer folder does not apply (include/kova/Dialect/Func/Transforms before .../Func).
LAYERS = [
    ("support", ["include/ruda", "platform/Support"]),
    ("IR core", ["include/kova/IR", "platform/IR"]),
    ("interfaces", ["include/kova/Interfaces", "platform/Interfaces"]),
    ("parser", ["include/kova/Parser", "platform/Parser"]),
    ("printer", ["platform/Printer"]),
    ("passes", ["include/kova/Pass", "platform/Pass"]),
    ("rewriting", ["include/kova/Rewrite", "platform/Rewrite"]),
    ("rewrite drivers and conversion", ["include/kova/Transforms", "platform/Transforms"]),
    ("driver flags", ["include/kova/Tools", "platform/Tools"]),
    ("dialects", [
        "include/kova/Dialect/Arith", "platform/Dialect/Arith",
        "include/kova/Dialect/Func", "platform/Dialect/Func",
        "include/kova/Dialect/Tensor", "platform/Dialect/Tensor",
        "include/kova/Dialect/Quant", "platform/Dialect/Quant",
    ]),
    ("func conversions", ["include/kova/Dialect/Func/Transforms",
                          "platform/Dialect/Func/Transforms"]),
    ("TOSA dialect", ["include/kova/Dialect/Tosa", "platform/Dialect/Tosa"]),
    ("transforms library", ["include/tosa-transforms", "lib"]),
]

CHECKED_ROOTS = ["include", "platform", "lib"]
EXTENSIONS = (".h", ".cpp", ".def")
INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def layer_of(path):
    """The index of the layer whose longest folder contains `path`, or None."""
    best = None
    best_length = -1
    for index, (_, folders) in enumerate(LAYERS):
        for folder in folders:
            if path.startswith(folder + "/") and len(folder) > best_length:
                best, best_length = index, len(folder)
    return best


def resolve(root, including, name):
    """The tree-relative path an include names, or None for one outside the tree."""
    local = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(os.path.join(root, local)):
        return local
    public = os.path.normpath(os.path.join("include", name))
    if os.path.isfile(os.path.join(root, public)):
        return public
    return None


def check(root):
    problems = []
    for top in CHECKED_ROOTS:
        for directory, subdirs, files in os.walk(os.path.join(root, top)):
            subdirs.sort()
            for file in sorted(files):
                if not file.endswith(EXTENSIONS):
                    continue
                path = os.path.relpath(os.path.join(directory, file), root)
                own = layer_of(path)
                if own is None:
                    problems.append(f"{path}: in no layer of tools/tree-checks/check-layers.py")
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = resolve(root, path, match.group(1))
                        if target is None:
                            continue
                        other = layer_of(target)
                        if other is not None and other > own:
                            problems.append(
                                f"{path}:{number}: includes {match.group(1)}: "
                                f"{LAYERS[own][0]} may not use {LAYERS[other][0]}, "
                                f"a layer above it")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "..", "..")
    problems = check(os.path.abspath(root))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
