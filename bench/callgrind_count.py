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
