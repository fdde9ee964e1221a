#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main job.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
exec build/src/cli/ostravel-cli info samples/tracks/oval.kvtrack
