#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the station need.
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
  # the program
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-serialport-dev libcurl4-openssl-dev
  fonts-dejavu-core
  # benchmark comparisons that are built in CI
  libswscale-dev
  # peers the tests start on loopback
  python3-pyftpdlib python3-dbusmock dbus socat xvfb xauth trayer curl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
