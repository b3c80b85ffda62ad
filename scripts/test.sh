#!/usr/bin/env bash
# Installs what is missing, checks the format of the changed files, then builds and runs every
# test suite: the normal build (and clang-tidy on the changed files over its compile commands),
# the ASan+UBSan build, a ThreadSanitizer build of the tests where threads meet, the Debian
# package installed into a fresh Debian 12 root (then booted to run the station under systemd),
# and the arm64 build under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/lint.sh format
# No source includes a layer above its own (seconds; the build would fail later on most).
bash scripts/check_layers.sh

run_flavour() {
  local flavour=$1 label=${2:-}
  shift $(($# < 2 ? $# : 2))
  bash scripts/build.sh "$flavour" "$@"

  local filter=()
  [ -n "$label" ] && filter=(-L "$label")
  QT_QPA_PLATFORM=offscreen ctest --test-dir "build/$flavour" --output-on-failure \
    -j "$(nproc)" --timeout 300 "${filter[@]}" ${VANTELO_CTEST_EXCLUDE:+-E "$VANTELO_CTEST_EXCLUDE"}
}

# Warnings are errors in the normal build; the sanitizer builds, at -O1, only run the tests (GCC's
# flow warnings are unreliable under instrumentation).
run_flavour normal "" -DVANTELO_WERROR=ON
bash scripts/lint.sh tidy
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_flavour sanitize "" -DVANTELO_BENCH=OFF
# ThreadSanitizer: the library's threads and the FTP control and the S3 publisher, whose worker
# threads meet the GUI thread. The station's tick and the web server's slow-reader test run in the
# other two builds: their threads meet only inside Qt, whose uninstrumented wait conditions TSan
# misreads.
TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/scripts/tsan_qt.supp" \
  VANTELO_TARGETS="medialib/all test_ftp_curl_control test_s3_publisher test_s3_signing" \
  VANTELO_CTEST_EXCLUDE="test_ftp_transport|slow_reader_test" run_flavour thread threads \
  -DVANTELO_BENCH=OFF
# -O0: the library and the station's tests, built as no optimised flavour builds them (a call the
# optimiser would have inlined is really made there).
VANTELO_TARGETS="medialib/all station/all" bash scripts/build.sh debug -DVANTELO_WERROR=ON \
  -DVANTELO_BENCH=OFF
for part in medialib station; do
  QT_QPA_PLATFORM=offscreen ctest --test-dir "build/debug/$part" --output-on-failure \
    -j "$(nproc)" --timeout 300
done
# The package: built, checked, installed into a fresh Debian root, run there, booted with
# systemd-nspawn to run the station as a user service, and purged.
bash scripts/package_test.sh
# The arm64 build: Korrin32's and Ostrel32's tests and a headless station from the arm64
# package, under qemu-user.
bash scripts/cross_arm64.sh
