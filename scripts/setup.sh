#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the station need.
#   scripts/setup.sh          what the build, the tests and the station need
#   scripts/setup.sh bench    that, and the peers the benchmarks in bench/ compare against, which
#                             the tests never need (the bench scripts run this themselves)
# Idempotent: packages already present are skipped by apt; safe to run before every build.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format clang-tidy
  # test and benchmark frameworks
  libgtest-dev libgmock-dev libbenchmark-dev
  # Korrin32
  libgsm1-dev libgsm-tools libv4l-dev libasound2-dev
  # Ostrel32 and JPEG checks in tests
  libturbojpeg0-dev libjpeg-dev
  # motion masks (PGM or PNG)
  libpng-dev
  # the program
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-serialport-dev libcurl4-openssl-dev
  # the program's translations (lrelease through CMake's Qt6LinguistTools), and Qt's own for the
  # buttons of its message boxes and file dialogs
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  libssl-dev
  fonts-dejavu-core
  # benchmark comparisons that are built in CI
  libswscale-dev
  # time-lapse films: H.264 through libavcodec (libx264), MP4 through libavformat; ffmpeg and
  # ffprobe check the films in tests and are the peer of the benchmark
  libavcodec-dev libavformat-dev ffmpeg
  # peers the tests start on loopback (vsftpd and sshd with configurations of their own)
  python3-pyftpdlib python3-dbusmock dbus socat xvfb xauth trayer curl wget
  vsftpd openssh-server openssh-client openssl
  # the web server's TLS checked by an outside scanner (bench/tls_check.sh, against 127.0.0.1)
  testssl.sh
  # a single-node Ceph cluster with its RADOS Gateway, the S3 store the tests publish into
  ceph-mon ceph-osd radosgw ceph-common
  # the live view's real clients: a browser driven through its DevTools protocol, and ffmpeg
  chromium python3-websocket ffmpeg
  # libcurl's manual pages (curl_easy_setopt and the rest)
  libcurl4-doc
  # the package, its icons and its test in a fresh Debian root
  librsvg2-bin lintian desktop-file-utils appstream debootstrap
  # the arm64 cross build: compilers, the extractor of its arm64 root, qemu-user for its tests
  crossbuild-essential-arm64 mmdebstrap qemu-user-static
  # the booted-container test of the user units
  systemd-container
)

# The benchmarks' peers and load: single-worker nginx and ApacheBench (bench/webserver_bench.sh),
# inotifywait watching what the station writes (bench/station_bench.sh).
bench_packages=(nginx apache2-utils inotify-tools)

for group in "$@"; do
  case "$group" in
    bench) packages+=("${bench_packages[@]}") ;;
    *) echo "unknown package group '$group' (bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
# Installing vsftpd, openssh-server and Ceph must not start them: the tests run their own instances
# on free loopback ports, and a system service would bind ports 21 and 22 on every interface. The
# standard policy-rc.d hook tells the package scripts not to start services, for this install
# only (a policy the machine already has is left as it is).
policy=/usr/sbin/policy-rc.d
own_policy=
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" > /dev/null
  "${sudo_cmd[@]}" chmod 755 "$policy"
  own_policy=1
fi
status=0
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}" || status=$?
[ -z "$own_policy" ] || "${sudo_cmd[@]}" rm -f "$policy"
exit $status
