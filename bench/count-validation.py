#!/usr/bin/env python3
"""Counts the instructions per operation of tosa-validate with callgrind.

The two modules defeat the validation pass's per-kind cache of operations that
passed the compliance steps: an elementwise chain of add, mul and clamp whose
clamps all have bounds of their own (a third of its operations miss the
cache), and a chain of clamps with distinct bounds (every operation misses).
Each is validated once by kova-opt under callgrind, outside and in strict
mode, counting only what the pass's run executes (parsing, verification and
printing are left out); the count is divided by the module's operations.

    bench/count-validation.py --kova-opt build/bin/kova-opt [--valgrind valgrind]

Prints one line per module and mode with the goal beside it; exits 1 when a
figure is above its goal, 2 when a run fails.
"""

import argparse
import os
import subprocess
import sys
import tempfile

from callgrind_count import count_instructions

HERE = os.path.dirname(os.path.abspath(__file__))

# (kind, operations, goal outside strict mode, goal in strict mode)
MODULES = [
    ("distinct-eltwise", 10000, 2000, 3000),
    ("distinct-clamps", 20000, 3000, 4500),
]

RUN_FUNCTION = "kova::tosa::TosaValidation::runOnOperation()"


def count(valgrind, kova_opt, model, strict, workdir):
    flag = "--tosa-validate" + ("=strict-op-spec-alignment" if strict else "")
    return count_instructions(valgrind, [kova_opt, model, flag, "-o", os.devnull], workdir,
                              [RUN_FUNCTION])


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kova-opt", required=True)
    parser.add_argument("--valgrind", default="valgrind")
    args = parser.parse_args(argv)
    over = False
    with tempfile.TemporaryDirectory() as workdir:
        for kind, ops, goal, strict_goal in MODULES:
            model = os.path.join(workdir, kind + ".kir")
            subprocess.run([sys.executable, os.path.join(HERE, "gen-model.py"), "--kind", kind,
                            "--ops", str(ops), "-o", model], check=True)
            for strict, limit in ((False, goal), (True, strict_goal)):
                per_op = count(args.valgrind, args.kova_opt, model, strict, workdir) / ops
                over |= per_op > limit
                print("%-17s %-10s %7.0f instructions per operation (goal: at most %d)" %
                      (kind, "strict" if strict else "not strict", per_op, limit))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
