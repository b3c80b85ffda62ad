#!/usr/bin/env bash
# Fails when a source includes a folder of a higher layer (docs/architecture.md, "Layers"). The
# build already refuses such an include where a library does not link the part; this check is
# cheap, runs before the build and also covers the tests and the headers nothing compiles yet.
#   scripts/check_layers.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Folder -> the project folders its sources may include besides their own. A folder's tests/
# may include what the folder may, and the folders listed under "<folder>/tests".
declare -A allowed=(
  [motion]=""
  [interfaces]=""
  [settings]=""
  [picture]=""
  [webserver]=""
  [transport]="interfaces"
  [tray]="interfaces"
  [station]="interfaces settings picture webserver"
  [windows]="interfaces settings picture webserver tray station"
  [options]="interfaces settings picture station windows"
  [program]="interfaces settings picture webserver transport tray station windows options"
  [motion/tests]=""
  [interfaces/tests]=""
  [station/tests]="transport"
  [windows/tests]="options"
  [program/tests]=""
  [bench]="transport picture motion"
  [fuzz]="settings webserver"
)

status=0
while IFS= read -r file; do
  folder=${file%%/*}
  [ -v "allowed[$folder]" ] || continue
  permitted="$folder ${allowed[$folder]}"
  case "$file" in
    */tests/*) permitted="$permitted ${allowed[$folder/tests]-}" ;;
  esac
  while IFS=: read -r line target; do
    part=${target%%/*}
    [ -v "allowed[$part]" ] || continue # not a project folder: a system or library header
    if [[ " $permitted " != *" $part "* ]]; then
      echo "$file:$line: includes $target, a layer above $folder" >&2
      status=1
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' "$file" |
           sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done < <(git ls-files '*.c' '*.cpp' '*.h')
exit $status
