#!/usr/bin/env python3
"""Checks that shared libraries run no code of their own when loaded: no static constructor
(a function named _GLOBAL__sub_I_..., which GCC and clang emit for a global whose initialiser
runs code). Passes are registered by one function the driver calls, never by a global.

Usage: check-static-init.py NM LIBRARY...
Prints one line per static constructor and exits with 1 when there is any, 0 otherwise.
"""

import os
import subprocess
import sys


def main(argv):
    if len(argv) < 3:
        print("usage: check-static-init.py NM LIBRARY...", file=sys.stderr)
        return 2
    nm = argv[1]
    found = 0
    for library in argv[2:]:
        result = subprocess.run([nm, "--defined-only", library], capture_output=True, text=True)
        if result.returncode != 0:
            print(f"{os.path.basename(library)}: nm failed: {result.stderr.strip()}")
            return 2
        for line in result.stdout.splitlines():
            symbol = line.split()[-1] if line.split() else ""
            if symbol.startswith("_GLOBAL__sub_I_"):
                print(f"{os.path.basename(library)}: static constructor {symbol}")
                found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
