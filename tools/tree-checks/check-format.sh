#!/usr/bin/env bash
# Fails, listing the differences, when a C++ source or header of the tree is not as clang-format
# (with the committed .clang-format) writes it. Run by .ci/run; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  # Not a git checkout (or one git refuses to read): every source outside the build trees.
  mapfile -t files < <(find . \( -path './.git' -o -path './build*' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
if [[ ${#files[@]} -eq 0 ]]; then
  echo "check-format: no C++ files found" >&2
  exit 1
fi
clang-format --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files formatted"
