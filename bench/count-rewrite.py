#!/usr/bin/env python3
"""Counts the rewrite drivers' own instructions per operation with callgrind.

Over the 100,000-operation elementwise chain of RewriteBench: the bare walk
(every operation, each operand and result type read), the greedy driver with
patterns that never match (BM_GreedyNoMatch) and a full conversion with
nothing to convert (BM_FullConversionNothingToConvert). Each benchmark runs
under callgrind once with one repetition and once with three, counting only
what the benchmark function executes; the difference is two runs of its
timed loop (the module is parsed once, in the first), divided by the
operations.

    bench/count-rewrite.py --bench build/bin/RewriteBench [--valgrind valgrind]

Prints one line per benchmark, the drivers' with their ratio to the bare walk
and its goal; exits 1 when a ratio is above its goal, 2 when a run fails.
"""

import argparse
import sys
import tempfile

from callgrind_count import count_per_iteration

OPS = 100000

# (benchmark, goal as a multiple of the bare walk, or None for the walk)
BENCHMARKS = [
    ("BM_BareWalk", None),
    ("BM_GreedyNoMatch", 5.0),
    ("BM_FullConversionNothingToConvert", 6.0),
]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", required=True, help="the RewriteBench program")
    parser.add_argument("--valgrind", default="valgrind")
    args = parser.parse_args(argv)
    over = False
    walk = None
    with tempfile.TemporaryDirectory() as workdir:
        for name, goal in BENCHMARKS:
            per_op = count_per_iteration(args.valgrind, args.bench, name,
                                         "%s/%d" % (name, OPS), workdir) / OPS
            if goal is None:
                walk = per_op
                print("%-34s %6.0f instructions per operation" % (name, per_op))
                continue
            ratio = per_op / walk
            over |= ratio > goal
            print("%-34s %6.0f instructions per operation, %5.2f times the walk (goal: at most %g)"
                  % (name, per_op, ratio, goal))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
