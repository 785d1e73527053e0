#!/usr/bin/env bash
# A build's tests that mostly wait (the idle reader behind the balancer holds
# still for two minutes, a flood's minute at the balancer runs out), run in
# the background beside the rest of the work so that nothing waits for them
# but the end, and beside each other.
#   waiting-tests.sh start BUILD REGEX   runs `ctest -R REGEX` in BUILD in the background
#   waiting-tests.sh wait BUILD          blocks until it has ended; prints its output, exits with its status
set -euo pipefail
action=${1:-}
build=${2:-}
state=$build/Testing/waiting-tests

case $action in
  start)
    [[ -n ${3:-} ]] || { echo "usage: waiting-tests.sh start BUILD REGEX" >&2; exit 2; }
    mkdir -p "$state"
    rm -f "$state/status" "$state/output"
    # The lock is held for as long as the tests run, by the background
    # subshell's copy of descriptor 9: `wait` takes it once they have ended.
    exec 9>"$state/lock"
    flock 9
    (
      status=0
      ctest --test-dir "$build" --output-on-failure --no-tests=error -j 4 -R "$3" || status=$?
      echo "$status" >"$state/status"
    ) </dev/null >"$state/output" 2>&1 &
    ;;
  wait)
    [[ -f $state/lock ]] || { echo "waiting-tests.sh: nothing was started in $build" >&2; exit 2; }
    flock "$state/lock" true
    cat "$state/output"
    exit "$(cat "$state/status")"
    ;;
  *)
    echo "usage: waiting-tests.sh start BUILD REGEX | wait BUILD" >&2
    exit 2
    ;;
esac
