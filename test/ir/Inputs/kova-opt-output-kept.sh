#!/bin/bash
# usage: kova-opt-output-kept.sh INPUT [kova-opt arguments...]
# Runs kova-opt on a copy of INPUT with -o naming an existing file, then with -o naming the
# input itself, and expects each run to fail with exit status 1, both files to be byte for byte
# as they were and no other file to be left beside them. Standard error goes to standard output.
set -u
input=$1
shift
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
printf 'previous output\n' > "$dir/out"
cp "$input" "$dir/in.kir"
for target in "$dir/out" "$dir/in.kir"; do
  kova-opt "$dir/in.kir" "$@" -o "$target" 2>&1 >/dev/null
  status=$?
  if [ "$status" -ne 1 ]; then
    echo "exit status $status with -o $target"
    exit 1
  fi
done
printf 'previous output\n' | cmp - "$dir/out" || exit 1
cmp "$input" "$dir/in.kir" || exit 1
left=$(cd "$dir" && ls -A | tr '\n' ' ')
if [ "$left" != "in.kir out " ]; then
  echo "files left: $left"
  exit 1
fi
