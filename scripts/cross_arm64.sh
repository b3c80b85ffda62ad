#!/usr/bin/env bash
# The arm64 build (Raspberry Pi 3, 4, 5 and boards like them), cross-compiled on an x86-64 Debian 12
# machine and tested under qemu-user:
#   scripts/cross_arm64.sh libraries   Korrin32, Ostrel32 and their tests, run under qemu, and the
#                                      check that the converters' NEON code ran
#   scripts/cross_arm64.sh station     the program, build/arm64/vantelo_VERSION_arm64.deb, and a
#                                      headless station from that package under qemu
#   scripts/cross_arm64.sh all         both (the default; scripts/test.sh runs it)
# The arm64 libraries come from an arm64 Debian root in build/arm64-sysroot that mmdebstrap
# extracts from Debian's mirror (VANTELO_DEBIAN_MIRROR names another), never from the build
# machine's own packages: installing arm64 development packages beside the machine's amd64 ones
# (multiarch) forces every shared amd64 library to the mirror's version, libc6 included. The root
# is made again only when its package list changes. Performance under qemu means nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-all}
case "$mode" in
  libraries | station | all) ;;
  *) echo "usage: scripts/cross_arm64.sh [libraries|station|all]" >&2; exit 2 ;;
esac

mirror=${VANTELO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
sysroot=$PWD/build/arm64-sysroot
build=build/arm64
emulator=(qemu-aarch64-static -L "$sysroot")

# The arm64 packages the build links and the tests and the station load at run time.
packages=(
  libc6-dev libstdc++-12-dev libgtest-dev libgmock-dev
  libgsm1-dev libv4l-dev libasound2-dev libturbojpeg0-dev libjpeg-dev libpng-dev libssl-dev
  libavcodec-dev libavformat-dev libswscale-dev
  qt6-base-dev qt6-multimedia-dev qt6-serialport-dev qt6-tools-dev libcurl4-openssl-dev
  fonts-dejavu-core
)

step() { echo "arm64: $*"; }
fail() { echo "arm64 FAILED: $*" >&2; exit 1; }

make_sysroot() {
  local stamp=$sysroot/.vantelo-packages want
  want="$mirror ${packages[*]}"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    return
  fi
  step "extracting an arm64 Debian 12 root into $sysroot"
  rm -rf "$sysroot"
  mkdir -p build
  # Extracting needs no arm64 code to run, so no qemu and no binfmt (a second debootstrap stage
  # would need both); no maintainer script runs, which a sysroot does not need.
  mmdebstrap --variant=extract --architectures=arm64 --skip=cleanup/apt/cache \
    --include="$(IFS=,; echo "${packages[*]}")" bookworm "$sysroot" "$mirror" \
    >build/arm64-sysroot.log 2>&1 || { tail -n 20 build/arm64-sysroot.log >&2; fail "mmdebstrap"; }

  # Links that name an absolute path would lead the linker and qemu out of the root.
  find "$sysroot/usr" "$sysroot/lib" "$sysroot/etc" -type l -lname '/*' -print0 |
    while IFS= read -r -d '' link; do
      ln -sfn "$(realpath -m -s --relative-to="$(dirname "$link")" "$sysroot$(readlink "$link")")" \
        "$link"
    done

  # dpkg-shlibdeps finds the dependencies of the package's binaries in the root's libraries when
  # the root looks like a package tree with the shlibs and symbols of every package in it.
  mkdir -p "$sysroot/DEBIAN"
  : >"$sysroot/DEBIAN/shlibs"
  : >"$sysroot/DEBIAN/symbols"
  local deb
  for deb in "$sysroot"/var/cache/apt/archives/*.deb; do
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO --wildcards './shlibs' >>"$sysroot/DEBIAN/shlibs" \
      2>/dev/null || true
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO --wildcards './symbols' >>"$sysroot/DEBIAN/symbols" \
      2>/dev/null || true
  done
  rm -rf "$sysroot/var/cache/apt/archives"

  # Qt's translation tools run while the program is built, so the root's arm64 ones are replaced
  # by the build machine's own.
  local tool
  for tool in lrelease lupdate lconvert; do
    ln -sfn "/usr/lib/qt6/bin/$tool" "$sysroot/usr/lib/qt6/bin/$tool"
  done
  echo "$want" >"$stamp"
}

# GNUInstallDirs picks Debian's multiarch library directory only for native builds.
configure() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_INSTALL_LIBDIR=lib/aarch64-linux-gnu \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DVANTELO_ARM64_SYSROOT="$sysroot" \
    -DCPACK_DEBIAN_PACKAGE_ARCHITECTURE=arm64 -DVANTELO_BENCH=OFF -DVANTELO_WERROR=ON \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >"$build-configure.log" \
    || { cat "$build-configure.log" >&2; fail "cmake"; }
}

libraries() {
  step "Korrin32, Ostrel32 and their tests"
  cmake --build "$build" --target medialib/all ostrel32/all
  # Test discovery ran every test binary under qemu already; CTest runs them there again.
  local dir
  for dir in medialib ostrel32; do
    ctest --test-dir "$build/$dir" --output-on-failure -j "$(nproc)" --timeout 300
  done
  step "the converters' NEON code under qemu"
  /usr/bin/python3 scripts/arm64_neon_check.py "$build" "${emulator[@]}"
}

station() {
  step "the station and its package"
  # The package's Depends: dpkg-shlibdeps looks for the libraries in the sysroot (-S), whose
  # DEBIAN directory holds their shlibs and symbols; CPack calls it by name.
  local wrapper=$PWD/$build/shlibdeps-wrapper
  mkdir -p "$wrapper"
  printf '#!/bin/sh\nexec /usr/bin/dpkg-shlibdeps -S"%s" "$@"\n' "$sysroot" \
    >"$wrapper/dpkg-shlibdeps"
  chmod 755 "$wrapper/dpkg-shlibdeps"
  local deb
  deb=$(PATH="$wrapper:$PATH" DEB_HOST_ARCH=arm64 VANTELO_PACKAGE_BUILD="$build" \
    bash scripts/package.sh | tail -n 1)
  case "$deb" in *_arm64.deb) ;; *) fail "no arm64 package: $deb" ;; esac
  dpkg-deb -f "$deb" Package Version Architecture Depends
  step "built $deb"
  lintian --fail-on error,warning "$deb" || fail "lintian"
  smoke_test "$deb"
}

# A headless station from the package's files under qemu: it starts on the virtual camera,
# writes a picture and serves it on loopback.
smoke_test() {
  local deb=$1 work=$PWD/$build/smoke port=18790
  rm -rf "$work"
  mkdir -p "$work/config/Palomir" "$work/pictures" "$work/run"
  chmod 700 "$work/run"
  dpkg-deb -x "$deb" "$work/root"
  cat >"$work/config/Palomir/Vantelo.ini" <<INI
[Settings]
AutoStart=True
TargetDirectoryOfImage=$work/pictures/tarnix.jpg
CaptureRate=1
WebServer=True
WebServerPort=$port
SoundSetting=0
INI
  step "a headless station under qemu, web server on 127.0.0.1:$port"
  env HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_RUNTIME_DIR="$work/run" KORRIN32_DRIVERS=virtual:rgb24-160x120 \
    LD_LIBRARY_PATH="$work/root/usr/lib/aarch64-linux-gnu" \
    QT_PLUGIN_PATH="$sysroot/usr/lib/aarch64-linux-gnu/qt6/plugins" \
    "${emulator[@]}" "$work/root/usr/bin/vantelo" --headless 2>"$work/station.log" &
  local station=$! fetched=""
  for _ in $(seq 120); do
    if curl -sf -o "$work/tarnix.jpg" "http://127.0.0.1:$port/tarnix.jpg" &&
      [ "$(head -c 2 "$work/tarnix.jpg" | od -An -tx1 | tr -d ' ')" = ffd8 ]; then
      fetched=yes
      break
    fi
    kill -0 "$station" 2>/dev/null || break
    sleep 0.5
  done
  kill -TERM "$station" 2>/dev/null || true
  local status=0
  wait "$station" || status=$?
  cat "$work/station.log"
  [ -n "$fetched" ] || fail "no picture from the arm64 station's web server"
  [ "$status" -eq 0 ] || fail "the arm64 station ended with status $status on SIGTERM"
  step "the station wrote and served $(stat -c %s "$work/tarnix.jpg") bytes of JPEG"
}

make_sysroot
configure
[ "$mode" = station ] || libraries
[ "$mode" = libraries ] || station
