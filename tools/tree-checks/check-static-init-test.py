#!/usr/bin/env python3
"""Tests of check-static-init.py: it fails, naming the constructor, on a library that has one,
and passes on one that has none.

Usage: check-static-init-test.py NM LIBRARY-WITH-CONSTRUCTOR LIBRARY-WITHOUT
"""

import os
import subprocess
import sys

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-static-init.py")


def main(argv):
    nm, with_constructor, without = argv[1:4]
    failures = 0
    bad = subprocess.run([sys.executable, CHECK, nm, with_constructor],
                         capture_output=True, text=True)
    lines = bad.stdout.splitlines()
    name = os.path.basename(with_constructor)
    if (bad.returncode != 1 or len(lines) != 1
            or not lines[0].startswith(f"{name}: static constructor _GLOBAL__sub_I_")):
        print(f"FAIL: a library with a static constructor: status {bad.returncode}, "
              f"output {lines!r}")
        failures += 1
    good = subprocess.run([sys.executable, CHECK, nm, without], capture_output=True, text=True)
    if good.returncode != 0 or good.stdout:
        print(f"FAIL: a library without: status {good.returncode}, output {good.stdout!r}")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
