#!/usr/bin/env bash
# Configures and builds one flavour of the tree.
#   scripts/build.sh [normal|sanitize|thread] [extra cmake args...]
# The build directory is build/<flavour>.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-normal}
shift || true
case "$flavour" in
  normal)   sanitize="" ;;
  sanitize) sanitize="address" ;;
  thread)   sanitize="thread" ;;
  *) echo "unknown flavour '$flavour' (normal, sanitize, thread)" >&2; exit 2 ;;
esac

cmake -S . -B "build/$flavour" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTELO_SANITIZE="$sanitize" "$@"
cmake --build "build/$flavour"
