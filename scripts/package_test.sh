#!/usr/bin/env bash
# The package test: builds the .deb, checks it with lintian and its desktop entry and AppStream
# metadata with their validators, then installs it into a fresh Debian 12 root
# (debootstrap --variant=minbase in build/package-test, apt installing the dependencies), runs
# `vantelo --version` and a headless station there on the virtual camera, fetches its picture
# from the station's web server on loopback, checks the systemd units there with
# systemd-analyze, boots the root with systemd-nspawn to run the station as a user service
# there (scripts/container_test.sh), and purges the package, which must leave none of its
# files behind. Everything it makes stays in build/; the root is made anew every run.
set -euo pipefail
cd "$(dirname "$0")/.."

mirror=${VANTELO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
work=$PWD/build/package-test
root=$work/root
port=18780

step() { echo "package test: $*"; }
fail() { echo "package test FAILED: $*" >&2; exit 1; }

deb=$(bash scripts/package.sh | tail -n 1)
step "built $deb"

lintian --fail-on error,warning "$deb" || fail "lintian"
desktop-file-validate packaging/vantelo.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net build/package/packaging/org.palomir.Vantelo.metainfo.xml \
  || fail "appstreamcli validate"

# The units name the program where the install put it: installed under another prefix, they
# start that tree's program, which systemd-analyze finds.
rm -rf "$work"
mkdir -p "$work/run"
chmod 700 "$work/run"
cmake --install build/package --prefix "$work/prefix" >/dev/null
units=$work/prefix/lib/systemd/user
verify=$(XDG_RUNTIME_DIR=$work/run SYSTEMD_LOG_LEVEL=notice systemd-analyze --user --man=no \
  verify "$units/vantelo.service" "$units/vantelo@.service" 2>&1) \
  || fail "systemd-analyze verify under another prefix: $verify"
grep -q "^ExecStart=$work/prefix/bin/vantelo " "$units/vantelo.service" \
  || fail "the unit does not start the program of its prefix"

step "debootstrap into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 \
  || { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap"; }
cp "$deb" "$root/tmp/vantelo.deb"

# Runs a command in the root, in a mount namespace of its own, so /proc (which Qt reads to find
# the program) is unmounted with it whatever happens.
in_root() {
  unshare --mount --propagation private --fork -- \
    sh -c 'mount -t proc proc "$0/proc" && exec chroot "$0" "$@"' "$root" "$@"
}

# systemd comes too, for systemd-analyze to check the units where their program is installed,
# and what the booted container needs: logind and its bus for the user's service manager, the
# servers the station uploads to, socat for a switch box. Services are not started in the
# chroot (policy-rc.d), whose network is the host's; the booted container starts them on its
# own loopback.
step "apt installs the package and its dependencies"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  /tmp/vantelo.deb systemd dbus libpam-systemd vsftpd openssh-server socat \
  >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log" >&2; fail "install"; }
rm "$root/usr/sbin/policy-rc.d"

# A unit systemd would read with warnings (an unknown key, a bad value) fails the test too. The
# root has no man, so the man page is left unchecked here (lintian reads it).
verify=$(in_root sh -c 'mkdir -p -m 700 /tmp/run && XDG_RUNTIME_DIR=/tmp/run \
  SYSTEMD_LOG_LEVEL=notice systemd-analyze --user --man=no verify \
  /usr/lib/systemd/user/vantelo.service /usr/lib/systemd/user/vantelo@.service' 2>&1) \
  || fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"

in_root vantelo --version | tee "$work/version.txt"
grep -q '^vantelo 2' "$work/version.txt" && grep -q '^Korrin32 2' "$work/version.txt" \
  || fail "vantelo --version"

step "a headless station on the virtual camera, web server on 127.0.0.1:$port"
mkdir -p "$root/root/.config/Palomir"
cat >"$root/root/.config/Palomir/Vantelo.ini" <<INI
[Settings]
AutoStart=True
TargetDirectoryOfImage=/root/pictures/tarnix.jpg
CaptureRate=1
WebServer=True
WebServerPort=$port
SoundSetting=0
INI
mkdir -p "$root/root/pictures"
in_root env HOME=/root XDG_RUNTIME_DIR=/tmp/run KORRIN32_DRIVERS=virtual:rgb24-160x120 \
  sh -c 'mkdir -p -m 700 /tmp/run; echo $$ >/tmp/station.pid; exec vantelo --headless' \
  2>"$work/station.log" &
runner=$!
fetched=""
for _ in $(seq 60); do
  if curl -sf -o "$work/tarnix.jpg" "http://127.0.0.1:$port/tarnix.jpg" \
     && [ "$(head -c 2 "$work/tarnix.jpg" | od -An -tx1 | tr -d ' ')" = ffd8 ]; then
    fetched=yes
    break
  fi
  sleep 0.5
done
# The station wrote its own PID (the root shares the process namespace): stop it like systemd.
kill -TERM "$(cat "$root/tmp/station.pid")" || true
wait "$runner" || fail "the station did not end cleanly on SIGTERM"
cat "$work/station.log"
[ -n "$fetched" ] || fail "no picture from the headless station's web server"
grep -q '^<6>Writing captured image to disk' "$work/station.log" \
  || fail "no status line with its journal level on standard error"

# The booted container runs the station under systemd and ends with the purge; where it cannot
# boot, the package is purged in the chroot.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $6}' >"$work/files.txt"
booted=0
bash scripts/container_test.sh "$root" || booted=$?
case $booted in
  0) ;;
  77)
    step "purge"
    in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y vantelo >"$work/purge.log" 2>&1 \
      || fail "purge"
    ;;
  *) fail "the booted container" ;;
esac
left=""
while read -r file; do
  [ -e "$root$file" ] || [ -L "$root$file" ] && left+=" $file"
done <"$work/files.txt"
[ -z "$left" ] || fail "files left after the purge:$left"
in_root dpkg -s vantelo >/dev/null 2>&1 && fail "the package is still known to dpkg"

rm -rf "$root"
echo "package test: 1 passed, 0 failed"
