#!/usr/bin/env bash
# Configures and builds one flavour of the tree.
#   scripts/build.sh [normal|sanitize|thread|debug] [extra cmake args...]
# The build directory is build/<flavour>. VANTELO_TARGETS, when set, names the targets to build
# (blank-separated ninja targets) instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-normal}
shift || true
# The sanitizer flavours compile at -O1 with line tables only: enough for the sanitizers' stack
# traces, and far cheaper to build than full debug information.
# The debug flavour is CMake's Debug at -O0, where code that only works when the optimiser inlines
# it fails; without debug information, which CI never reads.
case "$flavour" in
  normal|debug) sanitize="" ;;
  sanitize) sanitize="address" ;;
  thread)   sanitize="thread" ;;
  *) echo "unknown flavour '$flavour' (normal, sanitize, thread, debug)" >&2; exit 2 ;;
esac
if [ -n "$sanitize" ]; then
  type=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1")
elif [ "$flavour" = debug ]; then
  type=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0)
else
  type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi

cmake -S . -B "build/$flavour" -G Ninja "${type[@]}" -DVANTELO_SANITIZE="$sanitize" "$@"
targets=()
for target in ${VANTELO_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "build/$flavour" "${targets[@]}"
