#!/usr/bin/env bash
# Smoke run of the page's benchmark: small inputs, one timed run of each,
# so the script keeps working (it also checks that the page's output is the
# console tool's, byte for byte). Its figures mean nothing on a CI machine.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=1 SIZE="${SIZE:-8M}" bash bench/web.sh
