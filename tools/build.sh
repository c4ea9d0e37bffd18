#!/usr/bin/env bash
# Configures and builds the trees under build/:
#   build/native  the portable core and its tests (sanitizers)
#   build/win64   the x86_64 twin and its Windows tests (run under wine64)
#   build/win32   the product, qxempduty.dll (i686)
#   build/tools   the native programs people run, qxcheck and qxtable, in
#                 build/tools/bin: optimised, without sanitizers or tests
#   build/bench   the large-site benchmark (tools/bench-large.sh), optimised,
#                 without sanitizers; only on request
# Usage: tools/build.sh [native|win64|win32|tools|bench ...]   (default: the first four)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root=$qx_root
trees=("$@")
build=$qx_build
# Each checkout gets its own PostgreSQL and MariaDB ports (one per tree), so that test runs
# of two checkouts on one machine do not meet; QX_PGPORT_BASE and QX_MARIAPORT_BASE override.
base=$(qx_test_port_base)
maria=$(qx_test_maria_port_base)
[ ${#trees[@]} -gt 0 ] || trees=(native win64 win32 tools)

# The Windows test trees are optimised as the release is, without debug
# information: it is most of their build time and size, and none of their
# test runs reads it (the release build keeps its own, split off).
for t in "${trees[@]}"; do
  targets=()
  case $t in
  native) args=(-DQX_TEST_PGPORT=$((base + 1)) -DQX_TEST_MARIAPORT=$((maria + 1))) ;;
  win64)  args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=Release
                -DQX_TEST_PGPORT=$((base + 2)) -DQX_TEST_MARIAPORT=$((maria + 2))) ;;
  win32)  args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=Release
                -DQX_TEST_PGPORT=$((base + 3)) -DQX_TEST_MARIAPORT=$((maria + 3))) ;;
  # The sanitizers of the native test tree report the ODBC driver's own
  # allocations at exit and turn a clean run's status into 1.
  tools)  args=(-DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF -DQX_BUILD_TESTS=OFF
                -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$build/tools/bin")
          targets=(--target qxcheck qxtable) ;;
  bench)  args=(-DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF)
          targets=(--target large_site_benchmark) ;;
  *) echo "build.sh: unknown tree $t" >&2; exit 2 ;;
  esac
  echo "== build $t"
  qx_configure "$root" "$build/$t" "${args[@]}"
  qx_build_tree "$build/$t" "${targets[@]}"
done
