#!/usr/bin/env bash
# Usage: fuzz/run.sh BINARY SECONDS [extra libFuzzer flags]
# Runs the libFuzzer binary on a copy of the seed corpus for SECONDS and
# fails on any finding (crash, broken invariant, leak, timeout, memory).
# A longer run on several cores: fuzz/run.sh BINARY 600 -jobs=8 -workers=8
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BINARY SECONDS [libFuzzer flags]" >&2; exit 2; }
binary="$(realpath "$1")"
seconds="$2"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/findings"
cp "$here"/corpus/* "$work/corpus/"
cd "$work"
status=0
"$binary" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=8192 \
  -dict="$here/load.dict" -artifact_prefix="$work/findings/" -print_final_stats=1 "$@" "$work/corpus" \
  2>&1 | tee "$work/fuzz.log" || status=$?
# With -jobs every job writes its own fuzz-N.log.
executions="$(cat "$work"/fuzz*.log | awk '/stat::number_of_executed_units/ { n += $2 } END { print n + 0 }')"
echo "fuzz executions: $executions"
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
  keep="$here/corpus-run/findings"
  mkdir -p "$keep"
  cp -r "$work/findings/." "$keep/" 2>/dev/null || true
  echo "fuzz run failed (status $status); findings copied to $keep" >&2
  exit 1
fi
echo "fuzz run clean: $seconds s"
