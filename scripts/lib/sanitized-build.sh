# shellcheck shell=bash
# Shared by the sanitizer gates (scripts/gates/30-sanitizers and
# 35-thread-sanitizer), which source it.

# Configures BUILD from the named preset of CMakePresets.json, builds it and
# runs its tests with the given ctest options.  The sanitizers write their
# reports under BUILD/sanitizer-reports (the caller's *SAN_OPTIONS name it
# in log_path), emptied first: any report fails the gate, also one raised in
# a child process whose failure a test expected.  Prints what failed, under
# the gate's name, and returns 1; returns 0 when the tests passed with no
# report.  CTEST_PARALLEL_LEVEL bounds the tests run at once (default: one
# a core).
sanitized_build_test_scan() {  # gate name, preset, build folder, ctest options...
  local gate=$1 preset=$2 build=$3
  shift 3
  local root reports status=0 report
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  cmake -S "$root" --preset "$preset" -B "$build" >/dev/null
  cmake --build "$build"
  reports=$build/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  (cd "$build" && ctest --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@") || status=$?
  if compgen -G "$reports/*" >/dev/null; then
    for report in "$reports"/*; do
      echo "---- $report" >&2
      head -n 60 "$report" >&2
    done
    echo "$gate: FAILED: sanitizer reports above (kept in $reports)" >&2
    return 1
  fi
  if ((status != 0)); then
    echo "$gate: FAILED: tests failed in the $preset build ($build)" >&2
    return 1
  fi
}
