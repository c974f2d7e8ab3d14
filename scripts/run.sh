#!/usr/bin/env bash
# Builds the program and starts it with the simulated logger.
# Extra arguments go to the program (for example a document to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUIVER_BUILD_TESTS=OFF -DQUIVER_BUILD_BENCH=OFF >/dev/null
cmake --build build/app --target quiverscope-recorder quiverscope-cli
exec build/app/app/quiverscope-recorder --simulate "$@"
