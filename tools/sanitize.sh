#!/usr/bin/env bash
# Builds the tests with sanitizers and runs them: every test program under
# AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/), and the suites
# that run threads of their own (audio, analysis, app, persistence) under
# ThreadSanitizer (build-tsan/). Separate trees, so the normal build/ stays as
# it is; ccache keeps rebuilds cheap. Not part of tools/test.sh: a full run
# takes long on a small machine.
#
#   tools/sanitize.sh [asan|tsan|all] [SUITE...] [-- GTEST_ARGS...]
#     tools/sanitize.sh                       both, every suite
#     tools/sanitize.sh asan document lyricio
#     tools/sanitize.sh tsan audio -- --gtest_filter='PracticeEngine*'
#
# A suite fails when a test fails or a sanitizer reports; the reports are in
# build-<kind>/sanitize-logs/<suite>.log. The suppression files in
# tools/sanitizers/ name library code only, never the project's own.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

kind="${1:-all}"
[[ $# -gt 0 ]] && shift
case "$kind" in
    asan|tsan|all) ;;
    *) echo "usage: tools/sanitize.sh [asan|tsan|all] [SUITE...] [-- GTEST_ARGS...]" >&2; exit 2 ;;
esac
suites=()
while [[ $# -gt 0 && "$1" != "--" ]]; do suites+=("$1"); shift; done
[[ "${1:-}" == "--" ]] && shift
gtest_args=("$@")

export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="${JOBS:-2}"
supp="$root/tools/sanitizers"

# Every folder of tests/ with tests of its own has a program.
all_suites=()
for dir in tests/*/; do
    name="$(basename "$dir")"
    compgen -G "$dir*Test.cpp" >/dev/null && all_suites+=("$name")
done
threaded_suites=(audio analysis app persistence)

# Reports carry whole stacks; a sanitizer finding fails the program, as a
# failed test does. Leaks are checked at exit (LeakSanitizer, part of ASan).
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=1:abort_on_error=0:symbolize=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1:history_size=4:halt_on_error=0:exitcode=66"

failed=()

run_kind()
{
    local tree="$1" sanitize="$2"; shift 2
    local wanted=("$@") targets=() suite status
    for suite in "${wanted[@]}"; do targets+=("tunewright_tests_$suite"); done

    echo "== $tree: -DTUNEWRIGHT_SANITIZE=$sanitize, ${wanted[*]}"
    # -O1, as the sanitizers advise: reports stay exact and the build is much
    # quicker than at -O2; NDEBUG as in the normal build.
    local started=$SECONDS
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUNEWRIGHT_SANITIZE="$sanitize" \
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" >/dev/null \
        || { failed+=("$tree: configure"); return; }
    cmake --build "$tree" -j"$jobs" --target "${targets[@]}" \
        || { failed+=("$tree: build"); return; }
    echo "-- $tree: built in $((SECONDS - started)) s"
    started=$SECONDS

    mkdir -p "$tree/sanitize-logs"
    for suite in "${wanted[@]}"; do
        echo "-- $tree: tunewright_tests_$suite"
        # The tests run from the build tree, as CTest runs them; without a
        # display, as on a build machine (the ui suite skips its on-screen cases).
        (cd "$tree" && env -u DISPLAY "bin/tunewright_tests_$suite" "${gtest_args[@]}") \
            > "$tree/sanitize-logs/$suite.log" 2>&1
        status=$?
        grep -E '^(\[  (PASSED|FAILED)|SUMMARY: |WARNING: ThreadSanitizer|==[0-9]+==ERROR)' "$tree/sanitize-logs/$suite.log" | sort | uniq -c
        (( status == 0 )) || failed+=("$tree: $suite (exit $status, see $tree/sanitize-logs/$suite.log)")
    done
    echo "-- $tree: tests ran in $((SECONDS - started)) s"
}

pick()
{
    # The suites asked for, or the default list.
    if [[ ${#suites[@]} -gt 0 ]]; then printf '%s\n' "${suites[@]}"; else printf '%s\n' "$@"; fi
}

if [[ "$kind" == asan || "$kind" == all ]]; then
    mapfile -t chosen < <(pick "${all_suites[@]}")
    run_kind build-asan address,undefined "${chosen[@]}"
fi
if [[ "$kind" == tsan || "$kind" == all ]]; then
    mapfile -t chosen < <(pick "${threaded_suites[@]}")
    run_kind build-tsan thread "${chosen[@]}"
fi

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "sanitize: failed:"
    printf '  %s\n' "${failed[@]}"
    exit 1
fi
echo "sanitize: clean."
