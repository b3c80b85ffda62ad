#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test suite: the normal build, the
# ASan+UBSan build, and a ThreadSanitizer build of the tests where threads meet.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

run_flavour() {
  local flavour=$1 label=${2:-}
  shift $(($# < 2 ? $# : 2))
  bash scripts/build.sh "$flavour" -DVANTELO_WERROR=ON "$@"

  local filter=()
  [ -n "$label" ] && filter=(-L "$label")
  QT_QPA_PLATFORM=offscreen ctest --test-dir "build/$flavour" --output-on-failure \
    -j "$(nproc)" --timeout 300 "${filter[@]}"
}

run_flavour normal
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_flavour sanitize
TSAN_OPTIONS=halt_on_error=1 run_flavour thread threads -DVANTELO_PARTS=medialib -DVANTELO_BENCH=OFF
