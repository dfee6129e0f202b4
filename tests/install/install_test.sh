#!/usr/bin/env bash
# cmake --install into a temporary prefix; the tree is moved before anything runs from it, so
# the programs must find their libraries relative to themselves.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
. "$(dirname "$0")/checks.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wordfern-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
mv "$scratch/prefix" "$scratch/moved"
check_tree "$scratch/moved" "$source"
check_runs "$scratch/moved" "$source" "$version" "$scratch"
echo "install test passed"
