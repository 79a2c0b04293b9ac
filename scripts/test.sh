#!/usr/bin/env bash
# Builds the project and runs every test. BUILD_DIR and SANITIZE=1 select a second,
# sanitized build next to the plain one; BENCH=1 builds the benchmarks too (CI does).
# It is a test build: unity files and line tables only (cmake/KavriloBuildSpeed.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${BENCH:-0}" = 1 ]; then scripts/deps.sh bench; else scripts/deps.sh; fi

BUILD_DIR=${BUILD_DIR:-build}
SANITIZE=${SANITIZE:-0}
cmake -S . -B "$BUILD_DIR" -G Ninja -DKAVRILO_WERROR=ON -DKAVRILO_TEST_BUILD=ON \
  -DKAVRILO_SANITIZE=$([ "$SANITIZE" = 1 ] && echo ON || echo OFF) \
  -DKAVRILO_BENCH=$([ "${BENCH:-0}" = 1 ] && echo ON || echo OFF)
cmake --build "$BUILD_DIR" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
