#!/usr/bin/env bash
# Builds everything and runs the whole test suite. CT_SANITIZE=1 builds with ASan/UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
dir=build-test; san=OFF
if [ "${CT_SANITIZE:-0}" = 1 ]; then dir=build-asan; san=ON; fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCT_SANITIZE=$san >/dev/null
cmake --build "$dir" -j"$(nproc)"
export ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600
