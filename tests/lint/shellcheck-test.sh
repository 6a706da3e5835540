#!/bin/sh
# lint.shellcheck: every shell script of the project, those named *.sh, the
# bash completions (sourced, so without a #! line) and those without the
# suffix that start with a shell's #! line; settings in .shellcheckrc.
#   sh tests/lint/shellcheck-test.sh SOURCE
set -eu
SOURCE=$1
. "$(dirname "$0")/source-files.sh"
command -v shellcheck >/dev/null || { echo "shellcheck is missing (scripts/setup.sh installs it)"; exit 1; }
cd "$SOURCE"
LIST=$(mktemp)
trap 'rm -f "$LIST"' EXIT
source_files . '*' | while IFS= read -r file; do
    case $file in
    *.sh | ./packaging/bash-completion/* | packaging/bash-completion/*) echo "$file" ;;
    *)
        if [ -f "$file" ] && head -n 1 "$file" | grep -q -E '^#!.*/(ba|busybox |da)?sh( |$)'; then
            echo "$file"
        fi
        ;;
    esac
done >"$LIST"
[ -s "$LIST" ] || { echo "no shell scripts found"; exit 1; }
xargs shellcheck <"$LIST"
echo "shellcheck: $(wc -l <"$LIST") scripts clean"
