#!/bin/sh
# Upload times of the station's FTP control beside plain libcurl reusing one connection, in one
# run: FTP against pyftpdlib, and (as root) FTPS against vsftpd and SFTP against OpenSSH's sshd,
# all started on 127.0.0.1 by the benchmark. Columns: the medians of COUNT uploads for libcurl,
# the control uploading in place and the control publishing atomically; one round trip through
# the control; the control's ratio to libcurl; the atomic upload's extra cost in round trips.
# Usage: bench/ftp_bench.sh [BUILD_DIR] [COUNT]   (BUILD_DIR defaults to build/normal)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/normal}
count=${2:-50}
bench=$build/bench/ftp_upload_bench
[ -x "$bench" ] || { echo "build ftp_upload_bench first: ninja -C $build ftp_upload_bench" >&2; exit 1; }
exec "$bench" "$count"
