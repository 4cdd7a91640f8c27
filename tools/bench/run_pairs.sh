#!/usr/bin/env bash
# run_pairs.sh BUILD_DIR INPUT_DIR [PAIRS]
#
# Runs obsmatch on the inputs in INPUT_DIR side by side with its floor
# (bench_floor: every input read through netCDF, one single-threaded write
# of the full cube), PAIRS times (default 5, at least 3), floor first in
# each pair, and prints each pair's wall times, the ratio obsmatch / floor,
# the median ratio and obsmatch's peak RSS. Then one more obsmatch run with
# its standard output time-stamped gives the phase times.
#
# Each pair holds the full-size memory lock /tmp/obsmatch-fullsize.lock
# while it runs (the memory of a full run: tests/e2e/run_memory.hpp).
# obsmatch runs in a scratch directory holding links to the inputs; its
# outputs are removed.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: run_pairs.sh BUILD_DIR INPUT_DIR [PAIRS]" >&2
  exit 2
fi
build=$(readlink -f "$1")
inputs=$(readlink -f "$2")
pairs=${3:-5}
[ "$pairs" -ge 3 ] || { echo "run_pairs.sh: at least 3 pairs" >&2; exit 2; }
obsmatch=$build/evaluation/obsmatch
floor=$build/tools/bench_floor
lock=/tmp/obsmatch-fullsize.lock
for f in "$obsmatch" "$floor"; do [ -x "$f" ] || { echo "run_pairs.sh: $f missing (build first)" >&2; exit 1; }; done

work=$(mktemp -d /tmp/run_pairs-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A fresh run directory with links to the inputs.
fresh_run_dir() {
  rm -rf "$work/run"
  mkdir "$work/run"
  for f in "$inputs"/*; do ln -s "$f" "$work/run/"; done
}

# timed OUT_FILE COMMAND...: wall, user and system seconds and peak RSS (KiB).
timed() {
  local out=$1
  shift
  /usr/bin/time -f '%e %U %S %M' -o "$out" "$@"
}

# The lock is held on descriptor 9 from lock_full_size to unlock_full_size.
exec 9>>"$lock"
lock_full_size() { flock 9; }
unlock_full_size() { flock -u 9; }

echo "machine: $(nproc) cores; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "pair  floor_s (user sys)   obsmatch_s (user sys)   ratio   obsmatch_peak_RSS_GiB"
ratios=()
rss=()
for ((p = 1; p <= pairs; ++p)); do
  fresh_run_dir
  lock_full_size
  timed "$work/floor.t" "$floor" "$inputs" 2>"$work/floor.err" || { cat "$work/floor.err" >&2; exit 1; }
  (cd "$work/run" && printf '\n\n' | timed "$work/obs.t" "$obsmatch" >stdout.txt 2>stderr.txt) ||
    { echo "run_pairs.sh: obsmatch failed, see $work/run (kept)" >&2; trap - EXIT; exit 1; }
  unlock_full_size
  read -r fw fu fs _ <"$work/floor.t"
  read -r ow ou os om <"$work/obs.t"
  ratio=$(awk -v a="$ow" -v b="$fw" 'BEGIN { printf "%.3f", a / b }')
  gib=$(awk -v k="$om" 'BEGIN { printf "%.3f", k / 1048576 }')
  ratios+=("$ratio")
  rss+=("$gib")
  printf '%4d  %6.2f (%5.2f %5.2f)   %6.2f (%5.2f %5.2f)     %s   %s\n' "$p" "$fw" "$fu" "$fs" "$ow" "$ou" "$os" "$ratio" "$gib"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "median ratio obsmatch / floor: $(median "${ratios[@]}")"
echo "obsmatch peak RSS GiB: median $(median "${rss[@]}"), max $(printf '%s\n' "${rss[@]}" | sort -g | tail -1)"
echo "floor figures of the last pair: $(cat "$work/floor.err")"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

# Phase times from one more run, its records time-stamped as they come
# (standard output line-buffered): the inputs and grid steps up to the
# monthly file's operator pause, the monthly loop (348 reads and the cube),
# extrapol2 up to "end extrapol", and the outputs to the end.
fresh_run_dir
lock_full_size
(cd "$work/run" && printf '\n\n' | stdbuf -oL "$obsmatch" 2>stderr.txt |
  perl -MTime::HiRes=time -ne 'BEGIN { $t0 = time } printf "%.3f %s", time - $t0, $_' >stamped.txt)
unlock_full_size
awk '
  /waiting: press Enter/ { pause = $1 }
  $2 == 1987 && $3 == 97 && first == "" { first = $1 }
  $2 == 2016 && $3 == 444 { loop_end = $1 }
  /end extrapol/ { sums_end = $1 }
  { last = $1 }
  END {
    printf "phases (s): inputs and grids %.2f; monthly loop %.2f (first month read at %.2f); extrapol2 %.2f; outputs %.2f; to the last record %.2f\n",
      pause, loop_end - pause, first, sums_end - loop_end, last - sums_end, last
  }' "$work/run/stamped.txt"
