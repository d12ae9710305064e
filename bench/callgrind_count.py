"""The callgrind runner of the count-*.py scripts: runs one command under
callgrind and gives the instruction total of its summary line."""

import os
import re
import subprocess
import sys


def count_instructions(valgrind, args, workdir, collect):
    """Runs `args` under callgrind, collecting only inside the functions that
    `collect` (a list of --toggle-collect patterns) names, and gives the
    instructions counted; exits 2 when the run fails or has no summary."""
    out = os.path.join(workdir, "callgrind.out")
    cmd = [valgrind, "--tool=callgrind", "--callgrind-out-file=" + out]
    cmd += ["--toggle-collect=" + pattern for pattern in collect]
    cmd += args
    run = subprocess.run(cmd, capture_output=True, text=True)
    if run.returncode != 0:
        sys.stderr.write("failed: %s\n%s" % (" ".join(cmd), run.stderr[-2000:]))
        sys.exit(2)
    with open(out) as f:
        for line in f:
            m = re.match(r"^summary: (\d+)", line)
            if m:
                return int(m.group(1))
    sys.stderr.write("no summary in %s\n" % out)
    sys.exit(2)


def count_per_iteration(valgrind, bench, name, filter_name, workdir):
    """The instructions of one iteration of benchmark `name` of the Google
    Benchmark program `bench`: run once with one repetition and once with
    three (one iteration each), counting only inside the benchmark function,
    and half the difference, so that setup done on the first run (parsing a
    module) drops out. `filter_name` is the benchmark's full name, with its
    arguments."""
    def count(repetitions):
        # Collection starts off and is on only inside the benchmark function;
        # the pattern names the function itself and not the lambdas defined in
        # it, which would toggle collection off again.
        return count_instructions(
            valgrind, ["--collect-atstart=no", bench, "--benchmark_filter=^%s$" % filter_name,
                       "--benchmark_min_time=0.000001",
                       "--benchmark_repetitions=%d" % repetitions],
            workdir, ["*::%s(benchmark::State&)" % name])
    once = count(1)
    thrice = count(3)
    return (thrice - once) / 2
