#!/usr/bin/env bash
# Builds the game and starts it. Arguments are passed to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCT_BUILD_TESTS=OFF -DCT_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target cratertown
exec build/cratertown "$@"
