#!/usr/bin/env bash
# scripts/run --help explains the script and its options and does nothing else: it must return
# at once with status 0, before installing or building anything.
set -uo pipefail
script="$1/scripts/run"
out=$(BUILD_DIR=/nonexistent/run-help "$script" --help 2>&1)
status=$?
fail=0
[ "$status" -eq 0 ] || { echo "--help exited $status"; fail=1; }
for word in install-deps builds "data folder" "simulated tester" --ftp --central --help; do
  grep -q -- "$word" <<<"$out" || { echo "--help does not mention: $word"; fail=1; }
done
[ -e /nonexistent/run-help ] && { echo "--help started a build"; fail=1; }
"$script" --no-such-option >/dev/null 2>&1
status=$?
[ "$status" -eq 2 ] || { echo "an unknown option exited $status, not 2"; fail=1; }
exit "$fail"
