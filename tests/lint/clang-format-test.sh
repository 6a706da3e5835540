#!/bin/sh
# lint.clang-format: every C++ and C file of the project as .clang-format
# lays it out. The fix: clang-format -i on the files named.
#   sh tests/lint/clang-format-test.sh SOURCE
set -eu
SOURCE=$1
. "$(dirname "$0")/source-files.sh"
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/setup.sh installs it)"; exit 1; }
cd "$SOURCE"
source_files . '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run -Werror
