#!/usr/bin/env python3
"""Counts the narrowing and conversion passes' instructions per operation
with callgrind, against their drivers alone.

Over the 100,000-operation elementwise chain, which none of them changes:
tosa-narrow-i64-to-i32 against a full conversion with its converter and
target and no patterns (NarrowingTypesBench), and
tosa-convert-integer-type-to-signless and tosa-downgrade-1-1-to-1-0 against
theirs (NarrowingBench). Only the benchmarks' timed loops are counted.

    bench/count-narrowing.py --bench-dir build/bin [--valgrind valgrind]

Prints one line per pass with its driver's count, the ratio and its goal;
exits 1 when a ratio is above its goal, 2 when a run fails.
"""

import argparse
import os
import sys
import tempfile

from callgrind_count import count_per_iteration

OPS = 100000

# (program, the pass's benchmark, its driver's benchmark, goal as a ratio)
PAIRS = [
    ("NarrowingTypesBench", "BM_NarrowNothingToNarrow", "BM_NarrowDriverAlone", 1.5),
    ("NarrowingBench", "BM_SignlessPass", "BM_SignlessDriverAlone", 1.5),
    ("NarrowingBench", "BM_DowngradePass", "BM_DowngradeDriverAlone", 1.5),
]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench-dir", required=True,
                        help="the folder of the NarrowingBench and NarrowingTypesBench programs")
    parser.add_argument("--valgrind", default="valgrind")
    args = parser.parse_args(argv)
    over = False
    with tempfile.TemporaryDirectory() as workdir:
        for program, pass_bench, driver_bench, goal in PAIRS:
            bench = os.path.join(args.bench_dir, program)
            per_op = {}
            for name in (pass_bench, driver_bench):
                per_op[name] = count_per_iteration(args.valgrind, bench, name, name, workdir) / OPS
            ratio = per_op[pass_bench] / per_op[driver_bench]
            over |= ratio > goal
            print("%-26s %6.0f instructions per operation, %-24s %6.0f: %5.2f (goal: at most %g)"
                  % (pass_bench, per_op[pass_bench], driver_bench, per_op[driver_bench], ratio,
                     goal))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
