#!/usr/bin/env bash
# Installs what is missing, builds, and runs the station on its defaults.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh normal -DVANTELO_BENCH=OFF
exec build/normal/station/vantelo
