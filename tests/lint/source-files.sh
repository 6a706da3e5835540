# Sourced by the lint tests: source_files SOURCE PATTERN... lists the
# project's files matching the patterns, one a line: those git tracks, or in
# a copy without git (or where git is missing) every such file outside the
# build trees and the version control's own folder.
# shellcheck shell=sh
source_files() {
    root=$1
    shift
    if command -v git >/dev/null && git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$root" ls-files -- "$@"
    else
        for pattern in "$@"; do
            (cd "$root" && find . \( -path './build*' -o -path ./.git -o -path './obj-*' \) -prune -o -type f -name "$pattern" -print | sed 's|^\./||')
        done
    fi
}
