#!/usr/bin/env bash
# Runs every fuzz target of a build for a set time, side by side, and prints
# each one's final figures (executions, coverage). Everything they write
# stays in the build folder: the logs in logs/, new inputs in corpus/, crash,
# leak and timeout inputs in artifacts/, and whatever libFuzzer writes into
# its working folder, which is the build folder too. The seeds in
# fuzz/corpus/<target>/ are only read.
# Fails when any target finds a crash, a leak or a sanitizer report.
#   run_fuzzers.sh <build dir> <seconds per target> [target ...]
set -uo pipefail
build=$(cd "$1" && pwd) || exit 2
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
cd "$build" || exit 2
if (($#)); then targets=("$@"); else mapfile -t targets <"$build/fuzz_targets.txt"; fi

mkdir -p "$build/logs" "$build/artifacts"
pids=()
for target in "${targets[@]}"; do
  [[ -n $target ]] || continue
  mkdir -p "$build/corpus/$target"
  seeds=()
  [[ -d $here/corpus/$target ]] && seeds=("$here/corpus/$target")
  "$build/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" \
    "$build/corpus/$target" "${seeds[@]}" >"$build/logs/$target.log" 2>&1 &
  pids+=("$!:$target")
done

failed=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  target=${entry#*:}
  if wait "$pid"; then status=ok; else status=FAILED; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log")
  coverage=$(grep -E '^#[0-9]+' "$build/logs/$target.log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+')
  printf '%-22s %-6s runs: %-10s %s\n' "$target" "$status" "${runs:-?}" "${coverage:-}"
  if [[ $status == FAILED ]]; then
    grep -E 'ERROR|SUMMARY|check failed|Test unit written' "$build/logs/$target.log" | head -n 20
  fi
done
exit $failed
