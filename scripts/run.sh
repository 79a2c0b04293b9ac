#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)" --target kavrilo
exec build/src/main/kavrilo "$@"
