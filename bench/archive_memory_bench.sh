#!/usr/bin/env bash
# The dated archive's memory: resident anonymous memory per 1,000 archived pictures while
# retention passes run once a minute of (simulated) time, and the peak of one retention pass over
# an archive of 40,000 pictures beside GNU find removing the same pictures, in one run.
#   bash bench/archive_memory_bench.sh [build-dir] [pictures]   (default build/normal, 10000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/normal}
pictures=${2:-10000}
cmake --build "$build" --target archive_memory_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/growth" "$work/pass"
"$build/bench/archive_memory_bench" growth "$work/growth" "$pictures"
# 40 days of 1,000 pictures, of which the pass removes the 30 oldest days.
"$build/bench/archive_memory_bench" compare "$work/pass" 40 1000 10
