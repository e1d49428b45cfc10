# Quiet steps for the test command; sourced by scripts/test.sh.
# Each step's output goes to a log in $REPORT_DIR: a step that passes prints
# one line, one that fails prints its log.
mkdir -p "$REPORT_DIR"
report_passed=0
report_failed=0
report_skipped=0

# quietly NAME COMMAND...: runs COMMAND with its output in NAME.log.
quietly() {
  local name="$1" start=$SECONDS status=0
  shift
  "$@" >"$REPORT_DIR/$name.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "  $name: ok ($((SECONDS - start)) s)"
  else
    echo "  $name: FAILED with status $status; its output:"
    cat "$REPORT_DIR/$name.log"
    return "$status"
  fi
}

# suite NAME CTEST-ARGS...: runs ctest, prints its summary line and, when a
# test fails, everything but the lines of the tests that passed.
suite() {
  local name="$1" log="$REPORT_DIR/$1.log" start=$SECONDS status=0
  shift
  ctest "$@" --output-on-failure >"$log" 2>&1 || status=$?
  local summary total failed skipped
  summary="$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary from ctest")"
  total="$(sed -nE 's/.* out of ([0-9]+)$/\1/p' <<<"$summary")"
  failed="$(sed -nE 's/.*, ([0-9]+) tests? failed.*/\1/p' <<<"$summary")"
  skipped="$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)"
  echo "  $name: $summary${skipped:+, $skipped skipped} ($((SECONDS - start)) s)"
  report_passed=$((report_passed + ${total:-0} - ${failed:-0} - skipped))
  report_failed=$((report_failed + ${failed:-0}))
  report_skipped=$((report_skipped + skipped))
  if [ "$status" -ne 0 ]; then
    grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* (Passed|Skipped) ' "$log" | grep -v -E '^ +Start +[0-9]+: '
    return "$status"
  fi
}

# gtest_counts LOG: adds a GoogleTest program's own summary to the counts.
gtest_counts() {
  local passed skipped
  passed="$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p' "$1")"
  skipped="$(sed -nE 's/^\[  SKIPPED \] ([0-9]+) tests?, listed below:$/\1/p' "$1")"
  echo "  $(basename "$1" .log): ${passed:-0} passed, ${skipped:-0} skipped"
  report_passed=$((report_passed + ${passed:-0}))
  report_skipped=$((report_skipped + ${skipped:-0}))
}

report_summary() {
  echo "$report_passed passed, $report_failed failed, $report_skipped skipped"
}
