#!/usr/bin/env bash
# Holds the lines changed since a base commit to .clang-format, and only those:
# the existing code keeps its hand layout, new and edited lines follow the
# style. Prints clang-format's corrections and exits 1 when a changed line is
# not formatted; fix them with the command it prints.
#
#   tools/check_format.sh [BASE]
#
# BASE is, first found: the argument, $TUNEWRIGHT_FORMAT_BASE, the commit in
# tools/format_base.txt; the check starts where HEAD's history meets it. Changes in tracked files (committed, staged or not)
# count; a new file counts once it is added (git add -N is enough).
#
# Outside a git checkout, with the base commit missing (a shallow clone), or
# without clang-format, there is nothing to compare against: it says so and
# exits 0, so the check never fails for a reason that is not the code's.
# Run by CTest as Style.ChangedLinesFollowClangFormat.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

skip()
{
    echo "check_format: $1; nothing checked."
    exit 0
}

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || skip "$root is not a git checkout"

base="${1:-${TUNEWRIGHT_FORMAT_BASE:-}}"
if [[ -z "$base" && -f tools/format_base.txt ]]; then
    base="$(grep -v '^\s*#' tools/format_base.txt | grep -m1 -o '[^[:space:]]\+' || true)"
fi
[[ -n "$base" ]] || skip "no base commit given (tools/format_base.txt is missing or empty)"
git cat-file -e "$base^{commit}" 2>/dev/null || skip "the base commit $base is not in this clone"
# Lines this checkout changed since it forked from the base: a branch that
# started before the base is held only to its own changes.
from="$(git merge-base "$base" HEAD 2>/dev/null)" || skip "the base commit $base shares no history with HEAD"

# .clang-format was tuned on clang-format 14; another version may lay out a few
# constructs (lambdas above all) differently.
binary="${CLANG_FORMAT:-}"
if [[ -z "$binary" ]]; then
    for candidate in clang-format-14 clang-format; do
        if command -v "$candidate" >/dev/null; then binary="$candidate"; break; fi
    done
fi
[[ -n "$binary" ]] && command -v "$binary" >/dev/null || skip "clang-format is not installed"
git_clang_format=""
for candidate in git-clang-format-14 git-clang-format; do
    if command -v "$candidate" >/dev/null; then git_clang_format="$candidate"; break; fi
done
[[ -n "$git_clang_format" ]] || skip "git-clang-format is not installed"

# Only the project's own code; .deps and build trees are not tracked anyway.
paths=(src tests bench tools)
extensions=h,hpp,cpp,cc,cxx,inl,mm
out="$("$git_clang_format" --binary "$(command -v "$binary")" --style file --extensions "$extensions" \
       --diff "$from" -- "${paths[@]}" 2>&1)"
status=$?
if (( status != 0 )); then
    echo "$out"
    echo "check_format: git clang-format failed (exit $status)."
    exit 1
fi
if grep -q '^diff --git' <<<"$out"; then
    echo "$out"
    echo
    echo "check_format: the lines above changed since ${from:0:12} and do not follow .clang-format."
    # -f: the changes being checked are usually not committed yet.
    echo "Apply them to the changed lines only:  git clang-format -f --binary $binary $from -- ${paths[*]}"
    exit 1
fi
echo "check_format: every line changed since ${from:0:12} follows .clang-format ($("$binary" --version | grep -o 'version [0-9.]*'))."
exit 0
