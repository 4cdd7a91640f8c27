#!/usr/bin/env bash
# End-to-end run on full-size synthetic inputs.
#
#   run_fullsize.sh BUILD_DIR
#
# Generates the default inputs into a temporary directory, runs obsmatch
# there, confirming its two operator pauses, and checks that it ends with
# status 0 and leaves its run log. Exits 77 (skipped) when obsmatch is not
# built. Needs about 9 GB of memory.
set -euo pipefail
build="${1:?usage: run_fullsize.sh BUILD_DIR}"
build="$(cd "$build" && pwd)"
generator="$build/tools/make_inputs"
program="$build/evaluation/obsmatch"

work="$(mktemp -d "${TMPDIR:-/tmp}/obsmatch-fullsize-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$generator" "$work"
if [[ ! -x "$program" ]]; then
  echo "run_fullsize: $program is not built; skipped"
  exit 77
fi

cd "$work"
status=0
printf '\n\n' | "$program" >obsmatch.out 2>obsmatch.err || status=$?
if [[ $status -ne 0 ]]; then
  echo "run_fullsize: obsmatch ended with status $status"
  tail -n 20 obsmatch.out obsmatch.err
  exit 1
fi
if [[ ! -f nbsta.dat ]]; then
  echo "run_fullsize: obsmatch wrote no nbsta.dat"
  exit 1
fi
echo "run_fullsize: obsmatch ended normally"
cat make_inputs_manifest.txt nbsta.dat
