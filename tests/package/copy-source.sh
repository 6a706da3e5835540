#!/bin/sh
# Copies the source tree as a packager would have it: without what .gitignore
# leaves out (build trees, an earlier package build's leftovers, the VCS):
#
#   copy-source.sh SOURCE_DIR DEST_DIR
#
# DEST_DIR is made; when it lies inside SOURCE_DIR it is left out of the copy.
set -eu
SRC=$(cd "$1" && pwd)
mkdir -p "$2"
DEST=$(cd "$2" && pwd)
case "$DEST/" in
    "$SRC"/*) inside="--exclude=./${DEST#"$SRC"/}" ;;
    *) inside="" ;;
esac
# shellcheck disable=SC2086 # $inside is one option or none
tar -C "$SRC" --exclude-vcs --exclude='./build*' --exclude='./obj-*' $inside -cf - . | tar -C "$DEST" -xf -
