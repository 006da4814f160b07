#!/usr/bin/env bash
# Smoke run of the page's benchmark: small inputs, one timed run of every
# column (Chromium's best and forced ways, the inputs read in duvox's
# Worker among them, Firefox's best, each browser's floor), so the script
# keeps working; it also checks that every page's
# download is the console tool's output, byte for byte, and fails if one
# is not or a run fails. Its figures mean nothing on a CI machine.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=1 SIZE="${SIZE:-8M}" FORCED="${FORCED-chunks,slices,writable,memory,here}" bash bench/web.sh
