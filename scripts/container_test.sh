#!/usr/bin/env bash
# The booted-container test: boots the package test's Debian 12 root (the package installed,
# with systemd, logind, vsftpd, OpenSSH and socat) with systemd-nspawn on a network of its own,
# loopback only, and runs the station there as the user services of a user with lingering:
# - `systemctl --user start vantelo` returns once the station is ready: it serves at once, and
#   the unit shows its status text;
# - the journal shows its capture lines; its picture is written and served;
# - under the units' sandbox it uploads by FTP and FTPS (vsftpd) and SFTP (OpenSSH) to servers
#   in the container, and drives a switch box on a pseudo-terminal;
# - a stop during an upload that crawls (a server limited to 64 bytes a second) ends within a
#   few seconds, cleanly, the published remote picture whole;
# - with its FTP server down, a station says so in one warning and its status text, and the
#   logon it tries on every tick is one line;
# - a camera device that exists but does not work is an error, in the status text too, and no
#   picture (no virtual camera's test pattern in its place) is written or served;
# - stopped with SIGSTOP past WatchdogSec, it is restarted;
# - `systemctl --user stop` ends it cleanly, its settings saved;
# - vantelo@cam2 runs beside it on its own settings file; it cannot write its picture outside
#   the unit's writable paths (~/pics) until a drop-in allows it;
# - a purge with both stations running and enabled stops them and leaves no links behind.
# Needs root and systemd-nspawn. Where the container cannot boot, it says why and exits 77
# (skipped) with the package still installed, for the package test to purge it.
#   scripts/container_test.sh ROOT
set -euo pipefail
cd "$(dirname "$0")/.."

root=$(realpath "$1")
work=$(dirname "$root")/container
user=cam
uid=1000
uploader=uploader
port=18781
cam2_port=18782
broken_port=18783
slow_ftp_port=2121

step() { echo "container test: $*"; }
fail() {
  echo "container test FAILED: $*" >&2
  [ -z "${leader:-}" ] || in_box journalctl -b --no-pager -n 60 >&2 || true
  exit 1
}
skip() { echo "container test SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "it needs root to boot a container"
command -v systemd-nspawn >/dev/null || skip "systemd-nspawn is not installed (systemd-container)"

rm -rf "$work"
mkdir -p "$work"

# --- what the container needs before it boots -----------------------------------------------

# The station's user, lingering so that its service manager starts at boot; the FTP and SFTP
# servers' user with a password.
password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')
chroot "$root" useradd -m -s /bin/bash -G video,dialout "$user"
chroot "$root" useradd -m -s /bin/bash "$uploader"
echo "$uploader:$password" | chroot "$root" chpasswd
mkdir -p "$root/var/lib/systemd/linger"
touch "$root/var/lib/systemd/linger/$user"
home=/home/$user

# vsftpd on loopback, plain FTP and explicit FTPS on one port, with a self-signed certificate.
mkdir -p "$root/etc/vantelo-test"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$root/etc/vantelo-test/server.key" -out "$root/etc/vantelo-test/server.pem" 2>/dev/null
cat >"$root/etc/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
pam_service_name=vsftpd
secure_chroot_dir=/var/run/vsftpd/empty
seccomp_sandbox=NO
pasv_enable=YES
pasv_address=127.0.0.1
ssl_enable=YES
rsa_cert_file=/etc/vantelo-test/server.pem
rsa_private_key_file=/etc/vantelo-test/server.key
force_local_logins_ssl=NO
force_local_data_ssl=NO
require_ssl_reuse=NO
CONF
# A second vsftpd that takes uploads at 64 bytes a second: an upload that is still running when
# the station is stopped.
sed 's/^ssl_enable=YES/ssl_enable=NO/' "$root/etc/vsftpd.conf" >"$root/etc/vsftpd-slow.conf"
printf 'listen_port=%s\nlocal_max_rate=64\n' "$slow_ftp_port" >>"$root/etc/vsftpd-slow.conf"
# OpenSSH made its host keys when it was installed; the station trusts the Ed25519 one.
mkdir -p "$root$home/.ssh"
echo "127.0.0.1 $(cut -d' ' -f1,2 "$root/etc/ssh/ssh_host_ed25519_key.pub")" \
  >"$root$home/.ssh/known_hosts"

# The station on the virtual camera (the container has no camera), with a short watchdog and
# restart pause so the watchdog's restart is quick to see; cores are not kept.
for unit in vantelo.service vantelo@.service; do
  mkdir -p "$root$home/.config/systemd/user/$unit.d"
  cat >"$root$home/.config/systemd/user/$unit.d/test.conf" <<CONF
[Service]
Environment=KORRIN32_DRIVERS=virtual:rgb24-160x120
WatchdogSec=4
RestartSec=1
TimeoutAbortSec=5
LimitCORE=0
CONF
done
# A station whose camera node exists and is no camera; the virtual camera after it must not
# take its place. Drop-ins apply in the order of their names, the template's and the instance's
# together: this one comes after test.conf.
mkdir -p "$root$home/.config/systemd/user/vantelo@broken.service.d"
printf '[Service]\nEnvironment=KORRIN32_DRIVERS=/dev/null,virtual:rgb24-160x120\n' \
  >"$root$home/.config/systemd/user/vantelo@broken.service.d/unit-camera.conf"
mkdir -p -m 0700 "$root$home/.config/Palomir"
mkdir -p "$root$home/pics"
settings=$home/.config/Palomir/Vantelo.ini
cat >"$root$settings" <<INI
[Settings]
AutoStart=True
CaptureRate=1
WebServer=True
WebServerPort=$port
SoundSetting=0
[FTP Options]
FTPStatus=True
FTPUserID=$uploader
FTPPassword=$password
FTPRemoteHost=127.0.0.1
FTPRemoteFile=webcam.jpg
FTPProtocol=FTP
FTPCAFile=/etc/vantelo-test/server.pem
FTPKnownHosts=~/.ssh/known_hosts
INI
# The second station drives the switch box, one picture per camera in ~/pics, outside the
# writable paths: it has no drop-in for them yet.
cat >"$root$home/.config/Palomir/Vantelo-cam2.ini" <<INI
[Settings]
AutoStart=True
CaptureRate=1
WebServer=True
WebServerPort=$cam2_port
SoundSetting=0
TargetDirectoryOfImage=$home/pics/cam2.jpg
[FTP Options]
FTPStatus=True
FTPUserID=$uploader
FTPPassword=$password
FTPRemoteHost=127.0.0.1:9
FTPRemoteFile=cam2.jpg
[Camera Settings]
Camera1=1
Camera2=1
Directory=$home/pics
CommPort=/run/vantelo-test/switchbox
AVESWT=True
Cycle=0
INI
cat >"$root$home/.config/Palomir/Vantelo-broken.ini" <<INI
[Settings]
AutoStart=True
CaptureRate=1
WebServer=True
WebServerPort=$broken_port
SoundSetting=0
TargetDirectoryOfImage=$home/.local/share/Vantelo/broken.jpg
INI
chroot "$root" chown -R "$user:$user" "$home"

# --- boot --------------------------------------------------------------------------------------

step "boot $root with systemd-nspawn"
# nspawn's own syscall filter refuses mlock to a container without CAP_IPC_LOCK, which no host
# does: libgcrypt (FFmpeg's SFTP through libssh) then says "Warning: using insecure memory!" at
# every start. Allowed, mlock is bound by the unit's RLIMIT_MEMLOCK as on a host.
systemd-nspawn -D "$root" -b --register=no --keep-unit --console=pipe --private-network \
  --system-call-filter=@memlock --machine=vantelo-test >"$work/boot.log" 2>&1 &
nspawn=$!
leader=""
# A SIGTERM makes nspawn shut the container down, a second one ends it at once (a container
# still booting may not heed the first); it is waited for, so the root is free again.
stop_container() {
  kill -TERM "$nspawn" 2>/dev/null || true
  for _ in $(seq 60); do
    kill -0 "$nspawn" 2>/dev/null || break
    sleep 0.25
  done
  kill -TERM "$nspawn" 2>/dev/null || true
  wait "$nspawn" 2>/dev/null || true
}
trap stop_container EXIT

# Runs a command in the booted container: its namespaces, its root, a clean environment.
in_box() {
  nsenter --target "$leader" --mount --uts --ipc --net --pid --cgroup --root --wd -- \
    /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}
# Runs a command as the station's user, talking to that user's service manager.
as_user() { in_box runuser -u "$user" -- env XDG_RUNTIME_DIR="/run/user/$uid" "$@"; }
user_ctl() { as_user systemctl --user "$@"; }
unit_property() { user_ctl show -P "$2" "$1"; }
property_is() { [ "$(unit_property "$1" "$2")" = "$3" ]; }
status_says() { unit_property "$1" StatusText | grep -c -- "$2" >/dev/null; }
# What the unit wrote, and what its service manager said about it (grep reads it all: an early
# end would fail the pipe).
journal_has() {
  in_box journalctl --no-pager -o cat _SYSTEMD_USER_UNIT="$1" + USER_UNIT="$1" \
    | grep -c -- "$2" >/dev/null
}
jpeg_magic() { [ "$(od -An -tx1 -N2 | tr -d ' ')" = ffd8 ]; }
is_jpeg() { in_box head -c 2 "$1" 2>/dev/null | jpeg_magic; }
# curl from the host in the container's network.
box_curl() { nsenter --target "$leader" --net -- curl -sf "$@"; }
serves() { box_curl -o /dev/null "http://127.0.0.1:$1/"; }
serves_jpeg() { box_curl -o "$work/fetched" "http://127.0.0.1:$1/$2" && jpeg_magic <"$work/fetched"; }
# Waits up to $1 seconds for a command to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 4))); do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}

for _ in $(seq 120); do
  kill -0 "$nspawn" 2>/dev/null || break
  # nspawn's first child only forks the container's init and goes: the leader is the init.
  leader=$(ps -o pid=,comm= --ppid "$nspawn" | awk '$2 == "systemd" { print $1; exit }' || true)
  [ -n "$leader" ] && break
  sleep 0.25
done
[ -n "$leader" ] || { tail -n 20 "$work/boot.log"; skip "systemd-nspawn could not boot the root"; }
# "offline" until the container's manager is up, then "starting" until the boot is over.
system_up() {
  state=$(in_box systemctl is-system-running --wait 2>/dev/null || true)
  [ "$state" = running ] || [ "$state" = degraded ]
}
wait_for 90 system_up \
  || { tail -n 20 "$work/boot.log"; skip "the container's system did not come up ($state)"; }
wait_for 30 in_box test -S "/run/user/$uid/systemd/private" \
  || fail "the lingering user's service manager did not start"

# The switch box: a pseudo-terminal whose other side records what the station sends.
in_box install -d -o "$user" /run/vantelo-test
in_box systemd-run --quiet --unit=vantelo-test-switchbox --uid="$user" \
  socat -u PTY,link=/run/vantelo-test/switchbox,raw,echo=0 CREATE:/run/vantelo-test/switchbox.bytes
wait_for 10 in_box test -e /run/vantelo-test/switchbox || fail "no pseudo-terminal for the switch box"
in_box systemd-run --quiet --unit=vantelo-test-slow-ftp vsftpd /etc/vsftpd-slow.conf

# --- the station -------------------------------------------------------------------------------

# The sandbox as systemd rates it; the units were 8.9 EXPOSED without most of it.
score=$(as_user systemd-analyze --user security vantelo.service \
  | sed -n 's/.*Overall exposure level for vantelo.service: \([0-9.]*\).*/\1/p')
step "systemd-analyze --user security vantelo: $score"
awk -v s="$score" 'BEGIN { exit !(s != "" && s <= 2.5) }' || fail "exposure $score, above 2.5"

step "systemctl --user start vantelo: active once the station is ready"
start_began=$(date +%s%N)
user_ctl start vantelo || fail "systemctl --user start vantelo"
step "ready after $((($(date +%s%N) - start_began) / 1000000)) ms"
[ "$(unit_property vantelo ActiveState)" = active ] || fail "not active after its start"
# Type=notify: the start returned when the station said it was ready, so it serves already.
serves "$port" || fail "active, but its web server is not listening"
[ -n "$(unit_property vantelo StatusText)" ] || fail "no status text"

step "the journal shows captures; the picture is written and served"
picture=$home/.local/share/Vantelo/tarnix.jpg
wait_for 20 journal_has vantelo.service 'Writing captured image to disk' || fail "no capture line in the journal"
wait_for 20 is_jpeg "$picture" || fail "no picture in $picture"
wait_for 10 status_says vantelo '^Capturing every 1 s, last picture [0-9:]*$' \
  || fail "the status text does not follow the station: $(unit_property vantelo StatusText)"
[ "$(in_box stat -c %a "$home/.local/share/Vantelo")" = 700 ] \
  || fail "the data directory is not readable by its owner only"
wait_for 10 serves_jpeg "$port" tarnix.jpg || fail "the picture is not served"
# Libraries' stray lines reach the journal at the default level, as if the station said them.
! journal_has vantelo.service 'insecure memory' || fail "libgcrypt could not lock its memory"

uploaded=/home/$uploader/webcam.jpg
wait_for 20 is_jpeg "$uploaded" || fail "no upload by FTP"

# Two more stations run from here on: vantelo@cam2, whose FTP server is down (nothing listens on
# its port), and vantelo@broken on a camera device that does not work. They are looked at
# further on, once cam2 has tried its logon for a while.
cam2_started=$SECONDS
user_ctl start vantelo@cam2 || fail "systemctl --user start vantelo@cam2"
cam2_pid=$(unit_property vantelo@cam2 MainPID)
user_ctl start vantelo@broken || fail "systemctl --user start vantelo@broken"

step "systemctl --user stop: a clean end, the settings saved"
user_ctl stop vantelo || fail "systemctl --user stop vantelo"
[ "$(unit_property vantelo Result)" = success ] || fail "stop result $(unit_property vantelo Result)"
[ "$(unit_property vantelo ExecMainStatus)" = 0 ] || fail "exit status $(unit_property vantelo ExecMainStatus)"
# The test's file had no Scale; the station's save writes every key.
in_box grep -q '^Scale=1' "$settings" || fail "the settings were not saved at the stop"

for protocol in FTPS SFTP; do
  step "an upload by $protocol under the sandbox"
  in_box rm -f "$uploaded"
  in_box sed -i "s/^FTPProtocol=.*/FTPProtocol=$protocol/" "$settings"
  user_ctl start vantelo || fail "start with $protocol"
  wait_for 30 is_jpeg "$uploaded" || fail "no upload by $protocol"
  user_ctl stop vantelo
done

step "a stop during an upload that crawls: a clean end within a few seconds"
is_whole_jpeg() { is_jpeg "$1" && [ "$(in_box tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = ffd9 ]; }
# vsftpd sleeps after each read for the rate: the picture is read whole and written 26 s later.
uploading() { in_box sh -c "ls /home/$uploader/.webcam.jpg.*.part" >/dev/null 2>&1; }
is_whole_jpeg "$uploaded" || fail "the SFTP upload left no whole picture"
in_box sed -i -e "s/^FTPProtocol=.*/FTPProtocol=FTP/" \
  -e "s/^FTPRemoteHost=.*/FTPRemoteHost=127.0.0.1:$slow_ftp_port/" "$settings"
user_ctl start vantelo || fail "start with the slow FTP server"
wait_for 20 uploading || fail "no upload to the slow FTP server"
stop_began=$(date +%s%N)
user_ctl stop vantelo || fail "systemctl --user stop vantelo during an upload"
stop_ms=$((($(date +%s%N) - stop_began) / 1000000))
step "the stop took $stop_ms ms"
[ "$stop_ms" -lt 10000 ] || fail "the stop during an upload took $stop_ms ms"
[ "$(unit_property vantelo Result)" = success ] || fail "stop result $(unit_property vantelo Result)"
is_whole_jpeg "$uploaded" || fail "the published remote picture is not whole after the stop"
in_box sed -i "s/^FTPRemoteHost=.*/FTPRemoteHost=127.0.0.1/" "$settings"
user_ctl start vantelo

step "SIGSTOP past WatchdogSec: the watchdog restarts the station"
pid=$(unit_property vantelo MainPID)
in_box kill -STOP "$pid"
wait_for 30 property_is vantelo NRestarts 1 || fail "no restart after the watchdog's timeout"
wait_for 20 property_is vantelo ActiveState active || fail "not active after the watchdog's restart"
[ "$(unit_property vantelo MainPID)" != "$pid" ] || fail "the same process after the restart"
journal_has vantelo.service 'Watchdog timeout' || fail "the journal does not say the watchdog ran out"

step "a camera node that does not work: an error, and no test pattern in its place"
broken_picture=$home/.local/share/Vantelo/broken.jpg
property_is vantelo@broken ActiveState active || fail "vantelo@broken does not run"
in_box journalctl --no-pager -o cat -p err _SYSTEMD_USER_UNIT=vantelo@broken.service \
  | grep -q 'Video device #0 could not be initialized' \
  || fail "no error for the broken camera: $(in_box journalctl --no-pager -o cat \
    _SYSTEMD_USER_UNIT=vantelo@broken.service + USER_UNIT=vantelo@broken.service)"
status_says vantelo@broken '^Camera not working: capture device 0 does not answer (/dev/null' \
  || fail "the status text does not name the camera: $(unit_property vantelo@broken StatusText)"
serves "$broken_port" || fail "vantelo@broken does not serve"
! in_box test -e "$broken_picture" || fail "vantelo@broken wrote a picture without a camera"
! box_curl -o /dev/null "http://127.0.0.1:$broken_port/broken.jpg" \
  || fail "vantelo@broken serves a picture without a camera"
user_ctl stop vantelo@broken

step "vantelo@cam2's FTP server down: one warning, and the status text says so"
# At least 30 logons tried, one a tick; each used to be a line of its own.
sleep $((cam2_started + 30 > SECONDS ? cam2_started + 30 - SECONDS : 0))
step "vantelo@cam2 ran $((SECONDS - cam2_started)) s with its FTP server down"
# What the station wrote until now (it is restarted further on).
cam2_journal() { in_box journalctl --no-pager -o cat _PID="$cam2_pid" "$@"; }
ftp_warnings() { cam2_journal -p warning..warning | grep -c 'FTP server unreachable' || true; }
ftp_warned() { [ "$(ftp_warnings)" -gt 0 ]; }
wait_for 10 ftp_warned || true
warnings=$(ftp_warnings)
[ "$warnings" = 1 ] \
  || fail "$warnings warnings for the FTP server, not 1: $(cam2_journal -o json \
    --output-fields=PRIORITY,MESSAGE)"
logons=$(cam2_journal | grep -c 'Connecting to FTP Server' || true)
[ "$logons" = 1 ] || fail "$logons lines for the logon, not 1"
status_says vantelo@cam2 'FTP server unreachable: 127.0.0.1:9' \
  || fail "the status text does not name the FTP server: $(unit_property vantelo@cam2 StatusText)"

step "vantelo@cam2 beside it, with a switch box: no writes outside its paths without a drop-in"
serves "$cam2_port" || fail "vantelo@cam2 does not serve"
wait_for 20 journal_has vantelo@cam2.service 'Unable to write image file' || fail "vantelo@cam2 wrote outside its paths, or never tried"
[ -z "$(in_box ls -A "$home/pics")" ] || fail "vantelo@cam2 wrote $home/pics without a drop-in"
in_box install -d -o "$user" "$home/.config/systemd/user/vantelo@cam2.service.d"
printf '[Service]\nReadWritePaths=%%h/pics\n' \
  | as_user tee "$home/.config/systemd/user/vantelo@cam2.service.d/pics.conf" >/dev/null
user_ctl daemon-reload
user_ctl restart vantelo@cam2
wait_for 20 is_jpeg "$home/pics/VTIMG2.JPG" || fail "vantelo@cam2 does not write with the drop-in"
wait_for 10 serves_jpeg "$cam2_port" VTIMG1.JPG || fail "vantelo@cam2 does not serve its pictures"
in_box grep -q $'\033a4' /run/vantelo-test/switchbox.bytes \
  || fail "the switch box did not get the command for camera 1"
in_box grep -q $'\033a3' /run/vantelo-test/switchbox.bytes \
  || fail "the switch box did not get the command for camera 2"
[ "$(unit_property vantelo ActiveState)" = active ] || fail "vantelo stopped beside vantelo@cam2"
wait_for 10 serves_jpeg "$port" tarnix.jpg || fail "vantelo does not serve beside vantelo@cam2"

step "purge with both stations enabled and running"
user_ctl enable vantelo vantelo@cam2 2>/dev/null
in_box env DEBIAN_FRONTEND=noninteractive apt-get purge -y vantelo >"$work/purge.log" 2>&1 \
  || fail "purge: $(tail -n 5 "$work/purge.log")"
for unit in vantelo vantelo@cam2; do
  state=$(unit_property "$unit" ActiveState || true)
  [ "$state" != active ] || fail "$unit still runs after the purge"
done
left=$(in_box find "$home/.config/systemd/user" -xtype l)
[ -z "$left" ] || fail "links left after the purge: $left"

stop_container
trap - EXIT
echo "container test: 1 passed, 0 failed"
